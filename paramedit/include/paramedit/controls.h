// The editors' windows seen as plain values: every control that holds a
// choice, a number or a flag keeps an integer under its name (a choice's
// 0-based position, -1 when nothing is chosen; a check box 1 or 0), every
// text control its text in Windows-1252 bytes. The window copies its
// controls into this and back by name; lines, rules and estimates work on it
// alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paramedit {

struct Controls {
    std::map<std::string, long, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> texts;

    long number(std::string_view name, long fallback = 0) const;
    std::string text(std::string_view name) const;
    void set(std::string_view name, long value) { numbers[std::string(name)] = value; }
    void setText(std::string_view name, std::string value) { texts[std::string(name)] = std::move(value); }
};

// What the rules do to one control (or, with `item` set, to one choice of
// a group of exclusive buttons): each field that is set is applied.
struct Effect {
    std::string control;
    int item = -1;
    std::optional<bool> visible;
    std::optional<bool> enabled;
};

class Effects {
public:
    void show(std::string_view control, bool visible, int item = -1);
    void enable(std::string_view control, bool enabled, int item = -1);
    // Shown and enabled together.
    void both(std::string_view control, bool on);
    const std::vector<Effect> &list() const { return m_list; }
    // The last word on a control, for tests: nullopt when no rule spoke.
    std::optional<bool> visible(std::string_view control, int item = -1) const;
    std::optional<bool> enabled(std::string_view control, int item = -1) const;

private:
    Effect &entry(std::string_view control, int item);
    std::vector<Effect> m_list;
};

} // namespace paramedit
