// The packet parser on any bytes, fed whole and in two pieces: the same
// packets come out, and nothing reads outside what was given.
#include "corvex/parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

struct Collect : corvex::ParserListener {
    std::vector<corvex::Packet> general;
    std::vector<corvex::MiniPacket> mini;
    int errors = 0;
    void generalPacket(const corvex::Packet &p) override
    {
        if (p.data.size() > corvex::kMaxData)
            std::abort();
        general.push_back(p);
    }
    void miniPacket(const corvex::MiniPacket &m) override { mini.push_back(m); }
    void checksumError(corvex::ChecksumError, const corvex::Packet &, bool) override { ++errors; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    corvex::PacketParser whole;
    Collect a;
    whole.feed(bytes, a);

    corvex::PacketParser split;
    Collect b;
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    split.feed(bytes.substr(0, cut), b);
    split.feed(bytes.substr(cut), b);
    if (a.general != b.general || a.mini != b.mini || a.errors != b.errors)
        std::abort();
    return 0;
}
