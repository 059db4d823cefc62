// The image files of the File menu: raw bytes, 256-grey bitmaps of exactly
// the model's size (1078-byte header, bottom-up rows) and WSQ files. Pure
// functions: the shell reads and writes the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

enum class ImageFormat { Raw, Bmp, Wsq, Unsupported };

// By the extension after the last '.', compared without regard to case.
ImageFormat imageFormatOf(std::string_view path);

// The file dialogs' filter (pairs of caption and pattern) and default name.
inline constexpr const char *kImageFilter =
    "RAW files(*.raw)|*.raw|256 Gray Color Bitmap files(*.bmp)|*.bmp|"
    "Wavelet Scalar Quantization Gray files(*.wsq)|*.wsq|All files|*.*|";
inline constexpr const char *kImageDefaultName = "*.RAW";

// What opening a file gives: the new buffer, or the text to show (empty when
// the file is refused without a word, as a bitmap of another kind is).
struct ImageLoad {
    std::optional<std::vector<std::uint8_t>> pixels;
    std::string failure;
};

// `bytes` is the file's content, or empty when it could not be read.
ImageLoad loadImage(ImageFormat format, const std::optional<std::string> &bytes, int width, int height);

// What saving gives: the whole file, or the text to show.
struct ImageSave {
    std::optional<std::string> bytes;
    std::string failure;
};

ImageSave saveImage(ImageFormat format, const std::vector<std::uint8_t> &pixels, int width, int height);

} // namespace corvex
