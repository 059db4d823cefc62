// The INI copy of a parameter line: section "parametros", one key per field
// of the line in the order of the 65-field line, filled strictly by
// position (key k takes field k; keys beyond the line's last field are
// written empty).
#pragma once

#include "suite/ini.h"

#include <array>
#include <string_view>

namespace paramedit {

inline constexpr int kFieldCount = 65;
inline constexpr std::string_view kIniSection = "parametros";

// The 65 keys, UTF-8 ("3- Modelo do coletor " keeps its trailing blank).
const std::array<std::string_view, kFieldCount> &fieldKeys();

// Sets the 65 keys in `doc`; keys already there are overwritten in place,
// everything else in the document stays.
void fillIniCopy(suite::IniDocument &doc, std::string_view line);

} // namespace paramedit
