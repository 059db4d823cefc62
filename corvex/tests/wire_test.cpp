// Frames on the wire: every command byte for byte, and the parser fed the
// same stream whole, split at every byte and byte by byte.
#include "corvex/commands.h"
#include "corvex/packet.h"
#include "corvex/parser.h"

#include <gtest/gtest.h>

#include <variant>

using namespace corvex;

namespace {

std::string hex(std::string_view bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(std::string_view text)
{
    std::string out;
    int nibbles = 0;
    unsigned v = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(v));
            nibbles = 0;
            v = 0;
        }
    }
    return out;
}

// The expected frame, put together by hand from the layout: start code,
// five big-endian fields, their byte sum, the data and the data's byte sum.
std::string frame(std::uint32_t command, std::uint32_t p1, std::uint32_t p2, const std::string &data = {},
                  std::uint32_t err = 0)
{
    std::string h;
    for (std::uint32_t v : {command, p1, p2, static_cast<std::uint32_t>(data.size()), err})
        for (int s = 24; s >= 0; s -= 8)
            h.push_back(static_cast<char>(v >> s));
    std::uint32_t sum = 0;
    for (unsigned char c : h)
        sum += c;
    std::string out = "\x7E" + h;
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<char>(sum >> s));
    if (!data.empty()) {
        std::uint32_t ds = 0;
        for (unsigned char c : data)
            ds += c;
        out += data;
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<char>(ds >> s));
    }
    return out;
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }
std::string filled(std::size_t n, char c) { return std::string(n, c); }

} // namespace

TEST(Frames, LiteralFramesOfTheLayout)
{
    EXPECT_EQ(hex(encode(build::connect())),
              "7E 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ(hex(toBytes(mini::connect())), "7E 5A 01 00 00 D9");
    // A Vexa01-line ID: five characters and six zero bytes; header and data sums.
    EXPECT_EQ(hex(encode(build::deleteUser(Line::Vexa01, "12345"))),
              "7E 00 00 00 22 00 00 00 00 00 00 00 00 00 00 00 0B 00 00 00 00 00 00 00 2D "
              "31 32 33 34 35 00 00 00 00 00 00 00 00 00 FF");
    // Sums wider than a byte carry into the upper bytes.
    Packet big;
    big.command = 0xFFFFFF;
    big.param1 = big.param2 = 0xFFFFFFFF;
    EXPECT_EQ(hex(encode(big)).substr(63), "00 00 0A F5");
    EXPECT_EQ(encode(big).size(), kHeaderSize);
}

TEST(Frames, EveryCommand)
{
    const std::string tpl400 = filled(400, 'T'), tpl404 = filled(404, 'U');
    const std::string id10 = "77" + zeros(8), id11 = "77" + zeros(9);
    const std::string pw = "secret" + zeros(10);
    struct Case {
        const char *name;
        Packet packet;
        std::string expected;
    };
    const Case cases[] = {
        {"connect", build::connect(), frame(1, 0, 0)},
        {"set baud 14400", build::setBaud(14400), frame(2, 0, 5)},
        {"set baud 9600", build::setBaud(9600), frame(2, 0, 4)},
        {"set baud 115200", build::setBaud(115200), frame(2, 0, 0)},
        {"firmware version", build::getFirmwareVersion(), frame(4, 0, 0)},
        {"device information", build::getDeviceInfo(), frame(5, 0, 0)},
        {"verify by finger v10", build::verifyByFingerprint(Line::Vexa10, "77"), frame(17, 0, 0, id10)},
        {"verify by password v01", build::verifyByPassword(Line::Vexa01, "77", "secret"), frame(17, 1, 0, id11 + pw)},
        {"identify", build::identify(1), frame(18, 1, 0)},
        {"instant matching v10", build::instantMatching(1, Line::Vexa10, tpl400), frame(21, 1, 0, tpl400)},
        {"instant matching v01", build::instantMatching(0, Line::Vexa01, tpl404), frame(21, 0, 0, tpl404)},
        {"get template", build::getTemplate(1), frame(22, 1, 0)},
        {"cancel", build::cancel(), frame(23, 0, 0)},
        {"instant verify", build::instantVerify(Line::Vexa01, "77", tpl404), frame(24, 0, 0, id11 + tpl404)},
        {"instant identify", build::instantIdentify(1, tpl404), frame(25, 1, 0, tpl404)},
        {"second scan", build::secondScan(1), frame(33, 1, 0)},
        {"delete user v10", build::deleteUser(Line::Vexa10, "77"), frame(34, 0, 0, id10)},
        {"delete all masters", build::deleteAll(2), frame(35, 2, 0)},
        {"set master", build::setMaster(Line::Vexa01, true, "77"), frame(36, 1, 0, id11)},
        {"reset master", build::setMaster(Line::Vexa10, false, "77"), frame(36, 0, 0, id10)},
        {"enter master first by finger", build::enterMasterFirst(Line::Vexa10, 0, "77"), frame(37, 0, 0, id10)},
        {"enter master first by password", build::enterMasterFirst(Line::Vexa10, 2, "secret"), frame(37, 0, 2, pw)},
        {"enter master first free", build::enterMasterFirst(Line::Vexa10, 3, ""), frame(37, 0, 3)},
        {"leave master", build::leaveMaster(), frame(38, 0, 0)},
        {"device password", build::setDevicePassword("secret"), frame(39, 0, 0, pw)},
        {"master list first", build::getMasterListFirst(), frame(41, 0, 0)},
        {"log block", build::readLogBlock(3), frame(42, 3, 0)},
        {"read user data", build::readUserData(16, 256), frame(43, 16, 256)},
        {"write user data", build::writeUserData(8, "abc"), frame(44, 8, 3, "abc")},
        {"erase user data", build::eraseUserData(), frame(45, 0, 0)},
        {"delete master password", build::deleteMasterPassword(), frame(46, 0, 0)},
        {"enter master by finger", build::enterMaster(Line::Vexa01, 0, "77"), frame(47, 0, 0, id11)},
        {"enter master by id+password", build::enterMaster(Line::Vexa10, 1, "77", "secret"), frame(47, 1, 0, id10 + pw)},
        {"enter master by device password", build::enterMaster(Line::Vexa10, 2, "", "secret"), frame(47, 2, 0, pw)},
        {"enter master probe", build::enterMaster(Line::Vexa10, 3, ""), frame(47, 3, 0)},
        {"enter master by template v01", build::enterMaster(Line::Vexa01, 4, "77", tpl404), frame(47, 4, 0, id11 + tpl404)},
        {"enter master by template ostrel", build::enterMaster(Line::Vexa10, 5, "77", tpl400), frame(47, 5, 0, id10 + tpl400)},
        {"fingerprint list page", build::fingerprintListPage(false, 2), frame(48, 0, 2)},
        {"fingerprint count", build::fingerprintListPage(true, 0), frame(48, 1, 0)},
        {"master list page", build::masterListPage(1), frame(49, 0, 1)},
        {"log data", build::getLog(0, 20), frame(50, 0, 20)},
        {"enrol step 0", build::enrolStep(Line::Vexa10, 1, 0, "77", "secret"), frame(51, 1, 0, id10 + pw)},
        {"enrol later step", build::enrolStep(Line::Vexa01, 0, 3, "77", "secret"), frame(51, 0, 3)},
        {"change entry", build::changeEntry(1, 1, id11), frame(52, 1, 1, id11)},
        {"upload record", build::uploadRecord(1, "REC"), frame(53, 1, 0, "REC")},
        {"download by id", build::downloadRecord(0, 2, Line::Vexa01, "77"), frame(54, 0, 2, id11)},
        {"download next", build::downloadRecord(2, 1, Line::Vexa01, "77"), frame(54, 2, 1)},
        {"delete all log", build::deleteAllLog(), frame(55, 0, 0)},
        {"image option", build::setImageOption(10, 50, 60), frame(64, 0, 0x000A323C)},
        {"get image option", build::getImageOption(), frame(65, 0, 0)},
        {"security level", build::setSecurityLevel(5, 6), frame(66, 0, 0x00050006)},
        {"get security level", build::getSecurityLevel(), frame(67, 0, 0)},
        {"latent on", build::setLatentOption(true), frame(68, 0, 1)},
        {"get latent", build::getLatentOption(), frame(69, 0, 0)},
        {"log option", build::setLogOption(false), frame(72, 0, 0)},
        {"get log option", build::getLogOption(), frame(73, 0, 0)},
        {"capture period", build::setCapturePeriod(255), frame(74, 0, 255)},
        {"get capture period", build::getCapturePeriod(), frame(75, 0, 0)},
        {"system option", build::setSystemOption(72, 3), frame(76, 72, 3)},
        {"get system option", build::getSystemOption(3), frame(77, 3, 0)},
        {"save system options", build::saveSystemOptions(), frame(78, 0, 0)},
        {"template mode", build::setTemplateMode(2), frame(79, 2, 0)},
        {"default options", build::setDefaultOptions(), frame(80, 0, 0)},
        {"status", build::status(), frame(98, 0, 0)},
        {"image block", build::readImageBlock(7), frame(99, 0, 7)},
        {"firmware block", build::firmwareBlock(2, 5, 0x12345, "xyz"),
         frame(100, 0, 2 * 256 + 5, unhex("00 01 23 45") + "xyz" + zeros(3069))},
        {"set time", build::setTime({2026, 3, 2, 14, 5, 9}), frame(101, 0, 0, unhex("20 26 03 02 14 05 09 00"))},
        {"get time", build::getTime(), frame(102, 0, 0)},
        {"relay 1 on", build::ioControl(65, true), frame(103, 65, 1)},
        {"image quality", build::getImageQuality(), frame(104, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(encode(c.packet)), hex(c.expected)) << c.name;
}

TEST(Frames, FieldWidthsAndSpeeds)
{
    EXPECT_EQ(idField(Line::Vexa01, "12345"), "12345" + zeros(6));
    EXPECT_EQ(idField(Line::Vexa10, "12345"), "12345" + zeros(5));
    // A text as long as its field is cut so that the zero byte still fits.
    EXPECT_EQ(idField(Line::Vexa10, "0123456789AB"), "012345678" + zeros(1));
    EXPECT_EQ(passwordField(filled(20, 'p')), filled(15, 'p') + zeros(1));
    EXPECT_EQ(templateField(Line::Vexa10, filled(404, 'x')), filled(400, 'x'));
    EXPECT_EQ(templateField(Line::Vexa01, "ab"), "ab" + zeros(402));

    const int speeds[] = {115200, 57600, 38400, 19200, 14400, 9600};
    const int codes[] = {0, 1, 2, 3, 5, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dialogSpeed(i), speeds[i]);
        EXPECT_EQ(speedCode(speeds[i]), codes[i]);
    }
    EXPECT_EQ(dialogSpeed(-1), 9600);
    EXPECT_EQ(dialogSpeed(6), 9600);
    EXPECT_EQ(dialogIndex(38400), 2);
    EXPECT_EQ(dialogIndex(9600), 5);
    EXPECT_EQ(dialogIndex(14400), 4);
    EXPECT_EQ(dialogIndex(4800), 4);   // any other stored speed shows "14400"

    struct MiniCase {
        MiniPacket frame;
        const char *expected;
    };
    const MiniCase minis[] = {
        {mini::setBaud(14400), "7E 5A 02 05 00 DF"}, {mini::identify(), "7E 5A 12 00 00 EA"},
        {mini::cancel(), "7E 5A 17 00 00 EF"},       {mini::deleteUser(), "7E 5A 22 00 00 FA"},
        {mini::leaveMaster(), "7E 5A 26 00 00 FE"},  {mini::enterMaster(), "7E 5A 2F 00 00 07"},
        {mini::enrol(1), "7E 5A 33 00 01 0C"},       {mini::status(), "7E 5A 62 00 00 3A"},
    };
    for (const auto &m : minis)
        EXPECT_EQ(hex(toBytes(m.frame)), m.expected);
}

// ---- the parser -----------------------------------------------------------

namespace {

struct GeneralEv { Packet p; bool operator==(const GeneralEv &) const = default; };
struct MiniEv { MiniPacket m; bool operator==(const MiniEv &) const = default; };
struct ErrorEv { ChecksumError kind; std::uint32_t command; bool operator==(const ErrorEv &) const = default; };
struct OversizedEv { std::uint32_t command; bool operator==(const OversizedEv &) const = default; };
using Event = std::variant<GeneralEv, MiniEv, ErrorEv, OversizedEv>;

struct Recorder : ParserListener {
    std::vector<Event> events;
    void generalPacket(const Packet &p) override { events.push_back(GeneralEv{p}); }
    void miniPacket(const MiniPacket &m) override { events.push_back(MiniEv{m}); }
    void checksumError(ChecksumError k, const Packet &h, bool) override { events.push_back(ErrorEv{k, h.command}); }
    void oversized(const Packet &h) override { events.push_back(OversizedEv{h.command}); }
};

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

std::vector<Event> parse(const std::vector<std::string> &chunks)
{
    PacketParser parser;
    Recorder r;
    for (const auto &c : chunks)
        parser.feed(c, r);
    return r.events;
}

} // namespace

TEST(Parser, SameEventsWhateverTheChunks)
{
    const Packet connect = reply(1, 1, 7);
    const Packet identify = reply(18, 1, 0, "ID-0000042" + std::string("\0\3", 2));
    std::string badHeader = encode(reply(5, 1, 2));
    badHeader[24] ^= 1;
    std::string badData = encode(reply(102, 1, 0, "abcdefgh"));
    badData[badData.size() - 1] ^= 1;
    MiniPacket badMini = makeMini(23, 16, 0);
    badMini[5] ^= 0x80;

    const std::string stream = std::string("\x01\xFF noise") + encode(connect) + encode(connect) + encode(identify)
                             + toBytes(makeMini(1, 1, 0)) + badHeader + badData + toBytes(badMini) + "\x7E"
                             + toBytes(makeMini(98, 0, 0)) + encode(reply(4, 1, 0x0155));
    // The lone 7E before the Minimized frame is taken as a start code and
    // the 7E after it as the General packet's command byte, so the frame is
    // lost; that is how the line resynchronises and is kept here.
    const std::vector<Event> expected = {
        GeneralEv{connect}, GeneralEv{connect}, GeneralEv{identify}, MiniEv{makeMini(1, 1, 0)},
        ErrorEv{ChecksumError::Header, 5}, ErrorEv{ChecksumError::Data, 102}, ErrorEv{ChecksumError::Header, 23},
    };
    const auto whole = parse({stream});
    ASSERT_GE(whole.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), whole.begin()));

    for (std::size_t cut = 0; cut <= stream.size(); ++cut)
        ASSERT_EQ(parse({stream.substr(0, cut), stream.substr(cut)}), whole) << "cut at " << cut;
    std::vector<std::string> bytes;
    for (char c : stream)
        bytes.emplace_back(1, c);
    EXPECT_EQ(parse(bytes), whole);
}

TEST(Parser, StreamsWithoutStrayStartCodesAreParsedWhole)
{
    const std::string stream = encode(reply(1, 1, 3)) + toBytes(makeMini(18, 1, 0)) + encode(reply(99, 1, 0x0102, filled(3720, 'i')))
                             + toBytes(makeMini(1, 1, 0)) + encode(reply(98, 1, 0));
    const auto events = parse({stream});
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::get<GeneralEv>(events[2]).p.data.size(), 3720u);
    EXPECT_EQ(std::get<MiniEv>(events[3]).m, makeMini(1, 1, 0));
    EXPECT_EQ(std::get<GeneralEv>(events[4]).p.command, 98u);
}

TEST(Parser, WrongHeaderSumIsNeverDeliveredEvenWithAGoodDataSum)
{
    std::string bytes = encode(reply(22, 1, 0, filled(400, 't')));
    bytes[22] ^= 0x10;   // header checksum
    auto events = parse({bytes});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(ErrorEv{ChecksumError::Header, 22}));

    // A changed field is caught as well as a changed sum.
    bytes = encode(reply(1, 1, 5));
    bytes[12] ^= 1;
    const std::vector<Event> one{ErrorEv{ChecksumError::Header, 1}};
    EXPECT_EQ(parse({bytes}), one);
}

TEST(Parser, HeaderAnnouncingMoreThanAPacketHoldsIsDropped)
{
    Packet p = reply(99, 1, 0);
    std::string bytes = encode(p);
    bytes[13] = 0x00; bytes[14] = 0x01; bytes[15] = 0x00; bytes[16] = 0x01;   // 65537
    bytes[24] = static_cast<char>(bytes[24] + 2);
    const auto events = parse({bytes + encode(reply(1, 1, 0))});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], Event(OversizedEv{99}));
    EXPECT_EQ(std::get<GeneralEv>(events[1]).p.command, 1u);
}

TEST(Parser, InPacketWhileAPacketIsHalfReceived)
{
    PacketParser parser;
    Recorder r;
    EXPECT_FALSE(parser.inPacket());
    const std::string bytes = encode(reply(98, 1, 0));
    parser.feed(std::string_view(bytes).substr(0, 10), r);
    EXPECT_TRUE(parser.inPacket());
    parser.feed(std::string_view(bytes).substr(10), r);
    EXPECT_FALSE(parser.inPacket());
    EXPECT_EQ(r.events.size(), 1u);
}
