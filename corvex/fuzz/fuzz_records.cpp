// Record files on any bytes, for every line and template mode, and record
// file names from any ID: nothing is read outside the bytes given, and a
// file name never leaves its folder.
#include "corvex/recordfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace corvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (Line line : {Line::Vexa10, Line::Vexa01})
        for (int mode : {2, 4}) {
            const auto info = readRecord(bytes, line, mode);
            if (info && (info->id.size() > 11 || bytes.size() != recordSize(line, mode)))
                __builtin_trap();
            if (info && info->time)
                (void)recordTimeText(*info->time);
        }
    const std::string name = recordFileName(bytes.substr(0, 64));
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..rec"
        || name.find('\0') != std::string::npos)
        __builtin_trap();
    return 0;
}
