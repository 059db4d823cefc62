#include "deskmimic/commands.h"
#include "deskmimic/frame.h"

#include <gtest/gtest.h>

using namespace deskmimic;

namespace {

std::string framed(const std::string &body, const char *checksumDigits)
{
    return std::string("\xF1") + body + checksumDigits + "\xF2";
}

// Every command of the set as the program builds it, and the body that must
// travel.
struct BodyCase {
    const char *what;
    std::string built;
    const char *expected;
};

std::vector<BodyCase> bodyCases()
{
    using T = CommandType;
    std::vector<BodyCase> c = {
        {"read sensor", requestBody(T::Read, read::Sensor), "0000"},
        {"read flash", requestBody(T::Read, read::Flash), "0001"},
        {"read wiegand", requestBody(T::Read, read::Wiegand), "0002"},
        {"read time", requestBody(T::Read, read::Time), "0004"},
        {"read date", requestBody(T::Read, read::Date), "0005"},
        {"read image size", requestBody(T::Read, read::ImageSize), "0006"},
        {"read version", requestBody(T::Read, read::Version), "0007"},
        {"read log term", requestBody(T::Read, read::LogTerm), "0009"},
        {"read user count", requestBody(T::Read, read::UserCount), "000A"},
        {"read max data", requestBody(T::Read, read::MaxData), "000B"},
        {"read log count", requestBody(T::Read, read::LogCount), "000C"},
        {"read vendor", requestBody(T::Read, read::VendorId), "000D"},
        {"read gpio direction", readGpio(read::GpioDirection, 1), "000E,1"},
        {"read gpio value", readGpio(read::GpioValue, 0), "000F,0"},
        {"read minutiae", requestBody(T::Read, read::MinutiaCount), "0010"},
        {"read level", requestBody(T::Read, read::MatchingLevel), "0011"},
        {"read encryption", requestBody(T::Read, read::Encryption), "0012"},
        {"write wiegand", requestBody(T::Write, write::Wiegand, {"1"}), "0102,1"},
        {"write speed", requestBody(T::Write, write::Speed, {"8"}), "0103,8"},
        {"write time", writeTime(9, 5, 7), "0104,090507"},
        {"write date 4-digit year", writeDate(2026, 12, 3), "0105,20261203"},
        {"write date 2-digit year", writeDate(26, 1, 2), "0105,260102"},
        {"write image size", requestBody(T::Write, write::ImageSize, {"1"}), "0106,1"},
        {"write log term", writeLogTerm(100), "0109,0100"},
        {"write max data", requestBody(T::Write, write::MaxData, {"3"}), "010B,3"},
        {"write vendor", writeVendorId(7), "010D,007"},
        {"write gpio direction", writeGpio(write::GpioDirection, 1, 1), "010E,1,1"},
        {"write gpio value", writeGpio(write::GpioValue, 0, 1), "010F,0,1"},
        {"write level", requestBody(T::Write, write::MatchingLevel, {"5"}), "0111,5"},
        {"write encryption", requestBody(T::Write, write::Encryption, {"0"}), "0112,0"},
        {"load default", requestBody(T::Exec, exec::LoadDefault), "0200"},
        {"reset", requestBody(T::Exec, exec::ResetSystem), "0201"},
        {"check master", requestBody(T::Exec, exec::CheckMaster), "0202"},
        {"start capture", requestBody(T::Exec, exec::StartCapture), "0203"},
        {"register master", registerUser('0', "1234"), "0204,0,1234"},
        {"delete", requestBody(T::Exec, exec::Delete, {"1234"}), "0205,1234"},
        {"delete all", requestBody(T::Exec, exec::DeleteAll), "0206"},
        {"update", requestBody(T::Exec, exec::Update, {"1234"}), "0207,1234"},
        {"identify", requestBody(T::Exec, exec::Identify), "0208"},
        {"verify", requestBody(T::Exec, exec::Verify, {"1234"}), "0209,1234"},
        {"user info", requestBody(T::Exec, exec::UserInfo), "020A"},
        {"latest log", requestBody(T::Exec, exec::LatestLog), "020B"},
        {"data count", requestBody(T::Exec, exec::DataCount, {"1234"}), "020C,1234"},
        {"template matching cut at 826", templateMatching(std::string(900, 'A')), nullptr},
        {"sleep on", requestBody(T::Exec, exec::SleepOn), "020E"},
        {"identify master", requestBody(T::Exec, exec::IdentifyMaster), "0210"},
        {"verify group", verifyGroup({"1234", "5678"}), "0211,2,1234,5678"},
        {"verify asterisk", requestBody(T::Exec, exec::VerifyAsterisk, {"12**"}), "0212,12**"},
        {"upload user", requestBody(T::Exec, exec::UploadUser, {"1234"}), "0213,1234"},
        {"upload user next", requestBody(T::Exec, exec::UploadUser, {"OK", "1234"}), "0213,OK,1234"},
        {"upload all", requestBody(T::Exec, exec::UploadAllUsers), "0214"},
        {"download", downloadUser("11012341"), "0215,11012341"},
        {"upload log", requestBody(T::Exec, exec::UploadLog), "0216"},
        {"send image", requestBody(T::Exec, exec::SendImage), "0217"},
        {"write logs", requestBody(T::Exec, exec::WriteLogs), "0218"},
        {"identify expand", requestBody(T::Exec, exec::IdentifyExpand), "0219"},
        {"verify expand", requestBody(T::Exec, exec::VerifyExpand, {"1234"}), "021A,1234"},
        {"asterisk expand", requestBody(T::Exec, exec::VerifyAsteriskExpand, {"1***"}), "021B,1***"},
        {"group expand", verifyGroup({"1234"}, true), "021C,1,1234"},
        {"capture upload", requestBody(T::Exec, exec::CaptureUpload), "021D"},
        {"capture upload expand", requestBody(T::Exec, exec::CaptureUploadExpand), "021E"},
        {"upload user compatible", requestBody(T::Exec, exec::UploadUserCompatible, {"1234"}), "021F,1234"},
        {"upload all compatible", requestBody(T::Exec, exec::UploadAllUsersCompatible, {"OK"}), "0220,OK"},
    };
    return c;
}

} // namespace

TEST(Frame, EveryCommandBody)
{
    for (const auto &c : bodyCases()) {
        if (!c.expected) {
            EXPECT_EQ(c.built, "020D," + std::string(826, 'A')) << c.what;
            continue;
        }
        EXPECT_EQ(c.built, c.expected) << c.what;
    }
}

TEST(Frame, ChecksumIsByteSumModulo256InUpperCaseHex)
{
    // Worked by hand: "0204,0,1234" sums to 536 = 0x218.
    EXPECT_EQ(encodeFrame("0204,0,1234"), framed("0204,0,1234", "18"));
    EXPECT_EQ(encodeFrame("0000"), framed("0000", "C0"));
    // 0x41 * 4 = 0x104: the carry is dropped, digits are upper case.
    EXPECT_EQ(encodeFrame("AAAA"), framed("AAAA", "04"));
    EXPECT_EQ(encodeFrame("0213,OK,1234"), framed("0213,OK,1234", "82"));
    for (const auto &c : bodyCases()) {
        std::string f = encodeFrame(c.built);
        ASSERT_EQ(f.size(), c.built.size() + 4) << c.what;
        unsigned sum = 0;
        for (unsigned char ch : c.built)
            sum += ch;
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", sum % 256);
        EXPECT_EQ(f, framed(c.built, digits)) << c.what;
    }
}

TEST(Frame, ParsesRepliesByFixedOffsets)
{
    struct Case {
        std::string message;
        bool accepted;
        int type, code;
        bool ok;
        const char *data, *error;
    } cases[] = {
        {encodeFrame("0208,OK,0,1,1234"), true, 2, 8, true, "0,1,1234", ""},
        {encodeFrame("0204,NG,03"), true, 2, 4, false, "", "03"},
        {encodeFrame("0103,OK"), true, 1, 3, true, "", ""},
        {encodeFrame("0007,OK,V1.2"), true, 0, 7, true, "V1.2", ""},
        // The checksum is not verified.
        {std::string("\xF1") + "0007,OK,V1.2" + "ZZ\xF2", true, 0, 7, true, "V1.2", ""},
        // Bytes before the start byte are dropped with it.
        {"noise" + encodeFrame("0000,OK,0"), true, 0, 0, true, "0", ""},
        {encodeFrame("0208,XX,0"), false, 0, 0, false, "", ""},
        {encodeFrame("0208,ok,0"), false, 0, 0, false, "", ""},
        {std::string("\xF1\xF1") + "0208,OK,0" + "00\xF2", false, 0, 0, false, "", ""},
        {"0208,OK,0\xF2", false, 0, 0, false, "", ""},
        {"\xF1" "02\xF2", false, 0, 0, false, "", ""},
    };
    for (const auto &c : cases) {
        auto r = parseReply(c.message);
        ASSERT_EQ(r.has_value(), c.accepted) << printable(c.message);
        if (!r)
            continue;
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->ok, c.ok);
        EXPECT_EQ(r->data, c.data);
        EXPECT_EQ(r->error, c.error);
    }
}

TEST(Frame, SplitterAssemblesPiecesAndCutsGluedMessages)
{
    std::string a = encodeFrame("0208,OK,C"), b = encodeFrame("0208,OK,0,1,1234");
    std::string both = a + b;
    // One byte at a time: each message handed over once, at its end byte.
    MessageSplitter s;
    std::vector<std::string> got;
    for (char c : both) {
        auto m = s.feed(std::string_view(&c, 1));
        got.insert(got.end(), m.begin(), m.end());
        if (c != '\xF2')
            EXPECT_TRUE(m.empty());
    }
    EXPECT_EQ(got, (std::vector<std::string>{a, b}));
    // All at once, and glued with the start of a third.
    MessageSplitter s2;
    auto m = s2.feed(both + "\xF1" "02");
    EXPECT_EQ(m, (std::vector<std::string>{a, b}));
    EXPECT_EQ(s2.pending(), 3u);
}

TEST(Frame, OverlongInputIsDroppedNeverStoredPastTheBuffer)
{
    std::vector<std::string> traces;
    auto trace = [&](const std::string &t) { traces.push_back(t); };
    // No end byte for longer than the buffer: the bytes up to the next end
    // byte are dropped; the message after it comes through.
    MessageSplitter s(64, 32);
    EXPECT_TRUE(s.feed(std::string(100, 'x'), trace).empty());
    EXPECT_LE(s.pending(), 64u);
    EXPECT_TRUE(s.feed("tail\xF2", trace).empty());
    auto ok = encodeFrame("0000,OK,0");
    EXPECT_EQ(s.feed(ok, trace), std::vector<std::string>{ok});
    // A complete message longer than the window's copy is dropped too.
    std::string big = encodeFrame("0217,OK,0," + std::string(40, 'A'));
    EXPECT_TRUE(s.feed(big, trace).empty());
    EXPECT_EQ(traces.size(), 2u);
    // A full-size image reply fits the real sizes.
    MessageSplitter real;
    std::string image = encodeFrame("0217,OK,0," + std::string(352 * 288 * 2, '7'));
    EXPECT_EQ(real.feed(image).size(), 1u);
}

TEST(Frame, SpeedCodesAndLogNames)
{
    const int bauds[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(baudForSpeedCode(static_cast<char>('0' + i)), bauds[i]);
        EXPECT_EQ(speedCodeForBaud(bauds[i]), static_cast<char>('0' + i));
    }
    EXPECT_FALSE(baudForSpeedCode('A'));
    EXPECT_STREQ(logName(0x11), "Verify Group");
    EXPECT_STREQ(logName(25), "Identify User");
    EXPECT_STREQ(logName(27), "Verify Asterisk ID");
    EXPECT_EQ(logName(0x0A), nullptr);
    EXPECT_EQ(logName(24), nullptr);
    EXPECT_STREQ(typeName(1), "WRITE");
    EXPECT_EQ(typeName(3), nullptr);
}
