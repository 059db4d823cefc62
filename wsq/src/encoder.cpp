#include <wsq/wsq.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entropy.h"
#include "quantize.h"

namespace wsq {

using namespace detail;

namespace {

constexpr int kEncoderVersion = 2;

std::string nistComment(int width, int height, const EncodeParams &p)
{
    std::vector<std::string> lines = {
        "PIX_WIDTH " + std::to_string(width),
        "PIX_HEIGHT " + std::to_string(height),
        "PIX_DEPTH 8",
        "PPI " + std::to_string(p.ppi),
        "LOSSY 1",
        "COLORSPACE GRAY",
        "COMPRESSION WSQ",
    };
    if (p.mode == EncodeParams::Mode::BitRate) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "WSQ_BITRATE %f", p.bitRate);
        lines.emplace_back(buf);
    }
    std::string text = "NIST_COM " + std::to_string(lines.size() + 1) + "\n";
    for (const auto &l : lines)
        text += l + "\n";
    return text;
}

bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

std::optional<std::string> encode(const suite::GreyImage &image, const EncodeParams &params, std::string *error)
{
    const int w = image.width, h = image.height;
    if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF || std::int64_t(w) * h > kMaxPixels) {
        fail(error, "image size " + std::to_string(w) + " x " + std::to_string(h) + " cannot be encoded");
        return std::nullopt;
    }
    if (image.pixels.size() != std::size_t(w) * std::size_t(h)) {
        fail(error, "image has " + std::to_string(image.pixels.size()) + " bytes for " + std::to_string(w) +
                        " x " + std::to_string(h) + " pixels");
        return std::nullopt;
    }
    const bool byRate = params.mode == EncodeParams::Mode::BitRate;
    const double value = byRate ? params.bitRate : params.q;
    if (!(value > 0) || !std::isfinite(value)) {
        fail(error, byRate ? "the bit rate must be a positive number" : "q must be a positive number");
        return std::nullopt;
    }

    // Centre and scale the pixels with the values the file will carry, so
    // that the decoder undoes exactly what was done here.
    double sum = 0;
    int lo = 255, hi = 0;
    for (std::uint8_t p : image.pixels) {
        sum += p;
        lo = std::min<int>(lo, p);
        hi = std::max<int>(hi, p);
    }
    FrameHeader frame;
    frame.width = w;
    frame.height = h;
    frame.encoderVersion = kEncoderVersion;
    frame.mean = fromScaled(toScaled(sum / double(image.pixels.size()), 0xFFFF));
    double rescale = std::max(double(hi) - frame.mean, frame.mean - double(lo)) / 128.0;
    if (!(rescale > 0))
        rescale = 1.0;   // a flat image: anything non-zero will do
    frame.rescale = fromScaled(toScaled(rescale, 0xFFFF));

    std::vector<float> coeffs(image.pixels.size());
    const float mean = float(frame.mean), scale = float(1.0 / frame.rescale);
    for (std::size_t i = 0; i < coeffs.size(); ++i)
        coeffs[i] = (float(image.pixels[i]) - mean) * scale;

    const Filters &filters = standardFilters();
    const Tree tree = buildTree(w, h);
    analyse(coeffs, w, tree, filters);
    const auto variance = subbandVariances(coeffs, w, tree);
    const QuantTable quant = byRate ? binsForBitRate(variance, pixelShares(tree, w, h), params.bitRate) : binsForQuality(variance, params.q);
    const std::vector<std::int32_t> indices = quantise(coeffs, w, tree, quant);
    const auto sizes = blockSizes(tree, quant);

    // One table for the first block, one shared by the other two.
    std::array<SymbolStream, kBlocks> streams;
    std::size_t at = 0;
    for (int b = 0; b < kBlocks; ++b) {
        streams[std::size_t(b)] = toSymbols(indices.data() + at, sizes[std::size_t(b)]);
        at += sizes[std::size_t(b)];
    }
    std::array<std::uint32_t, 256> restFreq{};
    for (int b = 1; b < kBlocks; ++b)
        for (int s = 0; s < 256; ++s)
            restFreq[std::size_t(s)] += streams[std::size_t(b)].freq[std::size_t(s)];
    const HuffmanCode first = buildCode(streams[0].freq);
    const HuffmanCode rest = buildCode(restFreq);

    Writer out;
    out.marker(kSOI);
    if (params.ppi > 0)
        writeComment(out, nistComment(w, h, params));
    for (const auto &c : params.comments)
        writeComment(out, c);
    writeFilters(out, filters);
    writeQuant(out, quant);
    writeFrame(out, frame);
    std::vector<std::pair<int, HuffmanSpec>> tables;
    if (sizes[0] > 0)
        tables.emplace_back(0, first.spec);
    if (sizes[1] + sizes[2] > 0)
        tables.emplace_back(1, rest.spec);
    if (!tables.empty())
        writeHuffman(out, tables);
    for (int b = 0; b < kBlocks; ++b) {
        if (sizes[std::size_t(b)] == 0)
            continue;
        out.marker(kSOB);
        out.u16(3);
        out.u8(b == 0 ? 0 : 1);
        writeSymbols(out.out, streams[std::size_t(b)], b == 0 ? first : rest);
    }
    out.marker(kEOI);
    return std::move(out.out);
}

double compressionRatio(int width, int height, std::size_t compressedLength)
{
    return double(width) * double(height) / (double(compressedLength) + 728.0);
}

std::optional<RatioResult> encodeForRatio(const suite::GreyImage &image, double target, int ppi, int maxRounds,
                                          std::string *error)
{
    if (!(target > 0) || !std::isfinite(target)) {
        fail(error, "the compression ratio must be a positive number");
        return std::nullopt;
    }
    RatioResult r;
    double q = 0.1;
    for (int round = 1; round <= std::max(1, maxRounds); ++round) {
        EncodeParams p = byQuality(q);
        p.ppi = ppi;
        auto bytes = encode(image, p, error);
        if (!bytes)
            return std::nullopt;
        r.bytes = std::move(*bytes);
        r.q = q;
        r.rounds = round;
        r.ratio = compressionRatio(image.width, image.height, r.bytes.size());
        r.reached = r.ratio >= target && r.ratio < target + 1.0;
        if (r.reached)
            break;
        q *= r.ratio / target;
    }
    return r;
}

} // namespace wsq
