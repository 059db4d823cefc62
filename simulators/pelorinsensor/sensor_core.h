// The substitute fingerprint sensor: answers the device object's control
// codes and command packets the way the library expects of the sensor, and
// plays a finger placement from images. Pure: no I/O, no clock; the program
// around it (main.cpp) owns the socket and the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pelorinsensor {

inline constexpr int kImageWidth = 352;
inline constexpr int kImageHeight = 288;
inline constexpr int kImageSize = kImageWidth * kImageHeight;
inline constexpr int kFrameWidth = 440;
inline constexpr int kFrameHeight = 360;
inline constexpr int kFrameSize = kFrameWidth * kFrameHeight;

inline constexpr std::uint32_t kCtlSendCommand = 0x222051;
inline constexpr std::uint32_t kCtlReadPipe = 0x22204E;
inline constexpr std::uint32_t kCtlResetPipe = 0x222031;

// A finger as the library should hand it out: 352 x 288 grey, row after row.
using FingerImage = std::vector<std::uint8_t>;

struct SensorConfig {
    bool usb20 = true;         // bus-speed flag reported to the host
    int reference = 200;       // exposure byte at which the finger comes back unchanged
    int dimming = 1;           // the finger reflects 1/dimming of the light
    int glow = 0;              // grey level added to every finger pixel
    int darkFrames = 5;        // frames without a finger before each placement
    int fingerFrames = 40;     // frames each finger stays; 0 = the first finger stays
    bool once = false;         // after the last placement stay dark
    std::map<int, std::uint32_t> frameBytes;   // frame number -> bytes it delivers
    std::set<int> failedReads;                 // frame numbers whose first image read fails
    std::map<int, int> failedCommands;         // command code -> failures left (-1: always)
    bool failReset = false;                    // the pipe reset control code fails
};

// A built-in finger (ridges in an oval on a white ground) for use without files.
FingerImage syntheticFinger();

// Reads a finger from file bytes: binary PGM (P5, 8-bit; centred and cut or
// padded with white to 352 x 288) or exactly 101,376 raw bytes. Empty on error.
FingerImage parseFinger(const std::vector<std::uint8_t> &bytes, std::string *error = nullptr);

// The 440 x 360 frame that the library's 0.8 scaling and row mirroring turn
// back into `finger`, lit for the given exposure byte:
// pixel = min(255, glow + round(finger * exposure / (reference * dimming))).
std::vector<std::uint8_t> fingerFrame(const FingerImage &finger, int exposure, int reference,
                                      int dimming = 1, int glow = 0);

// A finger that is always seen but never gets bright enough: an eighth of the
// light over a glow of grey 11.
void makeTooDark(SensorConfig &config);
// A frame without a finger: faint noise, every pixel at or below grey 6.
std::vector<std::uint8_t> darkFrame(int frameNumber);

class SensorCore {
public:
    struct Reply {
        bool ok = false;
        std::uint32_t transferred = 0;
        std::vector<std::uint8_t> data; // bytes for the host (reads only)
    };

    SensorCore(SensorConfig config, std::vector<FingerImage> fingers);

    // One control call from the host. `transfer` holds the bytes sent to the
    // device (command packets); transferLen is the host's buffer size.
    Reply control(std::uint32_t code, const std::uint8_t *in, std::size_t inLen,
                  const std::uint8_t *transfer, std::size_t transferLen);
    // The host closed the device object: pending data is dropped.
    void hostClosed();

    // What the host has done, for tests and the trace.
    bool powered() const { return m_powered; }
    bool ready() const { return m_ready; }
    int framesServed() const { return m_frames; }
    int lastExposure() const { return m_lastExposure; }
    std::uint8_t reg(int r) const { return m_registers[static_cast<std::size_t>(r & 0xFF)]; }
    const std::vector<std::vector<std::uint8_t>> &packets() const { return m_packets; }
    // Whether frame number n (from 1) shows a finger, and which.
    int fingerAt(int frameNumber) const;

    std::function<void(const std::string &)> trace;

private:
    Reply command(const std::uint8_t *packet, std::size_t size);
    Reply read(std::uint32_t pipe, std::size_t size);
    void log(const std::string &text);

    SensorConfig m_config;
    std::vector<FingerImage> m_fingers;
    std::uint8_t m_registers[256] = {};
    bool m_powered = false;
    bool m_ready = false;
    int m_frames = 0;
    int m_lastExposure = 0;
    std::vector<std::uint8_t> m_reply;      // pending short reply (pipe 1)
    std::vector<std::uint8_t> m_frame;      // pending frame data (pipe 2)
    std::size_t m_frameOffset = 0;
    bool m_frameOpen = false;               // a frame was asked for and not yet reset
    bool m_failNextRead = false;
    std::vector<std::vector<std::uint8_t>> m_packets;
};

} // namespace pelorinsensor
