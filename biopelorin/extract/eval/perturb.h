// Changes that other sensors make to a fingerprint image, applied to a
// 352 x 288 image of the shared sets: another resolution near 500 dpi,
// lower contrast, another grey response, a grey or dark background, sensor
// noise, a soft optical image, a print off centre or filling the frame, a
// turned finger, dry skin and wet skin. The image keeps its size; what comes in from outside the
// frame is the image's own background grey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelorin::perturb {

constexpr int kCols = 352, kRows = 288;

enum class Op {
    None,
    Scale,      // about the centre, by `amount` (1.1: ridges 10 % wider apart)
    Contrast,   // grey range about the image's mean times `amount`
    Gamma,      // 255 (v / 255)^amount
    Background, // the background (no ridges) set to grey `amount`, its grain kept
    Invert,     // 255 - v
    Noise,      // additive Gaussian noise of deviation `amount`, its own for every image, the same on every run
    Blur,       // Gaussian blur of deviation `amount` pixels
    Shift,      // the print's centre moved to (cols / 4, rows / 2), or to (cols / 4, rows / 4) when amount is 1
    Fill,       // the print centred and enlarged to fill the frame, by at most `amount`
    Rotate,     // about the print's centre, by `amount` degrees counter-clockwise
    Crop,       // only the central `amount` of the frame's width and height kept, the rest background
                // (what a scale of 1 / amount cuts off, without the scale)
    Dry,        // dry skin: in patches of the print (their share of it about `amount`) the ridges lighten
                // toward the valleys' grey, broken into pieces and faint; its own patches for every image
    Wet,        // wet skin: in patches of the print (their share of it about `amount`) the ridges spread
                // (the darkest grey within 2 pixels) and valleys fill, blots where the patch is deepest
};

struct Transform {
    const char *name;
    Op op;
    double amount;
};

// The transformations of the evaluation, in the order it prints them
// (the first one is the image as it is).
const std::vector<Transform> &standardTransforms();

// The transformation named `name`, or null.
const Transform *findTransform(const std::string &name);

// The image (kRows rows of kCols pixels, top row first) transformed.
std::vector<std::uint8_t> apply(const Transform &t, const std::vector<std::uint8_t> &image);

// The grey of the image's background: the median of its outermost four
// pixels on every side.
int backgroundGrey(const std::vector<std::uint8_t> &image);

// Which pixels lie on the print: a local grey deviation of at least 6 over
// 17 x 17 pixels (one byte per pixel, 1 on the print).
std::vector<std::uint8_t> printMask(const std::vector<std::uint8_t> &image);

} // namespace pelorin::perturb
