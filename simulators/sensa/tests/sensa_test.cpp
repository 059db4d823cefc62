#include "finger.h"
#include "sensa.h"

#include "deskmimic/frame.h"
#include "deskmimic/records.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sensasim;
using deskmimic::encodeFrame;

namespace {

std::string finger(const char *name)
{
    return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm";
}

Image load(const char *name)
{
    auto img = loadFingerImage(finger(name));
    EXPECT_TRUE(img) << name;
    return img.value_or(Image(352 * 288, 255));
}

// The bodies of the replies to one request, and their delays.
struct Answer {
    std::vector<std::string> bodies;
    std::vector<Micros> delays;
};

Answer ask(SensaModule &m, const std::string &body)
{
    Answer a;
    for (const auto &e : m.receive(encodeFrame(body))) {
        auto r = deskmimic::parseReply(e.bytes);
        EXPECT_TRUE(r) << deskmimic::printable(e.bytes);
        if (r)
            a.bodies.push_back(r->body.substr(0, r->body.size() - 2));
        a.delays.push_back(e.delay);
    }
    return a;
}

std::string one(SensaModule &m, const std::string &body)
{
    auto a = ask(m, body);
    return a.bodies.size() == 1 ? a.bodies[0] : "(" + std::to_string(a.bodies.size()) + " replies)";
}

} // namespace

TEST(Sensasim, SettingsReadAndWritten)
{
    Options o;
    SensaModule m(o, {}, [] { return std::int64_t{1765620000}; });  // 2025-12-13 10:00:00 UTC
    struct Case {
        const char *request, *reply;
    } cases[] = {
        {"0000", "0000,OK,1"},  // no finger source: sensor bad
        {"0004", "0004,OK,100000"},
        {"0005", "0005,OK,20251213"},
        {"0104,235958", "0104,OK"},
        {"0004", "0004,OK,235958"},
        {"0105,20260102", "0105,OK"},
        {"0005", "0005,OK,20260102"},
        {"0105,270304", "0105,OK"},
        {"0005", "0005,OK,20270304"},
        {"0104,246000", "0104,NG,01"},
        {"0007", "0007,OK,0401"},
        {"0109,0250", "0109,OK"},
        {"0009", "0009,OK,0250"},
        {"010B,3", "010B,OK"},
        {"000B", "000B,OK,3"},
        {"010D,255", "010D,OK"},
        {"000D", "000D,OK,255"},
        {"010D,256", "010D,NG,01"},
        {"0111,8", "0111,NG,01"},
        {"0111,6", "0111,OK"},
        {"0011", "0011,OK,6"},
        {"0102,1", "0102,OK"},
        {"0002", "0002,OK,1"},
        {"0112,1", "0112,OK"},
        {"0012", "0012,OK,1"},
        {"0106,1", "0106,OK"},
        {"0006", "0006,OK,1"},
        {"010E,1,1", "010E,OK"},
        {"000E,1", "000E,OK,1"},
        {"000E,0", "000E,OK,0"},
        {"010F,0,1", "010F,OK"},
        {"000F,0", "000F,OK,1"},
        {"000F,2", "000F,NG,01"},
        {"0103,2", "0103,NG,01"},
        {"000A", "000A,OK,0000"},
        {"0202", "0202,OK,1"},
        {"0214", "0214,NG,02"},
        {"0217", "0217,NG,04"},
        {"0299", "0299,NG,09"},
        {"0200", "0200,OK"},
        {"0011", "0011,OK,3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(one(m, c.request), c.reply) << c.request;
    // A speed change answers at the old speed, then listens at the new one.
    EXPECT_EQ(m.baud(), 9600);
    EXPECT_EQ(one(m, "0103,8"), "0103,OK");
    EXPECT_EQ(m.baud(), 57600);
    // A wrong checksum or a broken frame gets no answer.
    EXPECT_TRUE(m.receive(std::string("\xF1") + "0007" + "00\xF2").empty());
    EXPECT_TRUE(m.receive("0007C7\xF2").empty());
    // Pieces and glued frames.
    std::string two = encodeFrame("0007") + encodeFrame("0011");
    std::vector<Emission> all;
    for (char c : two) {
        auto e = m.receive(std::string_view(&c, 1));
        all.insert(all.end(), e.begin(), e.end());
    }
    EXPECT_EQ(all.size(), 2u);
}

TEST(Sensasim, NgAndSilenceOnRequest)
{
    Options o;
    o.ngCodes["0215"] = "07";
    o.silent.push_back("0208");
    SensaModule m(o, {});
    EXPECT_EQ(one(m, "0215,xyz"), "0215,NG,07");
    EXPECT_TRUE(m.receive(encodeFrame("0208")).empty());
}

TEST(Sensasim, ReplyFaults)
{
    Options o;
    o.split = true;
    o.badChecksum = true;
    SensaModule m(o, {});
    auto e = m.receive(encodeFrame("0007"));
    ASSERT_EQ(e.size(), 3u);
    std::string whole = e[0].bytes + e[1].bytes + e[2].bytes;
    EXPECT_EQ(e[1].delay, 2000);
    EXPECT_EQ(whole.substr(0, 13), std::string("\xF1") + "0007,OK,0401");
    EXPECT_NE(whole, encodeFrame("0007,OK,0401"));
    EXPECT_EQ(whole.size(), encodeFrame("0007,OK,0401").size());
    Options d;
    d.doubleStart = true;
    SensaModule m2(d, {});
    auto twice = m2.receive(encodeFrame("0007"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].bytes, "\xF1" + encodeFrame("0007,OK,0401"));
    EXPECT_FALSE(deskmimic::parseReply(twice[0].bytes));
}

TEST(Sensasim, CaptureCycleRegisterIdentifyVerifyAndImages)
{
    Options o;
    o.templateBytes = 404;
    std::string current = "101_1";
    SensaModule m(o, [&] { return std::optional<Image>(load(current.c_str())); });
    for (const char *imp : {"101_1", "101_2", "101_3"}) {
        current = imp;
        auto a = ask(m, "0203");
        EXPECT_EQ(a.bodies, std::vector<std::string>{"0203,OK"});
        EXPECT_EQ(a.delays, std::vector<Micros>{o.captureDelay});
    }
    EXPECT_EQ(one(m, "0204,0,1234"), "0204,OK");
    EXPECT_EQ(one(m, "0204,1,1234"), "0204,NG,04");  // no new captures
    EXPECT_EQ(one(m, "000A"), "000A,OK,0001");
    EXPECT_EQ(one(m, "020A"), "020A,OK,0001,01234");
    EXPECT_EQ(one(m, "0202"), "0202,OK,0");
    EXPECT_EQ(one(m, "020C,1234"), "020C,OK,1");

    current = "101_4";
    auto id = ask(m, "0208");
    EXPECT_EQ(id.bodies, (std::vector<std::string>{"0208,OK,C", "0208,OK,0,0,1234"}));
    EXPECT_EQ(id.delays, (std::vector<Micros>{o.captureDelay, o.matchDelay}));
    EXPECT_EQ(ask(m, "0209,1234").bodies.back(), "0209,OK,0");
    EXPECT_EQ(ask(m, "0210").bodies.back(), "0210,OK,0,1234");
    EXPECT_EQ(ask(m, "0212,12**").bodies.back(), "0212,OK,0,0,1234");
    EXPECT_EQ(ask(m, "0211,2,1234,5678").bodies.back(), "0211,OK,0,0,1234");
    EXPECT_EQ(one(m, "0209,9999"), "0209,NG,02");
    current = "102_1";
    EXPECT_EQ(ask(m, "0208").bodies.back(), "0208,OK,1");
    EXPECT_EQ(ask(m, "0209,1234").bodies.back(), "0209,OK,1");

    // Capture and upload: the live template as hex.
    auto cu = ask(m, "021D");
    ASSERT_EQ(cu.bodies.size(), 2u);
    EXPECT_EQ(cu.bodies[1].size(), 8 + 2 + 808u);
    // Images of the last capture in both sizes.
    EXPECT_EQ(one(m, "0217").size(), 10 + 352u * 288u * 2);
    EXPECT_EQ(one(m, "0106,1"), "0106,OK");
    std::string small = one(m, "0217");
    EXPECT_EQ(small.substr(0, 10), "0217,OK,1,");
    EXPECT_EQ(small.size(), 10 + 176u * 144u * 2);

    // The log holds the named operations.
    ASSERT_FALSE(m.logs().empty());
    EXPECT_EQ(one(m, "020B").substr(8 + 14, 10), "0000021730");
    EXPECT_TRUE(std::any_of(m.logs().begin(), m.logs().end(),
                            [](const std::string &l) { return l.substr(14) == "1234020931"; }));
    EXPECT_EQ(m.logs().front().substr(14), "0000020330");
}

TEST(Sensasim, UploadsInPacketsAndDownloads)
{
    Options o;
    o.templateBytes = 404;
    SensaModule m(o, {});
    std::vector<std::uint8_t> t(404, 0x11);
    std::string r1 = deskmimic::buildRecord('1', "0001", '1', t.data(), t.size());
    std::string r2 = deskmimic::buildRecord('0', "0002", '1', t.data(), t.size());
    std::string r3 = deskmimic::buildRecord('0', "0002", '2', t.data(), t.size());
    for (const auto &r : {r1, r2, r3})
        EXPECT_EQ(one(m, "0215," + r), "0215,OK");
    EXPECT_EQ(one(m, "0215," + r1.substr(0, 800)), "0215,NG,01");
    EXPECT_EQ(one(m, "0214"), "0214,OK,1," + r1);
    EXPECT_EQ(one(m, "0214,OK"), "0214,OK,1," + r2);
    EXPECT_EQ(one(m, "0214,OK"), "0214,OK,0," + r3);
    EXPECT_EQ(one(m, "0214,OK"), "0214,NG,09");
    EXPECT_EQ(one(m, "0213,0002"), "0213,OK,1," + r2);
    EXPECT_EQ(one(m, "0213,OK,0002"), "0213,OK,0," + r3);
    EXPECT_EQ(one(m, "021F,0001"), "021F,OK,0," + r1);
    EXPECT_EQ(one(m, "0213,0404"), "0213,NG,02");
    auto logs = m.logs();
    EXPECT_EQ(one(m, "0216").substr(0, 10), "0216,OK,1,");
    EXPECT_EQ(one(m, "0205,0001"), "0205,OK");
    EXPECT_EQ(one(m, "0205,0001"), "0205,NG,02");
    EXPECT_EQ(one(m, "0206"), "0206,OK");
    EXPECT_EQ(one(m, "000A"), "000A,OK,0000");
}
