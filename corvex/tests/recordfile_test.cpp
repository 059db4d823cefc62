// Record files: the sizes per line and template mode, what a Host row shows,
// files refused for their size, and the file names downloaded records get.
#include "corvex/recordfile.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

std::string record(std::size_t size, char authority, std::string_view id)
{
    std::string r(size, '\x5A');
    r[0] = authority;
    for (std::size_t i = 1; i <= 11; ++i)
        r[i] = '\0';
    r.replace(1, id.size(), id);
    if (size != 827)
        r.replace(size - 8, 8, std::string("\x20\x26\x03\x02\x14\x05\x09\x00", 8));
    return r;
}

} // namespace

TEST(RecordFile, SizesAndWhatARowShows)
{
    EXPECT_EQ(recordSize(Line::Vexa10, 2), 827u);
    EXPECT_EQ(recordSize(Line::Vexa01, 2), 844u);
    EXPECT_EQ(recordSize(Line::Vexa01, 4), 1652u);

    const auto one = readRecord(record(844, 1, "12345678901"), Line::Vexa01, 2);
    ASSERT_TRUE(one.has_value());
    EXPECT_TRUE(one->master);
    EXPECT_EQ(one->id, "12345678901");
    ASSERT_TRUE(one->time.has_value());
    EXPECT_EQ(recordTimeText(*one->time), "2026-03-02 14:05:09");

    const auto two = readRecord(record(1652, 0, "77"), Line::Vexa01, 4);
    ASSERT_TRUE(two.has_value());
    EXPECT_FALSE(two->master);
    EXPECT_EQ(two->id, "77");
    EXPECT_EQ(recordTimeText(*two->time), "2026-03-02 14:05:09");

    // The Vexa10 line's ID is ten bytes at most, and there is no time.
    std::string v10 = record(827, 0, "1234567890");
    v10[11] = 'X';
    const auto ten = readRecord(v10, Line::Vexa10, 2);
    ASSERT_TRUE(ten.has_value());
    EXPECT_EQ(ten->id, "1234567890");
    EXPECT_FALSE(ten->time.has_value());
}

TEST(RecordFile, RefusedForTheirSize)
{
    struct Case {
        std::size_t size;
        Line line;
        int mode;
    };
    for (const Case c : {Case{843, Line::Vexa01, 2}, Case{845, Line::Vexa01, 2}, Case{844, Line::Vexa01, 4},
                         Case{827, Line::Vexa01, 2}, Case{844, Line::Vexa10, 2}, Case{1652, Line::Vexa01, 2},
                         Case{0, Line::Vexa10, 2}})
        EXPECT_FALSE(readRecord(std::string(c.size, '\0'), c.line, c.mode).has_value()) << c.size;
}

TEST(RecordFile, FileNamesFromIds)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234", "1234.rec"},   {"a/b\\c", "a_b_c.rec"}, {"x:y*?", "x_y__.rec"}, {"", "_.rec"},
        {"..", "__.rec"},       {"con", "_con.rec"},     {"COM1", "_COM1.rec"},  {"COM10", "COM10.rec"},
        {"ab. ", "ab__.rec"},   {std::string("a\x01" "b", 3), "a_b.rec"},
    };
    for (const auto &[id, name] : cases)
        EXPECT_EQ(recordFileName(id), name) << id;
}
