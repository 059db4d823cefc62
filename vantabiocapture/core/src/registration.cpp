#include "vantabiocapture/registration.h"

namespace vbc {

int idFieldSize(Target target)
{
    switch (target) {
    case Target::Vexa10: return 10;
    case Target::Vexa01: return 11;
    case Target::Suprema: break;
    }
    return 0;
}

std::optional<std::string> buildRegistration(Target target, std::string_view id, const Bytes &first,
                                             const Bytes &second, const LocalTime &now)
{
    const int field = idFieldSize(target);
    if (field == 0 || id.empty() || id.size() > static_cast<std::size_t>(field))
        return std::nullopt;
    for (char c : id)
        if (c < '0' || c > '9')
            return std::nullopt;

    const std::size_t size = second.size();
    std::string out;
    out.reserve(1 + field + 16 + 2 * size + 8);
    out.push_back('\0');
    out.append(id);
    out.append(field - id.size(), '\0');
    out.append(16, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<char>(i < first.size() ? first[i] : 0));
    out.append(second.begin(), second.end());
    if (target == Target::Vexa01) {
        auto byte = [&](int v) { out.push_back(static_cast<char>(static_cast<std::uint8_t>(v))); };
        byte(0x14);
        byte(now.year % 100);
        byte(now.month);
        byte(now.day);
        byte(now.hour);
        byte(now.minute);
        byte(now.second);
        byte(0);
    }
    return out;
}

std::string registrationPath(const std::string &folder, std::string_view id)
{
    return folder + std::string(id) + ".rec";
}

} // namespace vbc
