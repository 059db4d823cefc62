#include "corvex/imagefiles.h"

#include <suite/bmp.h>
#include <wsq/wsq.h>

#include <cctype>

namespace corvex {

namespace {

constexpr const char *kNotFound = "File not fount!!!";
constexpr const char *kUnsupported = "This file type is not supported!";
constexpr const char *kError = "Error!!!";

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

ImageLoad refuse(std::string text) { return {std::nullopt, std::move(text)}; }

std::uint32_t le32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

ImageLoad loadBmp(std::string_view bytes, std::size_t size)
{
    // Only the layout the tool writes: "BM", the stored file size equal to the
    // real one, pixels at 1078 and nothing but the model's pixels after them.
    if (bytes.size() < suite::kBmp8HeaderSize || bytes[0] != 'B' || bytes[1] != 'M'
        || le32(bytes, 2) != bytes.size() || le32(bytes, 10) != suite::kBmp8HeaderSize
        || bytes.size() != size + suite::kBmp8HeaderSize)
        return refuse({});
    auto bmp = suite::parseBmp8(bytes);
    if (!bmp || bmp->image.pixels.size() != size)
        return refuse({});
    return {std::move(bmp->image.pixels), {}};
}

} // namespace

ImageFormat imageFormatOf(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return ImageFormat::Unsupported;
    std::string ext(path.substr(dot + 1));
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "raw")
        return ImageFormat::Raw;
    if (ext == "bmp")
        return ImageFormat::Bmp;
    if (ext == "wsq")
        return ImageFormat::Wsq;
    return ImageFormat::Unsupported;
}

ImageLoad loadImage(ImageFormat format, const std::optional<std::string> &bytes, int width, int height)
{
    if (format == ImageFormat::Unsupported)
        return refuse(kUnsupported);
    if (!bytes)
        return refuse(kNotFound);
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (format) {
    case ImageFormat::Raw:
        if (bytes->size() != size)
            return refuse("This file size is not " + sizeText(width, height) + " bytes. (Not Support!!!)");
        return {std::vector<std::uint8_t>(bytes->begin(), bytes->end()), {}};
    case ImageFormat::Bmp:
        return loadBmp(*bytes, size);
    case ImageFormat::Wsq: {
        auto image = wsq::decode(*bytes);
        if (!image)
            return refuse(kError);
        // Pixels of another geometry cannot stand in for the sensor's image.
        if (image->width != width || image->height != height)
            return refuse("This image is " + sizeText(image->width, image->height) + " pixels, not "
                          + sizeText(width, height) + ". (Not Support!!!)");
        return {std::move(image->pixels), {}};
    }
    case ImageFormat::Unsupported:
        break;
    }
    return refuse(kUnsupported);
}

ImageSave saveImage(ImageFormat format, const std::vector<std::uint8_t> &pixels, int width, int height)
{
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (format == ImageFormat::Unsupported)
        return {std::nullopt, kUnsupported};
    if (width <= 0 || height <= 0 || pixels.size() != size)
        return {std::nullopt, kError};
    switch (format) {
    case ImageFormat::Raw:
        return {std::string(pixels.begin(), pixels.end()), {}};
    case ImageFormat::Bmp: {
        auto file = suite::encodeBmp8(suite::GreyImage{width, height, pixels});
        if (!file)
            return {std::nullopt, kError};
        return {std::move(*file), {}};
    }
    case ImageFormat::Wsq: {
        auto result = wsq::encodeForRatio(suite::GreyImage{width, height, pixels});
        if (!result)
            return {std::nullopt, kError};
        return {std::move(result->bytes), {}};
    }
    case ImageFormat::Unsupported:
        break;
    }
    return {std::nullopt, kUnsupported};
}

} // namespace corvex
