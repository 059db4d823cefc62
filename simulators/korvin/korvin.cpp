// A stand-in for KorvinDLL, the companion library the host calls once per
// user record before a restore. It checks the record's layout and changes
// nothing: two decimal digits of prefix, a master flag "0" or "1", an ID of
// four printable characters that can name a file, an index character, ten
// reserved characters, and a template of hex digits as long as one of the
// three record sizes (826, 2362 or 18,122 characters in all) leaves room
// for. 1 accepts; 0 rejects.
#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#define KORVIN_API extern "C" __declspec(dllexport)
#else
#define KORVIN_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool printable(char c)
{
    return c > 0x20 && c < 0x7F;
}

} // namespace

KORVIN_API int KorvinCheckRecord(char *record)
{
    if (!record)
        return 0;
    // The host's buffer is zero-terminated; never look past the longest record.
    std::size_t n = strnlen(record, 18123);
    if (n != 826 && n != 2362 && n != 18122)
        return 0;
    if (record[0] < '0' || record[0] > '9' || record[1] < '0' || record[1] > '9')
        return 0;
    if (record[2] != '0' && record[2] != '1')
        return 0;
    for (int i = 3; i < 7; ++i) {
        char c = record[i];
        if (!printable(c) || std::strchr("/\\*,:.", c))
            return 0;
    }
    for (int i = 7; i < 18; ++i)
        if (!printable(record[i]))
            return 0;
    for (std::size_t i = 18; i < n; ++i)
        if (!isHex(record[i]))
            return 0;
    return 1;
}
