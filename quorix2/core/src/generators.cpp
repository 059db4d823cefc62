#include "quorix2/generators.h"

#include "suite/text.h"

#include <algorithm>
#include <cstdio>

namespace quorix2 {
namespace {

std::string padded(std::int64_t n, int width)
{
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", width, static_cast<long long>(n));
    return b;
}

} // namespace

void sortByCardNumber(std::vector<std::string> &lines)
{
    auto key = [](const std::string &line) {
        std::string_view rest = line;
        return suite::parseInt(suite::takeField(rest)).value_or(0);
    };
    std::vector<std::pair<std::int64_t, std::string>> keyed;
    keyed.reserve(lines.size());
    for (auto &l : lines)
        keyed.emplace_back(key(l), std::move(l));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = std::move(keyed[i].second);
}

std::vector<std::string> generateCards(int quantity, bool random, bool keypad,
                                       const std::function<std::int64_t()> &draw)
{
    const char *tail = keypad ? ";0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;"
                              : ";0;0;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;";
    quantity = std::clamp(quantity, 0, kMaxGeneratedCards);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(quantity));
    for (int i = 1; i <= quantity; ++i) {
        std::int64_t n = random ? std::clamp<std::int64_t>(draw(), 1, kRandomCardLimit) : i;
        lines.push_back(padded(n, 16) + tail);
    }
    if (random)
        sortByCardNumber(lines);
    return lines;
}

std::vector<std::string> generateSchedules(int table)
{
    std::vector<std::string> lines;
    for (int day = 1; day <= 7; ++day)
        lines.push_back(std::to_string(table) + ";" + std::to_string(day)
                        + ";07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;18:06;18:10;23:50;23:59;");
    return lines;
}

std::vector<std::string> generateMessages(int quantity)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= quantity; ++n)
        lines.push_back(std::to_string(n) + ";1" + padded(n, 15) + "-2" + padded(n, 15) + ";");
    return lines;
}

std::vector<std::string> generateBells(int quantity)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= quantity; ++n)
        lines.push_back(std::to_string(n) + ";1;99:99;5;15;2;");
    return lines;
}

} // namespace quorix2
