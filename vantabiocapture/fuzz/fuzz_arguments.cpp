// The command line's ID and the registration file built from it, with
// templates of any size.
#include "vantabiocapture/arguments.h"
#include "vantabiocapture/registration.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t split = data[0] % (size - 1) + 1;
    std::string argument(reinterpret_cast<const char *>(data + 1), split - 1);
    vbc::Bytes first(data + split, data + split + (size - split) / 2);
    vbc::Bytes second(data + split + (size - split) / 2, data + size);
    for (vbc::Target t : {vbc::Target::Vexa10, vbc::Target::Vexa01, vbc::Target::Suprema}) {
        auto id = vbc::acceptedId(argument, t);
        if (id && (id->empty() || static_cast<int>(id->size()) > vbc::idDigits(t)))
            __builtin_trap();
        auto file = vbc::buildRegistration(t, id ? *id : vbc::fieldId(argument), first, second, {2026, 1, 2, 3, 4, 5});
        if (file && file->size() != 1 + vbc::idFieldSize(t) + 16 + 2 * second.size() + (t == vbc::Target::Vexa01 ? 8 : 0))
            __builtin_trap();
    }
    return 0;
}
