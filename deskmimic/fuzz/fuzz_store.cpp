// The store's readers on any bytes: a template file (all three record sizes,
// as a restore and a PC identification read it), "user.dat" and its edits,
// "deskmim.log" as the viewer lists it.
#include "deskmimic/logfile.h"
#include "deskmimic/records.h"
#include "deskmimic/transfers.h"
#include "deskmimic/userlist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (std::size_t recordSize : {826u, 2362u, 18122u, static_cast<unsigned>(size)}) {
        std::string error;
        (void)deskmimic::checkRecordShape(bytes, recordSize, &error);
        (void)deskmimic::parseRecord(bytes, recordSize, &error);
    }
    (void)deskmimic::fromHex(bytes);

    auto ids = deskmimic::userlist::list(bytes);
    std::string_view id = bytes.substr(0, 4);
    std::string added = deskmimic::userlist::add(bytes, id);
    std::string removed = deskmimic::userlist::remove(added, id);
    (void)removed;
    for (const auto &i : ids)
        (void)deskmimic::nextIndexChar(ids, i);

    (void)deskmimic::parseLog(bytes);
    (void)deskmimic::userInfoEntries(bytes);
    return 0;
}
