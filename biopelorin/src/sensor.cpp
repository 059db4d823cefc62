/*
 * Runs the sensor session on the process-wide state. It builds 64-byte command packets and sends
 * them on pipe 0, reads replies on pipe 1 and frame data on pipe 2. openSensor finds a device by
 * name and initialises it, settling the exposure table from the bus-speed reply. captureImage
 * needs an open device: it requests one frame, reads it in chunks, scales and mirrors it, then
 * lets judgeFrame decide and update the exposure. sensorStatus and busSpeedMode each open and then
 * close the device.
 */
#include "sensor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scale.h"

namespace pelorin {

namespace {

void put16(std::uint8_t *p, int v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putPipe(std::uint8_t out[4], std::uint32_t pipe)
{
    out[0] = static_cast<std::uint8_t>(pipe);
    out[1] = static_cast<std::uint8_t>(pipe >> 8);
    out[2] = static_cast<std::uint8_t>(pipe >> 16);
    out[3] = static_cast<std::uint8_t>(pipe >> 24);
}

// Null while no device is open, which makes every helper below fail without a call.
DeviceLink *link() { return state().device.handle.get(); }

bool resetPipe()
{
    DeviceLink *l = link();
    std::size_t moved = 0;
    return l && l->control(kCtlResetPipe, nullptr, 0, nullptr, 0, &moved);
}

// Writes one packet; no reset.
bool writePacket(const Packet &p)
{
    DeviceLink *l = link();
    if (!l)
        return false;
    std::uint8_t pipe[4];
    putPipe(pipe, kCommandPipe);
    // The copy gives control the non-const transfer pointer it takes.
    Packet copy = p;
    std::size_t moved = 0;
    return l->control(kCtlSendCommand, pipe, sizeof pipe, copy.data(), copy.size(), &moved);
}

// Writes one packet and resets the pipe after a failure where the command
// calls for it.
bool sendCommand(const Packet &p)
{
    if (writePacket(p))
        return true;
    if (resetsAfterFailure(p[1]))
        resetPipe();
    return false;
}

bool readPipe(std::uint32_t pipeIndex, std::uint8_t *buffer, std::size_t size, std::size_t *got)
{
    *got = 0;
    DeviceLink *l = link();
    if (!l)
        return false;
    std::uint8_t pipe[4];
    putPipe(pipe, pipeIndex);
    std::size_t moved = 0;
    if (!l->control(kCtlReadPipe, pipe, sizeof pipe, buffer, size, &moved))
        return false;
    *got = moved < size ? moved : size;
    return true;
}

void writeRegister(std::uint8_t reg, std::uint8_t value)
{
    // The result is ignored, so a failed register write never aborts the open.
    sendCommand(registerPacket(reg, value)); // failures do not stop the open
}

void writeCaptureFile(const std::uint8_t *image, const std::string &path)
{
    if (path.empty())
        return;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return; // the image is still handed to the caller
    std::fwrite(image, 1, kImageSize, f);
    std::fclose(f);
}

} // namespace

Packet makePacket(std::uint8_t code)
{
    Packet p{};
    p[1] = code;
    return p;
}

Packet registerPacket(std::uint8_t reg, std::uint8_t value)
{
    Packet p = makePacket(kCmdWriteRegister);
    // Byte 0 holds the payload length: here 2, for the register and the value.
    p[0] = 2;
    p[2] = reg;
    p[3] = value;
    return p;
}

Packet windowPacket(const FrameWindow &w)
{
    Packet p = makePacket(kCmdSetWindow);
    p[0] = 8;
    put16(&p[2], w.column);
    put16(&p[4], w.row);
    put16(&p[6], w.width);
    put16(&p[8], w.height);
    return p;
}

Packet framePacket(const FrameWindow &w, std::uint8_t exposure)
{
    Packet p = windowPacket(w);
    // A frame request is the window packet with length 9, code 0x69 and the exposure byte as the
    // ninth payload byte at index 10.
    p[0] = 9;
    p[1] = kCmdFrame;
    p[10] = exposure;
    return p;
}

bool resetsAfterFailure(std::uint8_t code)
{
    return code == kCmdBusSpeed || code == kCmdWriteRegister || code == kCmdFrame ||
           code == kCmdSetWindow;
}

int openSensor()
{
    LibraryState &s = state();
    DeviceState &d = s.device;
    // An already held handle returns 1 without running the initialisation again.
    if (d.handle)
        return 1;

    DeviceBackend &backend = deviceBackend();
    // Up to 5 passes over Pl2Usb-0 to Pl2Usb-119, which is 600 open attempts at most. The first
    // success ends both loops.
    for (int pass = 0; pass < kScanPasses && !d.handle; ++pass) {
        for (int n = 0; n < kDeviceNumbers && !d.handle; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Pl2Usb-%d", n);
            d.handle = backend.open(name);
        }
    }
    if (!d.handle)
        return 0;

    // Fresh capture state; the table (and so the starting exposure byte) is
    // settled once the bus speed is known.
    s.exposure.reset(s.exposure.table);
    d.window = kCaptureWindow;
    d.busSpeed = 0;

    writeRegister(48, 16);
    writeRegister(37, 6);
    writeRegister(38, 91);
    writeRegister(39, 154);
    if (!sendCommand(windowPacket(kSensorWindow)))
        return 0;

    // Zeroed so that a failed read counts as USB 1.1 rather than as whatever
    // the buffer held.
    std::uint8_t reply[kBusSpeedReply] = {};
    bool ok = writePacket(makePacket(kCmdBusSpeed));
    std::size_t got = 0;
    if (ok)
        ok = readPipe(kReplyPipe, reply, sizeof reply, &got);
    // If the query failed but the pipe reset worked, the open continues with the zeroed reply.
    if (!ok && !resetPipe())
        return 0;
    d.busSpeed = reply[0];
    // A non-zero flag selects the USB 2.0 table. Zero rewrites three registers and uses the USB
    // 1.1 table.
    if (d.busSpeed != 0) {
        s.exposure.table = kExposureUsb20;
    } else {
        writeRegister(37, 4);
        writeRegister(38, 91);
        writeRegister(39, 154);
        s.exposure.table = kExposureUsb11;
    }
    // The starting byte is taken again because the table may have just changed.
    s.exposure.exposureByte = s.exposure.table[kExposureStart];

    if (!sendCommand(makePacket(kCmdPowerOn)))
        return 0;
    if (!sendCommand(makePacket(kCmdFinishOpen)))
        return 0;
    return 1;
}

int closeSensor()
{
    DeviceState &d = state().device;
    if (!d.handle)
        return 0;
    // When power-off fails, the handle stays open and 0 comes back.
    if (!sendCommand(makePacket(kCmdPowerOff)))
        return 0;
    // The handle is dropped and the flag cleared even when close reports an error.
    const bool clean = d.handle->close();
    d.handle.reset();
    d.busSpeed = 0;
    return clean ? 1 : 0;
}

int sensorStatus()
{
    const int opened = openSensor();
    closeSensor();
    return opened != 0 ? 1 : 0;
}

int busSpeedMode()
{
    openSensor();
    // Read between the open and the close, since closeSensor clears the flag.
    const int flag = state().device.busSpeed;
    closeSensor();
    return flag;
}

int captureImage(std::uint8_t *image, const std::string &capturePath)
{
    LibraryState &s = state();
    if (!s.device.handle)
        return kCaptureFailed;
    // The window is copied because closeSensor or openSensor below may rewrite the device state.
    const FrameWindow w = s.device.window;
    if (!sendCommand(framePacket(w, static_cast<std::uint8_t>(s.exposure.exposureByte))))
        return kCaptureFailed;

    // Zeroed: rows an incomplete frame never filled come out black instead of
    // leftover memory.
    std::vector<std::uint8_t> raw(kRawBufferSize, 0);
    // With the capture window this is 440 x 360 = 158,400 bytes.
    const std::size_t expected = std::size_t(w.width) * std::size_t(w.height);
    std::size_t total = 0;
    int chunks = 0;
    // Reads stop once expected is reached, or when another 8192-byte read would pass the
    // 317,636-byte buffer.
    while (total < expected && total + kReadChunk <= raw.size()) {
        std::size_t got = 0;
        if (!readPipe(kImagePipe, raw.data() + total, kReadChunk, &got))
            return kCaptureFailed;
        total += got;
        // Once 8192 bytes in all have arrived, each further read counts toward the 38-read cap.
        if (total >= kReadChunk) {
            if (++chunks >= kMaxChunks)
                break;
            continue;
        }
        // Reached only while fewer than 8192 bytes have arrived: the sensor is reset, closed and
        // reopened, and -1 leaves the image untouched.
        if (got < expected) {
            // Short frame: start the sensor afresh.
            resetPipe();
            closeSensor();
            openSensor();
            return kCaptureFailed;
        }
        break;
    }
    // A wrong total reopens the sensor, but the frame read so far is still scaled and judged.
    if (total != expected) {
        closeSensor();
        openSensor();
    }

    // Scaling goes through a temporary, so image is only written once no -1 can follow.
    std::vector<std::uint8_t> scaled(kImageSize);
    scaleAndMirror(raw.data(), scaled.data());
    std::copy(scaled.begin(), scaled.end(), image);

    const int result = judgeFrame(s.exposure, image);
    if (result == kAccepted || result == kAcceptedLow)
        writeCaptureFile(image, capturePath);
    return result;
}

std::string captureFilePath()
{
    const char *dir = std::getenv("PELORIN_CAPTURE_DIR");
    if (dir && *dir) {
        std::string path = dir;
        // A slash is added only when missing, so both "dir" and "dir/" give dir/CaptureImage.raw.
        if (path.back() != '/')
            path += '/';
        return path + "CaptureImage.raw";
    }
    return "CaptureImage.raw";
}

} // namespace pelorin
