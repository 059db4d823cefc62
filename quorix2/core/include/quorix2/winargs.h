// A command line as one text, the way Windows programs receive it, and its
// splitting into a program and arguments by the Windows rules: the program
// name ends at the closing quote or, unquoted, is searched for space by space
// ("Kelvane Corvex.exe arg" runs "Kelvane Corvex.exe" when "Kelvane" does not
// exist); the arguments follow the C runtime's rules for quotes and
// backslashes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix2 {

// The text in double quotes, escaped so that splitting gives it back whole
// (only a '"' inside, and backslashes before one or before the closing quote,
// need it; ordinary paths come out as plain "path").
std::string quoteArgument(std::string_view text);

// Arguments after the program name.
std::vector<std::string> splitArguments(std::string_view text);

struct SplitCommand {
    std::string program;               // as written, without quotes
    std::vector<std::string> arguments;
};
// `exists` tells whether a program name names a program; for an unquoted
// name with spaces the shortest prefix that exists wins, and when none does
// the first word is the program.
SplitCommand splitCommandLine(std::string_view commandLine,
                              const std::function<bool(const std::string &)> &exists);

} // namespace quorix2
