#include "images.h"

#include "corvex/commands.h"
#include "corvex/results.h"

#include <algorithm>
#include <cmath>

namespace vexasim {

using namespace corvex;

namespace {

Packet reply(std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = cmd::ReadImageBlock;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

} // namespace

std::optional<suite::GreyImage> SyntheticFinger::finger()
{
    // An oval print of curved ridges on a white ground; the centre moves a
    // little from capture to capture, as a finger never lands twice alike.
    const int w = 260, h = 300;
    suite::GreyImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), 255)};
    const double cx = w / 2.0 + (m_count % 5) * 2 - 4, cy = h / 2.0 + (m_count % 3) * 3 - 3;
    ++m_count;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / (w * 0.42), dy = (y - cy) / (h * 0.45);
            const double r2 = dx * dx + dy * dy;
            if (r2 > 1)
                continue;
            const double r = std::sqrt((x - cx) * (x - cx) + (y - cy - 40) * (y - cy - 40) * 0.7);
            const double v = 0.5 + 0.5 * std::sin(r * 0.75 + std::atan2(y - cy, x - cx) * 0.5);
            const double edge = std::min(1.0, (1 - r2) * 6);
            img.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(255 - edge * (40 + 170 * v));
        }
    return img;
}

std::optional<suite::GreyImage> SensorFinger::finger()
{
    if (m_placed)
        return m_placed;
    if (m_fallback)
        return m_fallback->finger();
    return std::nullopt;
}

ImageCapture::ImageCapture(int width, int height, std::shared_ptr<ImageProvider> provider, CaptureConfig config)
    : m_width(width), m_height(height), m_provider(std::move(provider)), m_config(config)
{
}

Packet ImageCapture::block(std::uint32_t n) const
{
    const std::size_t blocks = (m_image.size() + kBlockSize - 1) / kBlockSize;
    const auto last = static_cast<std::uint32_t>(blocks - 1);
    const std::size_t at = n * kBlockSize;
    const std::size_t count = std::min(kBlockSize, m_image.size() - at);
    return reply(result::Success, (n << 8) | last,
                 std::string(reinterpret_cast<const char *>(m_image.data() + at), count));
}

std::optional<Packet> ImageCapture::request(std::uint32_t n, Micros now)
{
    if (n == 0) {
        // A new capture (a request during one starts it again).
        m_waiting = true;
        m_started = now;
        m_due = now + m_config.captureTime;
        return std::nullopt;
    }
    if (m_waiting || m_image.empty() || n * kBlockSize >= m_image.size())
        return reply(result::InvalidParameter);
    return block(n);
}

std::optional<Micros> ImageCapture::deadline() const
{
    if (!m_waiting)
        return std::nullopt;
    return m_due;
}

std::optional<Packet> ImageCapture::tick(Micros now)
{
    if (!m_waiting || now < m_due)
        return std::nullopt;
    const bool timedOut = now - m_started >= m_config.timeout;
    if (m_config.timeouts > 0 && !timedOut) {
        // Told to miss this one: wait out the whole time-out.
        m_due = m_started + m_config.timeout;
        return std::nullopt;
    }
    if (m_config.timeouts > 0) {
        --m_config.timeouts;
        m_waiting = false;
        return reply(result::CaptureTimeOut);
    }
    auto finger = m_provider ? m_provider->finger() : std::nullopt;
    if (!finger) {
        if (timedOut) {
            m_waiting = false;
            return reply(result::CaptureTimeOut);
        }
        m_due = std::min(now + m_config.poll, m_started + m_config.timeout);
        return std::nullopt;
    }
    m_image = suite::fitCentred(*finger, m_width, m_height).pixels;
    m_waiting = false;
    ++m_captures;
    return block(0);
}

std::optional<Packet> ImageCapture::cancel()
{
    if (!m_waiting)
        return std::nullopt;
    m_waiting = false;
    return reply(result::Canceled);
}

} // namespace vexasim
