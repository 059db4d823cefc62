// The parameter table's files as the collector program reads and writes
// them: the positional parameter line, the parameter INI file (one key per
// numbered parameter) and the functions file.
#pragma once

#include "suite/ini.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantacomm::params {

// ---- positional line

// Fields 54 to 58: memory size and the sizes of the card, schedule, message
// and bell tables.
using Allocation = std::array<std::int64_t, 5>;

struct PositionalLine {
    std::string line;
    Allocation allocation{};
    std::string error;   // UTF-8; empty when the line validated
    bool ok() const { return error.empty(); }
};

// Checks the fields that must convert (integers, "hh:nn" times, "dd/mm"
// dates of the current year) and takes the memory allocation.
PositionalLine parseLine(std::string_view line, int currentYear);

// ---- parameter INI file

// Whether argument 7 names the INI form (the name ends in ".ini", exactly).
bool isIniName(std::string_view path);

// (parameter number, value) pairs to write, in the catalogue's write order,
// for the keys present in the file; an empty function-message line goes as
// 20 blanks.
std::vector<std::pair<int, std::string>> writeList(const suite::IniDocument &file);

// Stores a read reply's value under the parameter's key; parameter 14 brings
// the model key along. False when the number has no key, or when the value
// holds a line break and cannot stand on one line of the file.
bool store(suite::IniDocument &file, int number, std::string_view value);

// ---- functions file

// The ten programmable messages of section "funcoes", keys "1" to "10" (a
// missing key reads as an empty message).
std::array<std::string, 10> functionMessages(const suite::IniDocument &file);
// A message left-justified in 32 characters; a longer one stays whole.
std::string padMessage(std::string_view message);
// A whole functions file: section "funcoes" with the ten messages, padded.
suite::IniDocument functionsFile(const std::array<std::string, 10> &messages);

// The two lines of five messages, each left-justified in 32 characters
// (longer ones whole) and followed by ';'.
std::array<std::string, 2> functionLines(const suite::IniDocument &file);

} // namespace vantacomm::params
