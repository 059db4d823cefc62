// "deskmim.log" on any bytes, as the log viewer lists it; and the user
// information reply, which is read the same way by offsets.
#include "deskmimic/logfile.h"
#include "deskmimic/replies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (const auto &row : deskmimic::parseLog(bytes))
        if (row.date.size() != 10 || row.time.size() != 8 || row.id.size() != 4)
            __builtin_trap();
    (void)deskmimic::userInfoEntries(bytes);
    return 0;
}
