#include "suite/text.h"

#include <gtest/gtest.h>

using namespace suite;

TEST(Text, ParseInt)
{
    struct Case { const char *text; std::optional<std::int64_t> value; };
    const Case cases[] = {
        {"0", 0}, {"  42 ", 42}, {"-7", -7}, {"+3", 3}, {"010", 10},
        {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"1a", std::nullopt},
        {"1 2", std::nullopt}, {"0x10", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN}, {"99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, SplitLinesAcceptsCrlfAndLf)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitLines(""), V{});
    EXPECT_EQ(splitLines("a\r\nb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(splitLines("a\r\n\r\n"), (V{"a", ""}));
    EXPECT_EQ(splitLines("a\rb\n"), V{"a\rb"});
    EXPECT_EQ(joinLinesCrlf({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(Text, TakeFieldConsumesUpToTheSemicolon)
{
    std::string_view rest = "12;1;version 3.0;";
    EXPECT_EQ(takeField(rest), "12");
    EXPECT_EQ(takeField(rest), "1");
    EXPECT_EQ(takeField(rest), "version 3.0");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(takeField(rest), "");
    rest = "no terminator";
    EXPECT_EQ(takeField(rest), "no terminator");
    EXPECT_TRUE(rest.empty());
}

TEST(Text, CaseInsensitiveComparisonCoversAccentedLetters)
{
    EXPECT_TRUE(iequals("Identifica\xE7\xE3o", "IDENTIFICA\xC7\xC3O"));
    EXPECT_FALSE(iequals("/s", "/si"));
    EXPECT_EQ(lower("/RDD"), "/rdd");
}
