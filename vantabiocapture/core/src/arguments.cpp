#include "vantabiocapture/arguments.h"

#include "suite/text.h"

namespace vbc {

int idDigits(Target target)
{
    return target == Target::Vexa10 ? 9 : 10;
}

std::string withSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

Arguments parseArguments(const std::vector<std::string> &args, const std::string &programFolder)
{
    Arguments a;
    // An empty folder argument means the program's folder too, not the root.
    a.folder = withSeparator(args.empty() || args[0].empty() ? programFolder : args[0]);
    if (args.size() >= 2)
        a.id = args[1];
    return a;
}

std::optional<std::string> acceptedId(std::string_view argument, Target target)
{
    auto value = suite::parseInt(argument);
    if (!value || *value < 0 || static_cast<std::uint64_t>(*value) > kLargestId)
        return std::nullopt;
    std::string digits = std::to_string(*value);
    // The field would silently cut a longer number to another person's ID.
    if (static_cast<int>(digits.size()) > idDigits(target))
        return std::nullopt;
    return digits;
}

std::string fieldId(std::string_view fieldText)
{
    std::string out;
    for (char c : suite::trim(fieldText))
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

} // namespace vbc
