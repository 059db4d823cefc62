// The collector's numbered parameters: what each means and where the
// parameter INI file keeps it. Section and key names are UTF-8 here; the
// file holds them in Windows-1252.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantacomm {

struct Parameter {
    int number;
    std::string section;   // "" for the parameters with no INI key
    std::string key;
    std::string meaning;
};

namespace catalogue {

std::span<const Parameter> all();
const Parameter *find(int number);

// Reading sends these 131 numbers in this order.
const std::vector<int> &readList();
// Writing walks the same order with 622 in place of 23.
const std::vector<int> &writeList();

// Parameter 14 brings this key along, with the value "4".
inline constexpr std::string_view kModelKey = "3- Modelo do Coletor";
inline constexpr std::string_view kModelValue = "4";

// The function-message parameters (two lines for each of messages 0 to 9).
constexpr bool isFunctionMessage(int number) { return number >= 98 && number <= 117; }

} // namespace catalogue
} // namespace vantacomm
