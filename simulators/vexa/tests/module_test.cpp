// The simulated module: what it answers, at which speed, and the faults it
// can be told to make.
#include "module.h"

#include "corvex/parser.h"

#include <gtest/gtest.h>

using namespace corvex;
using vexasim::Emission;
using vexasim::Faults;
using vexasim::Module;
using vexasim::ModuleConfig;

namespace {

struct Replies : ParserListener {
    std::vector<Packet> general;
    std::vector<MiniPacket> mini;
    int headerErrors = 0, dataErrors = 0;
    void generalPacket(const Packet &p) override { general.push_back(p); }
    void miniPacket(const MiniPacket &m) override { mini.push_back(m); }
    void checksumError(ChecksumError k, const Packet &, bool) override
    {
        ++(k == ChecksumError::Header ? headerErrors : dataErrors);
    }
};

Replies parse(const std::vector<Emission> &out)
{
    PacketParser parser;
    Replies r;
    for (const auto &e : out)
        parser.feed(e.bytes, r);
    return r;
}

std::string joined(const std::vector<Emission> &out)
{
    std::string s;
    for (const auto &e : out)
        s += e.bytes;
    return s;
}

} // namespace

TEST(Module, AnswersTheConnectSequence)
{
    Module m({52, 38400, 0x0155, 12, 2000}, {});
    auto r = parse(m.receive(encode(build::connect()) + encode(build::getDeviceInfo()), 38400));
    ASSERT_EQ(r.general.size(), 2u);
    EXPECT_EQ(r.general[0].param1, 1u);
    EXPECT_EQ(r.general[0].param2, 12u);
    EXPECT_EQ(r.general[1].param2, 52u);
    r = parse(m.receive(encode(build::getFirmwareVersion()), 38400));
    EXPECT_EQ(r.general.at(0).param2, 0x0155u);
    r = parse(m.receive(encode(build::setTime({2026, 3, 2, 14, 5, 9})), 38400));
    EXPECT_EQ(r.general.at(0).param1, 1u);
    EXPECT_EQ(m.clock().year, 2026);
    EXPECT_EQ(m.clock().second, 9);
    r = parse(m.receive(encode(build::getTime()), 38400));
    EXPECT_EQ(r.general.at(0).data, std::string("\x20\x26\x03\x02\x14\x05\x09\x00", 8));

    // Minimized commands get Minimized replies.
    r = parse(m.receive(toBytes(mini::connect()), 38400));
    ASSERT_EQ(r.mini.size(), 1u);
    EXPECT_EQ(r.mini[0], makeMini(1, 1, 0));
    EXPECT_EQ(m.commands().size(), 6u);
}

TEST(Module, ListensAtItsOwnSpeedOnly)
{
    Module m({3, 38400, 0x0120, 0, 0}, {});
    for (int other : {0, 9600, 14400, 19200, 57600, 115200})
        EXPECT_TRUE(m.receive(encode(build::connect()), other).empty()) << other;
    // Half a packet at the wrong speed does not spoil the next one.
    const std::string c = encode(build::connect());
    m.receive(c.substr(0, 9), 9600);
    EXPECT_EQ(parse(m.receive(c, 38400)).general.size(), 1u);

    // The Vexa10 line changes its speed after answering at the old one.
    auto r = parse(m.receive(encode(build::setBaud(115200)), 38400));
    EXPECT_EQ(r.general.at(0).param1, 1u);
    EXPECT_EQ(m.baud(), 115200);
    EXPECT_TRUE(m.receive(c, 38400).empty());
    EXPECT_EQ(parse(m.receive(toBytes(mini::setBaud(14400)), 115200)).mini.at(0), makeMini(2, 1, 0));
    EXPECT_EQ(m.baud(), 14400);

    // The Vexa01 line does not know the command.
    Module v01({4, 9600, 0x0150, 0, 0}, {});
    r = parse(v01.receive(encode(build::setBaud(115200)), 9600));
    EXPECT_EQ(r.general.at(0).errCode, kErrUnknownCommand);
    EXPECT_EQ(v01.baud(), 9600);
}

TEST(Module, Faults)
{
    struct Case {
        const char *name;
        Faults faults;
        std::string command;
        int general, mini, headerErrors, dataErrors;
        std::uint32_t errCode;
    };
    Faults code2;
    code2.errCode2 = 1;
    Faults code5;
    code5.unknown = {5};
    Faults header;
    header.badHeader = 1;
    Faults data;
    data.badData = 1;
    Faults miniReplies;
    miniReplies.miniReplies = true;
    Faults silent;
    silent.silent = true;
    std::string corrupt = encode(build::connect());
    corrupt[3] = 1;
    const Case cases[] = {
        {"ERR CODE 2 on request", code2, encode(build::connect()), 1, 0, 0, 0, kErrChecksum},
        {"ERR CODE 2 for a bad command", {}, corrupt, 1, 0, 0, 0, kErrChecksum},
        {"ERR CODE 5", code5, encode(build::getDeviceInfo()), 1, 0, 0, 0, kErrUnknownCommand},
        {"unknown command", {}, encode(build::getImageOption()), 1, 0, 0, 0, kErrUnknownCommand},
        {"bad header sum", header, encode(build::connect()), 0, 0, 1, 0, 0},
        {"bad data sum", data, encode(build::getTime()), 0, 0, 0, 1, 0},
        {"Minimized replies to General commands", miniReplies, encode(build::connect()), 0, 1, 0, 0, 0},
        {"silent", silent, encode(build::connect()), 0, 0, 0, 0, 0},
        {"bad Minimized frame is ignored", {}, "\x7E\x5A\x01\x00\x00\x00", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Module m({4, 9600, 0x0150, 0, 0}, c.faults);
        auto r = parse(m.receive(c.command, 9600));
        EXPECT_EQ(static_cast<int>(r.general.size()), c.general) << c.name;
        EXPECT_EQ(static_cast<int>(r.mini.size()), c.mini) << c.name;
        EXPECT_EQ(r.headerErrors, c.headerErrors) << c.name;
        EXPECT_EQ(r.dataErrors, c.dataErrors) << c.name;
        if (c.general == 1)
            EXPECT_EQ(r.general[0].errCode, c.errCode) << c.name;
        // A fault given for N replies ends after them.
        if (c.faults.errCode2 || c.faults.badHeader || c.faults.badData)
            EXPECT_EQ(parse(m.receive(c.command, 9600)).general.at(0).errCode, 0u) << c.name;
    }
}

TEST(Module, SplitNoiseAndConcatenatedReplies)
{
    Faults f;
    f.split = true;
    f.noise = "xx";
    f.concat = true;
    Module m({2, 9600, 0x0121, 3, 2000}, f);
    const auto out = m.receive(encode(build::connect()), 9600);
    const std::string all = joined(out);
    EXPECT_EQ(all.size(), 2 + 2 * kHeaderSize);
    EXPECT_EQ(out.size(), (all.size() + 6) / 7);
    for (const auto &e : out)
        EXPECT_LE(e.bytes.size(), 7u);
    EXPECT_EQ(out[0].delay, 2000);
    EXPECT_EQ(out[1].delay, 2000);
    auto r = parse(out);
    ASSERT_EQ(r.general.size(), 2u);
    EXPECT_EQ(r.general[0].command, 1u);
    EXPECT_EQ(r.general[1].command, 3u);
    EXPECT_EQ(r.general[1].param1, 0x0121u);
}
