// The command line (vantabiocapture [folder [ID]]) and the rules of the ID
// field, which depend on the module family the registration is made for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vbc {

// The module family a capture is exported for, in menu order.
enum class Target { Vexa10, Vexa01, Suprema };

// The largest ID: ten nines.
inline constexpr std::uint64_t kLargestId = 9999999999ULL;

// Digit positions of the ID field: nine for Vexa10/Vexa30xx (its file field
// is ten bytes), ten otherwise.
int idDigits(Target target);

struct Arguments {
    std::string folder;              // ends with the separator
    std::optional<std::string> id;   // the second argument as given, when there is one
};

// args: the arguments after the program name. The folder defaults to the
// program's own; a separator is appended when the folder lacks one.
Arguments parseArguments(const std::vector<std::string> &args, const std::string &programFolder);
std::string withSeparator(std::string folder);

// The text the ID field takes for an ID argument: a whole number from 0 to
// kLargestId (blanks around it and a plus sign allowed, as the number
// conversion allows them), written without sign or leading zeros, and short
// enough for the target's field. Anything else gives nothing.
std::optional<std::string> acceptedId(std::string_view argument, Target target);

// What the capture button takes from the field: the trimmed text, digits only.
std::string fieldId(std::string_view fieldText);

} // namespace vbc
