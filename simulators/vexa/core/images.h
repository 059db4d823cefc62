// The module's image side: a finger on the sensor (an image provider), the
// capture that waits for it up to the module's time-out, and the last
// captured image read back in blocks of 3720 bytes (command 99).
#pragma once

#include <suite/pgm.h>

#include "corvex/packet.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vexasim {

using Micros = std::int64_t;

// What lies on the sensor: an image of any size (it is cut or padded to the
// model's geometry), or nothing.
class ImageProvider {
public:
    virtual ~ImageProvider() = default;
    virtual std::optional<suite::GreyImage> finger() = 0;
};

// A ridge pattern of its own, a little different at every capture.
class SyntheticFinger final : public ImageProvider {
public:
    std::optional<suite::GreyImage> finger() override;

private:
    int m_count = 0;
};

// The same image every time (a PGM file given on the command line).
class FixedFinger final : public ImageProvider {
public:
    explicit FixedFinger(suite::GreyImage image) : m_image(std::move(image)) {}
    std::optional<suite::GreyImage> finger() override { return m_image; }

private:
    suite::GreyImage m_image;
};

// The finger the module's controls place and lift. Until the first of them,
// the sensor sees the default source (a synthetic finger or a given image).
class SensorFinger final : public ImageProvider {
public:
    explicit SensorFinger(std::shared_ptr<ImageProvider> fallback) : m_fallback(std::move(fallback)) {}
    std::optional<suite::GreyImage> finger() override;
    void place(suite::GreyImage image)
    {
        m_placed = std::move(image);
        m_fallback.reset();
    }
    void lift()
    {
        m_placed.reset();
        m_fallback.reset();
    }

private:
    std::shared_ptr<ImageProvider> m_fallback;
    std::optional<suite::GreyImage> m_placed;
};

struct CaptureConfig {
    Micros captureTime = 300000;    // from the request until the image is taken
    Micros timeout = 10000000;      // no finger this long: ResultCode 7
    Micros poll = 100000;           // how often a missing finger is looked for again
    int timeouts = 0;               // fault: the next N captures time out
};

class ImageCapture {
public:
    static constexpr std::size_t kBlockSize = 3720;

    ImageCapture(int width, int height, std::shared_ptr<ImageProvider> provider, CaptureConfig config);

    // Read captured image block n: block 0 starts a capture (nothing to
    // answer yet); later blocks are answered at once from the last image.
    std::optional<corvex::Packet> request(std::uint32_t block, Micros now);
    bool waiting() const { return m_waiting; }
    std::optional<Micros> deadline() const;
    // The answer to the capture when its time has come (image block 0 or a
    // time-out), else nothing.
    std::optional<corvex::Packet> tick(Micros now);
    // Cancel during a capture: the capture's answer (ResultCode 13).
    std::optional<corvex::Packet> cancel();

    const std::vector<std::uint8_t> &lastImage() const { return m_image; }
    int captures() const { return m_captures; }

private:
    corvex::Packet block(std::uint32_t n) const;

    int m_width;
    int m_height;
    std::shared_ptr<ImageProvider> m_provider;
    CaptureConfig m_config;
    std::vector<std::uint8_t> m_image;
    bool m_waiting = false;
    Micros m_started = 0;
    Micros m_due = 0;
    int m_captures = 0;
};

} // namespace vexasim
