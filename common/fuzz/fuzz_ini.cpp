// Any bytes parse; parse, change and serialise never crash, and an unchanged
// document serialises to a fixed point.
#include "suite/ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    auto doc = suite::IniDocument::parse(bytes);
    std::string once = doc.serialize();
    if (suite::IniDocument::parse(once).serialize() != once)
        std::abort();
    for (const auto &s : doc.sections())
        for (const auto &k : doc.keys(s))
            (void)doc.value(s, k);
    doc.setValue("Identifica\xE7\xE3o", "k", "v");
    if (doc.value("IDENTIFICA\xC7\xC3O", "K") != "v")
        std::abort();
    doc.eraseSection("s");
    (void)doc.serialize();
    return 0;
}
