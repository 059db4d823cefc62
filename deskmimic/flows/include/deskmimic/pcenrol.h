// Enrolment on the PC with the desktop sensor: three captures of up to 50
// frames each, a 500 ms pause after an accepted frame, then the library
// fuses the three images and the template goes to a new file in "Data" and
// its ID to "user.dat". Driven like the link: the caller runs
// handleTimers(now) at nextDeadline() (one frame per call).
#pragma once

#include "deskmimic/biometrics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace deskmimic {

using Micros = std::int64_t;

class PcEnrolment {
public:
    struct Events {
        std::function<void(const std::string &)> status;
        // A frame of capture 0, 1 or 2 to draw in that capture's picture.
        std::function<void(int capture, const std::uint8_t *image)> frame;
    };
    static constexpr int kFramesPerCapture = 50;

    // fpsize: '0' keeps the 404-byte template, anything else the 9052-byte one.
    PcEnrolment(Sensor &sensor, std::string workingFolder, char fpsize, Events events);

    // Starts an enrolment for a four-character ID; master flag '0' or '1'.
    void start(Micros now, char master, const std::string &id);
    std::optional<Micros> nextDeadline() const;
    void handleTimers(Micros now);

    bool running() const { return m_phase != Phase::Idle; }
    bool succeeded() const { return m_succeeded; }
    // The template file written by the last successful enrolment.
    const std::string &writtenFile() const { return m_written; }

private:
    enum class Phase { Idle, Capturing, Pausing };
    void status(const std::string &text);
    void fail(const std::string &text);
    void finish();

    Sensor &m_sensor;
    std::string m_folder;
    char m_fpsize;
    Events m_events;
    Phase m_phase = Phase::Idle;
    Micros m_due = 0;
    int m_capture = 0;
    int m_frames = 0;
    char m_master = '1';
    std::string m_id;
    std::array<std::vector<std::uint8_t>, 3> m_images;
    bool m_succeeded = false;
    std::string m_written;
};

} // namespace deskmimic
