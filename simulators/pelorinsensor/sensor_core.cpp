#include "sensor_core.h"

#include "suite/pgm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelorinsensor {

namespace {

constexpr std::size_t kPacketSize = 64;
constexpr std::size_t kBusSpeedReply = 62;

int expectedLength(std::uint8_t code)
{
    switch (code) {
    case 0x66: return 0;
    case 0x67: return 2;
    case 0x69: return 9;
    case 0x6B: return 8;
    case 0x6D: return 0;
    case 0x6E: return 0;
    case 0x6F: return 0;
    default: return -1;
    }
}

int get16(const std::uint8_t *p) { return p[0] | p[1] << 8; }

std::uint32_t get32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::string hex(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

} // namespace

FingerImage syntheticFinger()
{
    FingerImage img(kImageSize, 255);
    const double cx = kImageWidth / 2.0, cy = kImageHeight / 2.0;
    const double rx = 130.0, ry = 125.0;
    for (int r = 0; r < kImageHeight; ++r) {
        for (int c = 0; c < kImageWidth; ++c) {
            const double dx = (c - cx) / rx, dy = (r - cy) / ry;
            const double d = dx * dx + dy * dy;
            if (d > 1.0)
                continue;
            // Ridges about 9 pixels apart around a core a little above the centre.
            const double ex = c - cx, ey = (r - cy + 30) * 1.3;
            const double ridge = std::sin(std::sqrt(ex * ex + ey * ey) * 2.0 * M_PI / 9.0);
            img[static_cast<std::size_t>(r * kImageWidth + c)] =
                static_cast<std::uint8_t>(150 + 90 * ridge);
        }
    }
    return img;
}

FingerImage parseFinger(const std::vector<std::uint8_t> &bytes, std::string *error)
{
    if (bytes.size() == static_cast<std::size_t>(kImageSize))
        return bytes;
    std::string why;
    auto img = suite::parsePgm(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), &why);
    if (!img) {
        if (error)
            *error = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '5'
                         ? why
                         : "neither a binary PGM (P5) nor 101376 raw bytes";
        return {};
    }
    return suite::fitCentred(*img, kImageWidth, kImageHeight, 255).pixels;
}

void makeTooDark(SensorConfig &config)
{
    config.dimming = 8;
    config.glow = 11;
}

std::vector<std::uint8_t> fingerFrame(const FingerImage &finger, int exposure, int reference,
                                      int dimming, int glow)
{
    std::vector<std::uint8_t> frame(kFrameSize, 0);
    if (finger.size() != static_cast<std::size_t>(kImageSize))
        return frame;
    const long divisor = long(std::max(reference, 1)) * std::max(dimming, 1);
    std::uint8_t lit[256];
    for (int v = 0; v < 256; ++v)
        lit[v] = static_cast<std::uint8_t>(std::min<long>(
            255, std::max(glow, 0) +
                     (2L * v * std::clamp(exposure, 0, 255) + divisor) / (2 * divisor)));

    // The library samples frame row 10r/8 and column 10c/8 for image pixel
    // (r, c) and then mirrors the row. Fill every frame pixel from its nearest
    // image pixel, then put each sampled pixel exactly where it is read.
    for (int y = 0; y < kFrameHeight; ++y) {
        const int r = std::min(kImageHeight - 1, y * 8 / 10);
        for (int x = 0; x < kFrameWidth; ++x) {
            const int c = std::min(kImageWidth - 1, x * 8 / 10);
            frame[std::size_t(y * kFrameWidth + x)] =
                lit[finger[std::size_t(r * kImageWidth + (kImageWidth - 1 - c))]];
        }
    }
    for (int r = 0; r < kImageHeight; ++r) {
        const int y = r * 10 / 8;
        for (int c = 0; c < kImageWidth; ++c) {
            const int x = c * 10 / 8;
            frame[std::size_t(y * kFrameWidth + x)] =
                lit[finger[std::size_t(r * kImageWidth + (kImageWidth - 1 - c))]];
        }
    }
    return frame;
}

std::vector<std::uint8_t> darkFrame(int frameNumber)
{
    std::vector<std::uint8_t> frame(kFrameSize);
    std::uint32_t x = 2463534242u ^ static_cast<std::uint32_t>(frameNumber) * 2654435761u;
    for (auto &p : frame) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p = static_cast<std::uint8_t>(x % 7);
    }
    return frame;
}

SensorCore::SensorCore(SensorConfig config, std::vector<FingerImage> fingers)
    : m_config(std::move(config)), m_fingers(std::move(fingers))
{
    if (m_fingers.empty())
        m_fingers.push_back(syntheticFinger());
}

int SensorCore::fingerAt(int frameNumber) const
{
    if (frameNumber < 1)
        return -1;
    const int dark = std::max(m_config.darkFrames, 0);
    if (m_config.fingerFrames <= 0)
        return frameNumber > dark ? 0 : -1;
    const long cycle = long(dark) + m_config.fingerFrames;
    const long total = cycle * long(m_fingers.size());
    if (m_config.once && frameNumber > total)
        return -1;
    const long pos = (frameNumber - 1) % total;
    if (pos % cycle < dark)
        return -1;
    return static_cast<int>(pos / cycle);
}

void SensorCore::log(const std::string &text)
{
    if (trace)
        trace(text);
}

void SensorCore::hostClosed()
{
    m_reply.clear();
    m_frame.clear();
    m_frameOffset = 0;
    m_frameOpen = false;
    m_failNextRead = false;
}

SensorCore::Reply SensorCore::control(std::uint32_t code, const std::uint8_t *in, std::size_t inLen,
                                      const std::uint8_t *transfer, std::size_t transferLen)
{
    switch (code) {
    case kCtlSendCommand:
        if (inLen != 4 || !in || get32(in) != 0 || transferLen != kPacketSize || !transfer) {
            log("send: bad pipe or packet size");
            return {};
        }
        return command(transfer, transferLen);
    case kCtlReadPipe:
        if (inLen != 4 || !in) {
            log("read: bad pipe index");
            return {};
        }
        return read(get32(in), transferLen);
    case kCtlResetPipe:
        if (m_config.failReset) {
            log("reset: failed (as configured)");
            return {};
        }
        log("reset");
        hostClosed();
        return {true, 0, {}};
    default:
        log("unknown control code " + hex(static_cast<int>(code)));
        return {};
    }
}

SensorCore::Reply SensorCore::command(const std::uint8_t *p, std::size_t size)
{
    m_packets.emplace_back(p, p + size);
    const std::uint8_t code = p[1];
    const int length = p[0];
    if (expectedLength(code) != length) {
        log("command " + hex(code) + ": bad length " + std::to_string(length));
        return {};
    }
    if (auto it = m_config.failedCommands.find(code); it != m_config.failedCommands.end() &&
                                                       it->second != 0) {
        if (it->second > 0)
            --it->second;
        log("command " + hex(code) + ": failed (as configured)");
        return {};
    }

    switch (code) {
    case 0x66:
        m_reply.assign(kBusSpeedReply, 0);
        m_reply[0] = m_config.usb20 ? 1 : 0;
        log(std::string("bus speed: ") + (m_config.usb20 ? "USB 2.0" : "USB 1.1"));
        break;
    case 0x67:
        m_registers[p[2]] = p[3];
        log("register " + std::to_string(p[2]) + " <- " + std::to_string(p[3]));
        break;
    case 0x6B:
        log("window " + std::to_string(get16(p + 2)) + "," + std::to_string(get16(p + 4)) + " " +
            std::to_string(get16(p + 6)) + "x" + std::to_string(get16(p + 8)));
        break;
    case 0x6D:
        if (!m_powered) {
            log("open: sensor is off");
            return {};
        }
        m_ready = true;
        log("open finished");
        break;
    case 0x6E:
        m_powered = true;
        log("sensor on");
        break;
    case 0x6F:
        m_powered = false;
        m_ready = false;
        log("sensor off");
        break;
    case 0x69: {
        const int width = get16(p + 6), height = get16(p + 8);
        if (!m_powered || !m_ready || width < 1 || width > kFrameWidth || height < 1 ||
            height > kFrameHeight) {
            log("frame: refused (sensor not ready or bad window)");
            return {};
        }
        const int n = ++m_frames;
        m_lastExposure = p[10];
        const int finger = fingerAt(n);
        std::vector<std::uint8_t> full =
            finger < 0 ? darkFrame(n)
                       : fingerFrame(m_fingers[static_cast<std::size_t>(finger)], m_lastExposure,
                                     m_config.reference, m_config.dimming, m_config.glow);
        m_frame.clear();
        m_frame.reserve(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            m_frame.insert(m_frame.end(), full.begin() + y * kFrameWidth,
                           full.begin() + y * kFrameWidth + width);
        if (auto it = m_config.frameBytes.find(n); it != m_config.frameBytes.end())
            m_frame.resize(it->second, 0);
        m_frameOffset = 0;
        m_frameOpen = true;
        m_failNextRead = m_config.failedReads.count(n) != 0;
        log("frame " + std::to_string(n) + " exposure " + std::to_string(m_lastExposure) +
            (finger < 0 ? " dark" : " finger " + std::to_string(finger + 1)) + ", " +
            std::to_string(m_frame.size()) + " bytes");
        break;
    }
    default:
        break;
    }
    return {true, static_cast<std::uint32_t>(size), {}};
}

SensorCore::Reply SensorCore::read(std::uint32_t pipe, std::size_t size)
{
    Reply r;
    if (pipe == 1) {
        if (m_reply.empty()) {
            log("read pipe 1: nothing to read");
            return r;
        }
        const std::size_t n = std::min(size, m_reply.size());
        r.data.assign(m_reply.begin(), m_reply.begin() + static_cast<std::ptrdiff_t>(n));
        m_reply.clear();
    } else if (pipe == 2) {
        if (!m_frameOpen) {
            log("read pipe 2: no frame asked for");
            return r;
        }
        if (m_failNextRead) {
            log("read pipe 2: failed (as configured)");
            hostClosed();
            return r;
        }
        const std::size_t n = std::min(size, m_frame.size() - m_frameOffset);
        r.data.assign(m_frame.begin() + static_cast<std::ptrdiff_t>(m_frameOffset),
                      m_frame.begin() + static_cast<std::ptrdiff_t>(m_frameOffset + n));
        m_frameOffset += n;
    } else {
        log("read: bad pipe " + std::to_string(pipe));
        return r;
    }
    r.ok = true;
    r.transferred = static_cast<std::uint32_t>(r.data.size());
    return r;
}

} // namespace pelorinsensor
