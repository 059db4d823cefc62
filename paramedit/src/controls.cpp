#include "paramedit/controls.h"

namespace paramedit {

long Controls::number(std::string_view name, long fallback) const
{
    auto it = numbers.find(name);
    return it == numbers.end() ? fallback : it->second;
}

std::string Controls::text(std::string_view name) const
{
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

Effect &Effects::entry(std::string_view control, int item)
{
    for (auto &e : m_list)
        if (e.control == control && e.item == item)
            return e;
    m_list.push_back(Effect{std::string(control), item, {}, {}});
    return m_list.back();
}

void Effects::show(std::string_view control, bool visible, int item)
{
    entry(control, item).visible = visible;
}

void Effects::enable(std::string_view control, bool enabled, int item)
{
    entry(control, item).enabled = enabled;
}

void Effects::both(std::string_view control, bool on)
{
    Effect &e = entry(control, -1);
    e.visible = on;
    e.enabled = on;
}

std::optional<bool> Effects::visible(std::string_view control, int item) const
{
    for (const auto &e : m_list)
        if (e.control == control && e.item == item)
            return e.visible;
    return std::nullopt;
}

std::optional<bool> Effects::enabled(std::string_view control, int item) const
{
    for (const auto &e : m_list)
        if (e.control == control && e.item == item)
            return e.enabled;
    return std::nullopt;
}

} // namespace paramedit
