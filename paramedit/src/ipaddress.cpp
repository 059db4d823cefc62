#include "paramedit/ipaddress.h"

#include "suite/text.h"

namespace paramedit {

std::optional<std::string> normaliseIp(std::string_view text)
{
    std::string out;
    int octets = 0;
    while (true) {
        std::size_t dot = text.find('.');
        std::string_view part = suite::trim(text.substr(0, dot));
        if (part.empty() || part.size() > 3)
            return std::nullopt;
        for (char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
        if (++octets > 4)
            return std::nullopt;
        if (!out.empty())
            out += '.';
        out += std::to_string(std::stoi(std::string(part)));
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    if (octets != 4)
        return std::nullopt;
    return out;
}

std::string addressField(std::string_view text, std::string_view caption, std::string &error)
{
    auto n = normaliseIp(text);
    if (!n && error.empty())
        error = "O endereço do campo \"" + std::string(caption) + "\" não é válido: \"" + std::string(text) + "\".";
    return n.value_or("");
}

} // namespace paramedit
