// Sensor session: opening and initialising the sensor, closing it, and
// capturing one image with finger detection and automatic exposure. Works on
// the process-wide state through the device layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "state.h"

namespace pelorin {

// Command codes of the sensor.
enum SensorCommand : std::uint8_t {
    kCmdBusSpeed = 0x66,      // reply: 62 bytes on pipe 1, byte 0 = bus-speed flag
    kCmdWriteRegister = 0x67, // register, value
    kCmdFrame = 0x69,         // window (4 x 16 bits), exposure byte; frame follows on pipe 2
    kCmdSetWindow = 0x6B,     // window (4 x 16 bits)
    kCmdFinishOpen = 0x6D,
    kCmdPowerOn = 0x6E,
    kCmdPowerOff = 0x6F,
};

inline constexpr std::size_t kPacketSize = 64;
using Packet = std::array<std::uint8_t, kPacketSize>;

inline constexpr std::uint32_t kCommandPipe = 0;
inline constexpr std::uint32_t kReplyPipe = 1;
inline constexpr std::uint32_t kImagePipe = 2;

inline constexpr int kDeviceNumbers = 120;   // Pl2Usb-0 .. Pl2Usb-119
inline constexpr int kScanPasses = 5;
inline constexpr std::size_t kBusSpeedReply = 62;
inline constexpr std::size_t kReadChunk = 8192;
inline constexpr int kMaxChunks = 38;
inline constexpr std::size_t kRawBufferSize = 317636;

inline constexpr FrameWindow kCaptureWindow{100, 60, 440, 360};
inline constexpr FrameWindow kSensorWindow{0, 0, 440, 360};

// Packet builders: byte 0 payload length, byte 1 code, payload from byte 2,
// 16-bit values little-endian, the rest zero.
Packet makePacket(std::uint8_t code);
Packet registerPacket(std::uint8_t reg, std::uint8_t value);
Packet windowPacket(const FrameWindow &w);
Packet framePacket(const FrameWindow &w, std::uint8_t exposure);

// Whether a failed write of this command is followed by a pipe reset.
bool resetsAfterFailure(std::uint8_t code);

// 1 when the sensor is open and initialised, else 0. A failed initialisation
// keeps the device open, so the next call returns 1 at once.
int openSensor();
// 1 when the sensor was switched off and closed, else 0.
int closeSensor();
// Open then close; 1 if the open gave non-zero.
int sensorStatus();
// Open, read the bus-speed flag, close; the flag.
int busSpeedMode();
// One capture into image (kImageSize bytes, not null): -1 to 3. The buffer is
// left alone on -1. Accepted images (2, 3) are also written to capturePath
// when it is not empty.
int captureImage(std::uint8_t *image, const std::string &capturePath);

// Where accepted images go: $PELORIN_CAPTURE_DIR/CaptureImage.raw, else
// CaptureImage.raw in the current folder.
std::string captureFilePath();

} // namespace pelorin
