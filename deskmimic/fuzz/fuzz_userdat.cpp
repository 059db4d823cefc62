// "user.dat" on any bytes: the list, and an add and a remove of an ID taken
// from the input, which must keep every other entry.
#include "deskmimic/records.h"
#include "deskmimic/userlist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    auto ids = deskmimic::userlist::list(bytes);
    std::string_view id = bytes.substr(0, 4);
    std::string added = deskmimic::userlist::add(bytes, id);
    if (added.compare(0, size, bytes) != 0 || !deskmimic::userlist::contains(added, id))
        __builtin_trap();
    std::string removed = deskmimic::userlist::remove(added, id);
    if (removed.size() > added.size())
        __builtin_trap();
    for (const auto &i : ids)
        (void)deskmimic::nextIndexChar(ids, i);
    return 0;
}
