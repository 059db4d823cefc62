// Record generators of the table editors.
#include "quorix2/generators.h"

#include <gtest/gtest.h>

using namespace quorix2;

TEST(Generators, SequentialCardsWithKeypad)
{
    auto lines = generateCards(3, false, true, [] { return 0; });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0000000000000001;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(lines[2].substr(0, 20), "0000000000000003;0;1");
    EXPECT_EQ(generateCards(1, false, false, [] { return 0; })[0],
              "0000000000000001;0;0;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(generateCards(40000, false, false, [] { return 0; }).size(), 30000u);
}

TEST(Generators, RandomCardsSortedAscendingWithRepeats)
{
    std::vector<std::int64_t> draws = {500, 7, 99998, 7, 123456, 0};
    std::size_t next = 0;
    auto lines = generateCards(6, true, false, [&] { return draws[next++]; });
    std::vector<std::string> numbers;
    for (const auto &l : lines)
        numbers.push_back(l.substr(0, 16));
    // Out-of-range draws are kept in 1..99998.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0000000000000001", "0000000000000007", "0000000000000007",
                                                 "0000000000000500", "0000000000099998", "0000000000099998"}));
}

TEST(Generators, SortKeepsTheOrderOfEqualNumbers)
{
    std::vector<std::string> lines = {"30;a;", "10;b;", "030;c;", "x;d;", "10;e;", "20"};
    sortByCardNumber(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"x;d;", "10;b;", "10;e;", "20", "30;a;", "030;c;"}));
}

TEST(Generators, SchedulesMessagesBells)
{
    auto s = generateSchedules(5);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[0], "5;1;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;18:06;18:10;23:50;23:59;");
    EXPECT_EQ(s[6].substr(0, 4), "5;7;");
    auto m = generateMessages(2);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1], "2;1000000000000002-2000000000000002;");
    EXPECT_EQ(generateMessages(255).back(), "255;1000000000000255-2000000000000255;");
    auto b = generateBells(3);
    EXPECT_EQ(b, (std::vector<std::string>{"1;1;99:99;5;15;2;", "2;1;99:99;5;15;2;", "3;1;99:99;5;15;2;"}));
}
