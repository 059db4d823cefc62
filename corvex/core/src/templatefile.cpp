#include "corvex/templatefile.h"

namespace corvex {

std::optional<std::string> templateFromFile(Line line, std::string_view fileBytes, std::string *error)
{
    const std::size_t width = templateWidth(line);
    if (fileBytes.size() < width) {
        if (error)
            *error = "The template file holds " + std::to_string(fileBytes.size()) + " bytes; a template has "
                     + std::to_string(width) + ".";
        return std::nullopt;
    }
    return std::string(fileBytes.substr(0, width));
}

} // namespace corvex
