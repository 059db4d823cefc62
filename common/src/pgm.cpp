#include "suite/pgm.h"

#include <cctype>

namespace suite {

namespace {

// Skips white space and '#' comments, then reads a decimal number.
bool headerNumber(std::string_view bytes, std::size_t &i, int &out)
{
    for (;;) {
        while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
            ++i;
        if (i < bytes.size() && bytes[i] == '#') {
            while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
                ++i;
            continue;
        }
        break;
    }
    if (i >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[i])))
        return false;
    long long v = 0;
    while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]))) {
        v = v * 10 + (bytes[i] - '0');
        if (v > 1000000)
            return false;
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

} // namespace

std::optional<GreyImage> parsePgm(std::string_view bytes, std::string *error)
{
    auto fail = [&](const char *why) -> std::optional<GreyImage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5')
        return fail("not a binary PGM (P5) file");
    std::size_t i = 2;
    int width = 0, height = 0, maxval = 0;
    if (!headerNumber(bytes, i, width) || !headerNumber(bytes, i, height) ||
        !headerNumber(bytes, i, maxval))
        return fail("bad PGM header");
    if (width < 1 || height < 1 || width > kPgmMaxSide || height > kPgmMaxSide)
        return fail("PGM size out of range");
    if (maxval < 1 || maxval > 255)
        return fail("PGM is not 8-bit grey");
    if (i >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[i])))
        return fail("bad PGM header");
    ++i; // the single white-space byte before the pixels
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (bytes.size() - i < count)
        return fail("PGM pixel data is short");
    GreyImage img{width, height, std::vector<std::uint8_t>(count)};
    for (std::size_t k = 0; k < count; ++k) {
        const int v = static_cast<unsigned char>(bytes[i + k]);
        img.pixels[k] = static_cast<std::uint8_t>(maxval == 255 ? v : (v >= maxval ? 255 : v * 255 / maxval));
    }
    return img;
}

std::string encodePgm(const GreyImage &image)
{
    std::string out = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    out.append(reinterpret_cast<const char *>(image.pixels.data()), image.pixels.size());
    return out;
}

GreyImage fitCentred(const GreyImage &image, int width, int height, std::uint8_t fill)
{
    GreyImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), fill)};
    const int dx = (image.width - width) / 2, dy = (image.height - height) / 2;
    for (int r = 0; r < height; ++r) {
        const int sr = r + dy;
        if (sr < 0 || sr >= image.height)
            continue;
        for (int c = 0; c < width; ++c) {
            const int sc = c + dx;
            if (sc < 0 || sc >= image.width)
                continue;
            out.pixels[std::size_t(r) * std::size_t(width) + std::size_t(c)] =
                image.pixels[std::size_t(sr) * std::size_t(image.width) + std::size_t(sc)];
        }
    }
    return out;
}

} // namespace suite
