// Lookup tables of the extraction pipeline, built once per process.
#pragma once

#include <cstdint>

namespace pelorin {

// Orientation scale: 256 steps per 180 degrees; 0 along increasing image
// columns, growing towards increasing rows (clockwise on screen).
inline constexpr int kOrientationSteps = 256;

// Ridge-enhancement kernels: 64 orientation slots (orientation / 4) by 13
// period classes (ridge period 4 to 16 pixels), 15 lines of 16 coefficients
// (the 16th is zero so a line is two 8-lane vectors).
inline constexpr int kKernelSlots = 64;
inline constexpr int kPeriodMin = 4;
inline constexpr int kPeriodMax = 16;
inline constexpr int kPeriodClasses = kPeriodMax - kPeriodMin + 1;
inline constexpr int kKernelSize = 15;
inline constexpr int kKernelStride = 16;
inline constexpr int kKernelCoefficients = kKernelSize * kKernelStride;

// Border probes: points ahead of a minutia that must all lie in the
// foreground, one pattern per 4 degrees of direction.
inline constexpr int kProbePatterns = 90;
inline constexpr int kProbes = 9;

struct Offset2 {
    std::int8_t row, column;
};

// A binarisation stencil: whole-pixel offsets (row, column) around the
// pixel and their weights in 1/kStencilScale, summing to zero; an odd count
// is padded with a zero weight, so that the taps go two at a time. The
// pixel is ridge where the weighted sum of the narrowed filtered values is
// negative.
inline constexpr int kStencilTaps = 64;
inline constexpr int kStencilScale = 128;
struct BinariseStencil {
    int taps; // even
    Offset2 offset[kStencilTaps];
    std::int16_t weight[kStencilTaps];
};

struct AlgorithmTables {
    // neighbourCode[d][v]: first set bit of v scanning from direction d + 3
    // downwards (modulo 8); 0 when v is 0. Bit i is the neighbour in
    // direction i: 0 east, 1 north-east, 2 north, ... 7 south-east.
    std::uint8_t neighbourCode[8][256];
    // Number of set bits of a neighbour pattern.
    std::uint8_t neighbourCount[256];
    // 1 when clearing the centre pixel keeps the local topology (one
    // 8-connected set of neighbours, one 4-connected background around it).
    std::uint8_t simplePoint[256];
    // 1 when the thinning may clear a pixel of this neighbour pattern: at
    // least two neighbours and a simple point.
    std::uint8_t thinnable[256];
    // The same by rows: bits 0-2 the line above (left to right), 3 and 4
    // the left and right neighbours, 5-7 the line below (left to right).
    std::uint8_t thinnableByRows[256];
    // The same for the four passes of a thinning round (peeling from the
    // north, south, east and west): 0 as well when the neighbour on that
    // side is set.
    std::uint8_t thinnableFrom[4][256];
    // The same indexed by the 3 x 3 square as three nibbles (bits 0-2 the
    // line above, 4-6 the pixel's line, 8-10 the line below, left to right;
    // the pixel's own bit 5 and bits 3, 7 and 11 ignored).
    std::uint8_t thinnableSquare[4][2048];

    // Binarisation: one stencil per orientation over the filtered image,
    // the same at every angle (tables.cpp, buildStencil).
    BinariseStencil binariseStencils[kOrientationSteps];

    // Seven points along the ridge for directional smoothing, by orientation / 5.
    Offset2 smoothOffsets[52][7];

    // Doubled-angle unit vectors of every orientation, scaled by 1024.
    int cos2[kOrientationSteps];
    int sin2[kOrientationSteps];

    Offset2 probes[kProbePatterns][kProbes];


    alignas(64) std::int16_t kernels[kKernelSlots][kPeriodClasses][kKernelCoefficients];
    // The binarisation weighs the filtered values shifted right by this
    // many bits: the fewest that bring every filtered value of a grey image
    // (0..255) into 16 bits.
    int narrowShift;
};

// Built on first use; AlgoInit builds them ahead of the first extraction.
const AlgorithmTables &algorithmTables();

// Integer arctangent on a 512-step circle, 0 along +x, 128 along +y.
int atan512(int y, int x);

} // namespace pelorin
