// Shared by the converter fuzzers: the input as the lines of a file.
#pragma once

#include "suite/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> fuzzLines(const std::uint8_t *data, std::size_t size)
{
    return suite::splitLines(std::string_view(reinterpret_cast<const char *>(data), size));
}

// A broken promise of a converter: stop here so the fuzzer keeps the input.
inline void fuzzCheck(bool ok)
{
    if (!ok)
        std::abort();
}
