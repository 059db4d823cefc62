#include <wsq/wsq.h>

#include <cmath>

#include "entropy.h"
#include "quantize.h"
#include "reader.h"

namespace wsq {

using namespace detail;

namespace {

// The ppi a NIST_COM comment states, -1 when none does.
int ppiFromComments(const std::vector<std::string> &comments)
{
    for (const auto &c : comments) {
        if (c.rfind("NIST_COM", 0) != 0)
            continue;
        std::size_t p = 0;
        while (p < c.size()) {
            std::size_t e = c.find('\n', p);
            if (e == std::string::npos)
                e = c.size();
            std::string line = c.substr(p, e - p);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("PPI ", 0) == 0) {
                try {
                    return std::stoi(line.substr(4));
                } catch (...) {
                    return -1;
                }
            }
            p = e + 1;
        }
    }
    return -1;
}


bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

void fillInfo(const Tables &t, Info &info)
{
    info.width = t.frame.width;
    info.height = t.frame.height;
    info.encoderVersion = t.frame.encoderVersion;
    info.lowpassTaps = int(t.filters.lowpass.size());
    info.highpassTaps = int(t.filters.highpass.size());
    info.comments = t.comments;
    info.ppi = ppiFromComments(t.comments);
}

bool sizeAllowed(const FrameHeader &f, std::string *error)
{
    if (std::int64_t(f.width) * f.height > kMaxPixels)
        return fail(error, "image of " + std::to_string(f.width) + " x " + std::to_string(f.height) +
                               " pixels is larger than this decoder accepts");
    return true;
}

} // namespace

std::optional<Info> readInfo(std::string_view bytes, std::string *error)
{
    SegmentReader r(bytes);
    if (r.nextMarker(error) != kSOI) {
        fail(error, "not a WSQ file (no start-of-image marker)");
        return std::nullopt;
    }
    Tables t;
    for (;;) {
        const std::uint16_t m = r.nextMarker(error);
        if (m == 0)
            return std::nullopt;
        if (m == kSOB || m == kEOI)
            break;
        if (!r.readSegment(m, t, nullptr, error))
            return std::nullopt;
    }
    if (!t.haveFrame) {
        fail(error, "no frame header before the coded data");
        return std::nullopt;
    }
    Info info;
    fillInfo(t, info);
    return info;
}

std::optional<suite::GreyImage> decode(std::string_view bytes, Info *info, std::string *error)
{
    SegmentReader r(bytes);
    if (r.nextMarker(error) != kSOI) {
        fail(error, "not a WSQ file (no start-of-image marker)");
        return std::nullopt;
    }
    Tables t;
    Tree tree;
    QuantTable quant;
    std::array<std::size_t, kBlocks> sizes{};
    std::vector<std::int32_t> coded;
    std::vector<std::uint8_t> data;
    std::vector<std::size_t> segments;
    int block = 0;
    std::size_t filled = 0;
    bool frameSeen = false;
    // The bin widths in force at the first block decide how many
    // coefficients each block holds; they stay the ones used even if a later
    // table differs.
    auto layOutBlocks = [&] {
        quant = t.quant;
        tree = buildTree(t.frame.width, t.frame.height);
        sizes = blockSizes(tree, quant);
        coded.assign(sizes[0] + sizes[1] + sizes[2], 0);
    };
    // Blocks without coded subbands carry no data.
    auto skipEmptyBlocks = [&] {
        while (block < kBlocks && sizes[std::size_t(block)] == 0)
            ++block;
    };
    for (;;) {
        const std::uint16_t m = r.nextMarker(error);
        if (m == 0)
            return std::nullopt;
        if (m == kEOI)
            break;
        if (m == kSOF && frameSeen) {
            fail(error, "a second frame header");
            return std::nullopt;
        }
        int tableId = 0;
        if (!r.readSegment(m, t, &tableId, error))
            return std::nullopt;
        if (m == kSOF) {
            frameSeen = true;
            if (!sizeAllowed(t.frame, error))
                return std::nullopt;
        }
        if (m != kSOB)
            continue;
        if (!t.haveFrame || !t.haveFilters || !t.haveQuant) {
            fail(error, "coded data before the frame header or the tables");
            return std::nullopt;
        }
        if (tableId < 0 || tableId > 7 || !t.haveHuffman[std::size_t(tableId)]) {
            fail(error, "coded data refers to an undefined Huffman table");
            return std::nullopt;
        }
        if (block == 0)
            layOutBlocks();
        skipEmptyBlocks();
        if (block >= kBlocks) {
            fail(error, "more blocks of coded data than the image has");
            return std::nullopt;
        }
        const std::size_t end = unstuff(r.data(), r.size(), r.pos(), data, segments);
        BitReader bits(data, segments);
        if (!decodeBlock(bits, t.huffman[std::size_t(tableId)], sizes[std::size_t(block)], coded.data() + filled, error))
            return std::nullopt;
        filled += sizes[std::size_t(block)];
        ++block;
        r.setPos(end);
    }
    if (!t.haveFrame) {
        fail(error, "no frame header in the file");
        return std::nullopt;
    }
    if (block == 0)
        layOutBlocks();
    skipEmptyBlocks();
    if (block < kBlocks) {
        fail(error, "the file ends before all blocks of coded data");
        return std::nullopt;
    }
    if (!t.haveFilters || !t.haveQuant) {
        fail(error, "the file lacks its transform or quantisation table");
        return std::nullopt;
    }
    const int w = t.frame.width, h = t.frame.height;
    std::vector<float> image(std::size_t(w) * std::size_t(h), 0.0f);
    dequantise(coded, tree, quant, image, w);
    synthesise(image, w, tree, t.filters);
    suite::GreyImage out;
    out.width = w;
    out.height = h;
    out.pixels.resize(image.size());
    const float rescale = float(t.frame.rescale), mean = float(t.frame.mean);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Absurd filter taps or scales can overflow to infinity or NaN;
        // those pixels end up black or white, not undefined.
        const float v = std::floor(image[i] * rescale + mean + 0.5f);
        out.pixels[i] = std::uint8_t(v >= 255.0f ? 255.0f : v >= 0.0f ? v : 0.0f);
    }
    if (info)
        fillInfo(t, *info);
    return out;
}

} // namespace wsq
