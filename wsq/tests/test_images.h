// Synthetic test images: ridges like a finger's, with some noise, so every
// subband carries something.
#pragma once

#include <suite/pgm.h>

#include <cmath>
#include <cstdint>

namespace wsqtest {

inline suite::GreyImage ridges(int width, int height, unsigned seed = 1)
{
    suite::GreyImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(std::size_t(width) * std::size_t(height));
    std::uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            const double cx = x - width / 2.0, cy = y - height / 2.0;
            const double r = std::sqrt(cx * cx + 1.3 * cy * cy);
            const double v = 128 + 90 * std::sin(r / 2.7) * std::exp(-r / (width + height)) + double(s >> 28) - 8;
            img.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
        }
    return img;
}

inline double psnr(const suite::GreyImage &a, const suite::GreyImage &b)
{
    double se = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        se += d * d;
    }
    const double mse = se / double(a.pixels.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

} // namespace wsqtest
