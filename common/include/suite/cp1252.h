// Windows-1252, the code page of every file and line the suite exchanges
// with the Windows side. Bytes travel unchanged; text for people is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace suite::cp1252 {

// Every byte has a meaning (the five holes map to the C1 controls, as
// Windows does), so this never fails.
std::string toUtf8(std::string_view bytes);

// Characters outside the code page become '?'; so does malformed UTF-8.
// `lossy`, when given, tells whether that happened.
std::string fromUtf8(std::string_view utf8, bool *lossy = nullptr);

// Letter case of the code page's letters (A-Z, the accented capitals).
char toLower(char c);
char toUpper(char c);

} // namespace suite::cp1252
