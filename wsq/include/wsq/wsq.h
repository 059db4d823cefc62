// WSQ grey-scale fingerprint image codec: 8-bit grey images to and from the
// wavelet/scalar-quantisation file format used for fingerprint exchange.
// Plain C++, no I/O: bytes and images in, bytes and images out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <suite/pgm.h>

namespace wsq {

// The largest image the decoder accepts (and the encoder writes): any width
// and height the 16-bit frame fields allow, but no more pixels than this
// (a whole 500 ppi card is 4000 x 4000), so a hostile header cannot make us
// allocate gigabytes. Decoding needs about 9 bytes per pixel.
inline constexpr std::int64_t kMaxPixels = 4096LL * 4096;

// Everything a file says about its image without decoding the pixels.
struct Info {
    int width = 0;
    int height = 0;
    int ppi = -1;                      // from a NIST_COM comment; -1 when none says
    int encoderVersion = 0;            // frame header field
    int lowpassTaps = 0;
    int highpassTaps = 0;
    std::vector<std::string> comments; // comment segments, in file order
};

// Reads the header segments up to the first block of coded data.
std::optional<Info> readInfo(std::string_view bytes, std::string *error = nullptr);

// Decodes a whole file. Any fault (truncation, unknown or misplaced markers,
// tables that do not make sense, coded data that runs out or over) gives an
// empty result and a one-line reason.
std::optional<suite::GreyImage> decode(std::string_view bytes, Info *info = nullptr,
                                       std::string *error = nullptr);

// How the encoder chooses its quantisation bin widths: either a target bit
// rate in bits per pixel (the bin widths follow from the subband variances,
// as the standard's reference encoder does), or the quantisation parameter q
// directly (bin width of subband k = q'_k / q; a larger q keeps more detail).
struct EncodeParams {
    enum class Mode { BitRate, Quality };
    Mode mode = Mode::BitRate;
    double bitRate = 0.75;
    double q = 0.1;
    int ppi = 500;                     // written in a NIST_COM comment; <= 0 leaves it out
    std::vector<std::string> comments; // extra comment segments
};

inline EncodeParams byBitRate(double bitRate) { EncodeParams p; p.mode = EncodeParams::Mode::BitRate; p.bitRate = bitRate; return p; }
inline EncodeParams byQuality(double q) { EncodeParams p; p.mode = EncodeParams::Mode::Quality; p.q = q; return p; }

std::optional<std::string> encode(const suite::GreyImage &image, const EncodeParams &params,
                                  std::string *error = nullptr);

// The compression ratio as the capture tool counts it:
// (width x height) / (compressed length + 728).
double compressionRatio(int width, int height, std::size_t compressedLength);

// Encodes aiming at a ratio in [target, target + 1): first with q = 0.1,
// then, while the ratio is outside that range, again with q multiplied by
// (ratio / target). Stops after maxRounds encodings and keeps the last one.
struct RatioResult {
    std::string bytes;
    double q = 0;
    double ratio = 0;
    int rounds = 0;
    bool reached = false;  // the last ratio lies in the range
};
inline constexpr int kMaxRatioRounds = 30;
std::optional<RatioResult> encodeForRatio(const suite::GreyImage &image, double target = 5.0,
                                          int ppi = 500, int maxRounds = kMaxRatioRounds,
                                          std::string *error = nullptr);

} // namespace wsq
