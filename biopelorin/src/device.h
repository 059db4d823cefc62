// Device layer: the library reaches the sensor through a device object opened
// by name ("Pl2Usb-<n>") and three control codes. A back end turns those into
// whatever the platform offers; the Unix-domain socket back end talks to the
// substitute sensor program (simulators/pelorinsensor). A kernel-driver back
// end for the real sensor would implement the same two classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelorin {

// Control codes of the device object.
inline constexpr std::uint32_t kCtlSendCommand = 0x222051; // in: 4-byte pipe 0; transfer: 64-byte packet to the sensor
inline constexpr std::uint32_t kCtlReadPipe = 0x22204E;    // in: 4-byte pipe 1 or 2; transfer: filled by the sensor
inline constexpr std::uint32_t kCtlResetPipe = 0x222031;   // no buffers

// Transfer direction encoded in the two low bits of a control code.
enum class TransferDirection { None, ToDevice, FromDevice };
constexpr TransferDirection directionOf(std::uint32_t code)
{
    switch (code & 3u) {
    case 1: return TransferDirection::ToDevice;
    case 2: return TransferDirection::FromDevice;
    default: return TransferDirection::None;
    }
}

// One open device object. Calls never throw.
class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    // One control call. `in` carries inLen bytes to the device; `transfer` is
    // sent to the device or filled by it, as the code's direction says.
    // *transferred (never above transferLen) is the byte count moved. Returns
    // false when the call failed.
    virtual bool control(std::uint32_t code, const void *in, std::size_t inLen, void *transfer,
                         std::size_t transferLen, std::size_t *transferred) noexcept = 0;
    // Closes the object; true when it closed cleanly. Called once.
    virtual bool close() noexcept = 0;
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // Opens the device object of that name for exclusive use; null when it
    // does not exist or is held by someone else.
    virtual std::unique_ptr<DeviceLink> open(const char *name) noexcept = 0;
};

// The back end the library uses: the socket back end unless one was set.
DeviceBackend &deviceBackend();
// Replaces the back end (tests); null restores the default. Not owned.
void setDeviceBackend(DeviceBackend *backend);

// The socket back end. Device objects are Unix-domain sockets named after the
// device ("Pl2Usb-3") in the runtime folder: $PELORIN_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/pelorin, else /tmp/pelorin-<uid>.
DeviceBackend &socketBackend();
std::string runtimeFolder();

} // namespace pelorin
