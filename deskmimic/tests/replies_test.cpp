#include "deskmimic/commands.h"
#include "deskmimic/records.h"
#include "deskmimic/replies.h"

#include <gtest/gtest.h>

using namespace deskmimic;

TEST(Replies, MatchResults)
{
    struct Case {
        int code;
        const char *data;
        bool parsed, found;
        char master;
        const char *id;
    } cases[] = {
        {exec::Identify, "0,1,1234", true, true, '1', "1234"},
        {exec::IdentifyExpand, "0,0,ABCD", true, true, '0', "ABCD"},
        {exec::VerifyGroup, "0,1,5678", true, true, '1', "5678"},
        {exec::VerifyAsteriskExpand, "1", true, false, '1', ""},
        {exec::Identify, "1,1,0000", true, false, '1', ""},
        {exec::IdentifyMaster, "0,1234", true, true, '0', "1234"},
        {exec::Verify, "0", true, true, '1', ""},
        {exec::VerifyExpand, "1", true, false, '1', ""},
        {exec::Identify, "0,1,12", false, false, '1', ""},
        {exec::Identify, "0;1;1234", false, false, '1', ""},
        {exec::IdentifyMaster, "0,12", false, false, '1', ""},
        {exec::Identify, "", false, false, '1', ""},
        {exec::Identify, "C", false, false, '1', ""},
    };
    for (const auto &c : cases) {
        auto r = parseMatchResult(c.code, c.data);
        ASSERT_EQ(r.has_value(), c.parsed) << c.code << " " << c.data;
        if (!r)
            continue;
        EXPECT_EQ(r->found, c.found) << c.data;
        EXPECT_EQ(r->master, c.master) << c.data;
        EXPECT_EQ(r->id, c.id) << c.data;
    }
    Reply notice;
    notice.ok = true;
    notice.data = "C";
    EXPECT_TRUE(isCaptureNotice(notice));
    notice.ok = false;
    EXPECT_FALSE(isCaptureNotice(notice));
}

TEST(Replies, PacketsTemplatesAndImages)
{
    EXPECT_EQ(parsePacket("1,rec")->item, "rec");
    EXPECT_TRUE(parsePacket("1,rec")->more);
    EXPECT_FALSE(parsePacket("0,")->more);
    EXPECT_FALSE(parsePacket("2,rec"));
    EXPECT_FALSE(parsePacket("1"));
    EXPECT_TRUE(parseUploadedTemplate("1,ABCD")->encrypted);
    EXPECT_EQ(parseUploadedTemplate("0,ABCD")->hex, "ABCD");
    EXPECT_FALSE(parseUploadedTemplate("0"));

    std::vector<std::uint8_t> full(352 * 288), small(176 * 144);
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<std::uint8_t>(i % 251);
    for (std::size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<std::uint8_t>(255 - i % 200);
    auto f = parseImage("0," + toHex(full.data(), full.size()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, 352);
    EXPECT_EQ(f->height, 288);
    EXPECT_EQ(f->pixels, full);
    auto s = parseImage("1," + toHex(small.data(), small.size()));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->small);
    EXPECT_EQ(s->width, 176);
    EXPECT_EQ(s->pixels, small);
    // A small image under the full-size flag, a missing pixel, a bad digit.
    EXPECT_FALSE(parseImage("0," + toHex(small.data(), small.size())));
    EXPECT_FALSE(parseImage("1," + toHex(small.data(), small.size() - 1)));
    std::string bad = "1," + toHex(small.data(), small.size());
    bad[100] = 'x';
    EXPECT_FALSE(parseImage(bad));
}

TEST(Replies, ReadValuesAsShown)
{
    struct Case {
        int code;
        const char *data;
        const char *shown;
    } cases[] = {
        {read::Sensor, "0", "GOOD"},       {read::Flash, "1", "BAD"},
        {read::Wiegand, "0", "OFF"},       {read::Encryption, "2", "ON"},
        {read::Time, "094512", "09:45:12"}, {read::Date, "20261213", "2026-12-13"},
        {read::ImageSize, "0", "288*352"}, {read::ImageSize, "1", "144*176"},
        {read::GpioDirection, "0", "IN"},  {read::GpioDirection, "1", "OUT"},
        {read::Version, "0401", "0401"},   {read::UserCount, "0012", "0012"},
        {read::VendorId, "255", "255"},    {read::MatchingLevel, "3", "3"},
        {read::Time, "0945", nullptr},     {read::Date, "202612", nullptr},
        {read::Version, "", nullptr},      {3, "0", nullptr},
    };
    for (const auto &c : cases) {
        auto shown = readValueText(c.code, c.data);
        if (!c.shown) {
            EXPECT_FALSE(shown) << c.code << " " << c.data;
            continue;
        }
        ASSERT_TRUE(shown) << c.code << " " << c.data;
        EXPECT_EQ(*shown, c.shown);
    }
}
