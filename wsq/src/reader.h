// Walking a file's segments in order, with every length checked against the
// bytes that are really there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format.h"
#include "huffman.h"

namespace wsq::detail {

struct Tables {
    bool haveFrame = false, haveFilters = false, haveQuant = false;
    FrameHeader frame;
    Filters filters;
    QuantTable quant;
    std::array<bool, 8> haveHuffman{};
    std::array<HuffmanDecoder, 8> huffman;
    std::vector<std::string> comments;
};

class SegmentReader {
public:
    explicit SegmentReader(std::string_view bytes)
        : m_p(reinterpret_cast<const std::uint8_t *>(bytes.data())), m_size(bytes.size()) {}

    // The next marker (fill bytes 0xFF before it are skipped); 0 at the end.
    std::uint16_t nextMarker(std::string *error);
    // Reads the segment that follows `marker` into `tables`. For SOB, the
    // table id is returned in `tableId` and the position is left at the
    // coded data.
    bool readSegment(std::uint16_t marker, Tables &tables, int *tableId, std::string *error);

    std::size_t pos() const { return m_pos; }
    void setPos(std::size_t p) { m_pos = p; }
    const std::uint8_t *data() const { return m_p; }
    std::size_t size() const { return m_size; }

private:
    const std::uint8_t *m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::string markerName(std::uint16_t m);

} // namespace wsq::detail
