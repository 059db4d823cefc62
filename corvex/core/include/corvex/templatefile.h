// ".min" template files: the bare template bytes, no header. A file is read
// for its first 404 bytes (Vexa01 line) or 400 bytes (Vexa10 line); a
// shorter file is refused with a message and nothing is sent.
#pragma once

#include "corvex/commands.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr const char *kTemplateFilter = "MIN files(*.min)|*.min|All files|*.*|";
inline constexpr const char *kTemplateDefaultName = "*.MIN";

// The template for the line, or empty with the text to show in `error`.
std::optional<std::string> templateFromFile(Line line, std::string_view fileBytes, std::string *error);

} // namespace corvex
