// The module's sensor and matcher, played with the suite's fingerprint
// library: a finger image (a PGM file of any size, centred on the library's
// 352 x 288 frame) becomes a capture, whose 404-byte template is what the
// Vexa01 line stores and sends. The Vexa10 line's 400-byte template is the
// same minutiae list without its last word (extraction fills at most 99 of
// the 100 words, so nothing is lost either way).
#pragma once

#include "corvex/commands.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexasim {

constexpr std::size_t kTemplate404 = 404;
constexpr std::size_t kTemplate9052 = 9052;

struct Capture {
    std::string full;     // 9052 bytes
    std::string templ;    // 404 bytes
    int quality = 0;      // the number of minutiae found, at most 100
};

// Comparison at the library's security level (4 unless changed).
class Matcher {
public:
    // A PGM file's bytes; empty with the reason when it is not one or no
    // usable finger is in it.
    static std::optional<Capture> capture(std::string_view pgm, std::string *error);
    // A stored 404-byte template against a live capture.
    static bool matches(const std::string &stored, const Capture &live);
    // Two 404-byte templates (a host template against a stored one).
    static bool matches(const std::string &a, const std::string &b);

    // The template as the line sends it, and back to the 404-byte form
    // (empty when `bytes` is shorter than the line's template).
    static std::string toLine(corvex::Line line, const std::string &templ404);
    static std::optional<std::string> fromLine(corvex::Line line, std::string_view bytes);
};

// The finger on the sensor, if any; its capture is made once per placing.
class Finger {
public:
    bool place(std::string_view pgm, std::string *error);
    void place(Capture capture) { m_capture = std::move(capture); }
    void lift() { m_capture.reset(); }
    bool placed() const { return m_capture.has_value(); }
    const Capture *capture() const { return m_capture ? &*m_capture : nullptr; }

private:
    std::optional<Capture> m_capture;
};

} // namespace vexasim
