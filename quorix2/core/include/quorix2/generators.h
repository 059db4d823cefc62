// Record generators of the table editors, for tests and installations that
// need many records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorix2 {

inline constexpr int kMaxGeneratedCards = 30000;
inline constexpr int kRandomCardLimit = 99998;

// Q card records: numbers 1..Q in order, or Q numbers drawn from 1..99998
// (repeats possible) sorted ascending, equal numbers keeping their order.
// `draw` gives one number in 1..99998 per call.
std::vector<std::string> generateCards(int quantity, bool random, bool keypad,
                                       const std::function<std::int64_t()> &draw);
// Seven records of schedule table `table`, weekdays 1 to 7.
std::vector<std::string> generateSchedules(int table);
std::vector<std::string> generateMessages(int quantity);
std::vector<std::string> generateBells(int quantity);

// Ascending by the first field read as a 64-bit integer (a field that does
// not convert counts as 0); equal numbers keep their order.
void sortByCardNumber(std::vector<std::string> &lines);

} // namespace quorix2
