// The module's options on a fake clock: the read chains of both lines, the
// set commands and their texts, the defaults, the template mode, and the
// values the dialogs refuse before anything is sent.
#include "corvex/commands.h"
#include "corvex/operations/options.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

struct Host : SessionHost {
    std::vector<Packet> sent;
    std::vector<std::pair<MessageKind, std::string>> messages;
    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view bytes) override
    {
        // Every write here is one whole General packet.
        Packet p;
        auto be = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i)
                v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        p.command = be(1);
        p.param1 = be(5);
        p.param2 = be(9);
        sent.push_back(p);
    }
    bool setRts(bool) override { return true; }
    void message(MessageKind k, const std::string &t) override { messages.emplace_back(k, t); }
    void saveSettings(const Settings &) override {}
    void viewChanged() override {}
    CivilTime localTime() const override { return {2026, 3, 2, 14, 5, 9}; }
};

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

std::string be8(std::uint32_t a, std::uint32_t b)
{
    std::string s;
    for (std::uint32_t v : {a, b})
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(static_cast<char>(v >> shift));
    return s;
}

struct Fixture {
    Host host;
    Session session;

    Fixture(std::uint32_t type, std::uint16_t firmware) : session(Settings{type, 1, 115200, Protocol::General}, host, 0)
    {
        session.connectClicked(0);
        feed(reply(cmd::Connect, 1, 0));
        feed(reply(cmd::GetDeviceInfo, 1, type));
        feed(reply(cmd::GetFirmwareVersion, 1, firmware));
        if (findModel(type)->vexa01())
            feed(reply(cmd::SetTime, 1));
        host.sent.clear();
        host.messages.clear();
    }
    OptionsFamily &options() { return *session.family<OptionsFamily>(); }
    template <class F>
    void act(F &&f)
    {
        session.act<OptionsFamily>(0, [&](OptionsFamily &o, Context &c) { f(o, c); });
    }
    void feed(const Packet &p) { session.received(0, encode(p)); }
    std::uint32_t lastCommand() const { return host.sent.empty() ? 0 : host.sent.back().command; }
    std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().second; }
};

// Answers every Vexa01 read with the value number × 2 until the chain ends;
// returns the option numbers asked for, in order.
std::vector<std::uint32_t> answerVexa01Read(Fixture &f)
{
    std::vector<std::uint32_t> asked;
    while (f.options().busy() && f.lastCommand() == cmd::GetSystemOption && asked.size() < 40) {
        const std::uint32_t n = f.host.sent.back().param1;
        asked.push_back(n);
        f.feed(reply(cmd::GetSystemOption, 1, 0, be8(n, n == 3 ? 4 : n * 2)));
    }
    return asked;
}

} // namespace

TEST(Vexa10Options, ReadChainUnpacksEveryValue)
{
    Fixture f(3, 0x0120);
    f.act([](OptionsFamily &o, Context &c) { o.read(c); });
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> answers = {
        {cmd::GetImageOption, 20u << 16 | 40u << 8 | 21u},
        {cmd::GetSecurityLevel, 5u << 16 | 7u},
        {cmd::GetLatentOption, 1},
        {cmd::GetLogOption, 0},
        {cmd::GetCapturePeriod, 5},
    };
    for (const auto &[command, value] : answers) {
        ASSERT_EQ(f.lastCommand(), command);
        EXPECT_EQ(f.options().loaded(), 0);
        f.feed(reply(command, 1, value));
    }
    EXPECT_EQ(f.host.sent.size(), 5u);
    EXPECT_EQ(f.options().loaded(), 1);
    EXPECT_FALSE(f.options().busy());
    Vexa10Options want;
    want.gain = 20, want.brightness = 40, want.contrast = 21, want.verification = 5, want.identification = 7;
    want.latent = 1, want.log = 0, want.capturePeriod = 5;
    EXPECT_EQ(f.options().vexa10(), want);
    EXPECT_TRUE(f.host.messages.empty());
}

TEST(Vexa10Options, AFailedReadStopsWithItsText)
{
    const std::vector<std::pair<std::uint32_t, const char *>> steps = {
        {cmd::GetImageOption, "To get OPP option failed."},   {cmd::GetSecurityLevel, "To get security level failed."},
        {cmd::GetLatentOption, "To get latent option failed."}, {cmd::GetLogOption, "To get log option failed."},
        {cmd::GetCapturePeriod, "To get capture period failed."},
    };
    for (std::size_t failAt = 0; failAt < steps.size(); ++failAt) {
        Fixture f(2, 0x0120);
        f.act([](OptionsFamily &o, Context &c) { o.read(c); });
        for (std::size_t i = 0; i < failAt; ++i)
            f.feed(reply(steps[i].first, 1, 1));
        f.feed(reply(steps[failAt].first, result::Failed));
        EXPECT_EQ(f.lastMessage(), steps[failAt].second);
        EXPECT_EQ(f.host.sent.size(), failAt + 1);
        EXPECT_EQ(f.options().loaded(), 0);
        EXPECT_FALSE(f.options().busy());
    }
}

TEST(Vexa10Options, SetsWithTheirTextsAndRanges)
{
    Fixture f(0x3030, 0x0120);
    // Gain 9 is fine on this line (1 to 63).
    f.act([](OptionsFamily &o, Context &c) { EXPECT_TRUE(o.setImageOption(c, 9, 100, 0)); });
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0].param2, 9u << 16 | 100u << 8);
    f.feed(reply(cmd::SetImageOption, 1));
    EXPECT_EQ(f.lastMessage(), "To set OPP option succeeded.");

    struct Case {
        std::function<bool(OptionsFamily &, Context &)> set;
        std::uint32_t command;
        const char *text;
    };
    const std::vector<Case> ok = {
        {[](auto &o, auto &c) { return o.setSecurityLevel(c, 9, 1); }, cmd::SetSecurityLevel,
         "To set security level succeeded."},
        {[](auto &o, auto &c) { return o.setLatentOption(c, 0); }, cmd::SetLatentOption, "To set latent option succeeded."},
        {[](auto &o, auto &c) { return o.setLogOption(c, 1); }, cmd::SetLogOption, "To set log option succeeded."},
        {[](auto &o, auto &c) { return o.setCapturePeriod(c, 255); }, cmd::SetCapturePeriod,
         "To set capture period succeeded."},
    };
    for (const Case &c : ok) {
        f.act([&](OptionsFamily &o, Context &ctx) { EXPECT_TRUE(c.set(o, ctx)); });
        EXPECT_EQ(f.lastCommand(), c.command);
        f.feed(reply(c.command, 1));
        EXPECT_EQ(f.lastMessage(), c.text);
    }
    // A failed set shows the result table's text.
    f.act([](OptionsFamily &o, Context &c) { o.setLogOption(c, 0); });
    f.feed(reply(cmd::SetLogOption, result::NotMaster));
    EXPECT_EQ(f.lastMessage(), "Not Master Mode!!!");

    const std::size_t before = f.host.sent.size();
    const std::vector<std::function<bool(OptionsFamily &, Context &)>> refused = {
        [](auto &o, auto &c) { return o.setImageOption(c, 64, 0, 0); },
        [](auto &o, auto &c) { return o.setImageOption(c, 0, 0, 0); },
        [](auto &o, auto &c) { return o.setImageOption(c, 1, 101, 0); },
        [](auto &o, auto &c) { return o.setSecurityLevel(c, 10, 1); },
        [](auto &o, auto &c) { return o.setLatentOption(c, 2); },
        [](auto &o, auto &c) { return o.setCapturePeriod(c, 0); },
    };
    for (const auto &set : refused)
        f.act([&](OptionsFamily &o, Context &c) { EXPECT_FALSE(set(o, c)); });
    EXPECT_EQ(f.host.sent.size(), before);
    EXPECT_EQ(f.host.messages.back().first, MessageKind::Warning);
    EXPECT_EQ(f.lastMessage(), "Please enter an integer between 1 and 255.");
}

TEST(Vexa10Options, DefaultsGoOneByOneThenAreReadBack)
{
    struct Case {
        std::uint32_t type;
        Vexa10Options want;
    };
    const std::vector<Case> cases = {
        {2, {2, 40, 20, 5, 8, 1, 0, 5, 0}},
        {5, {2, 40, 20, 5, 8, 1, 0, 5, 0}},
        {3, {20, 40, 20, 5, 7, 1, 0, 5, 0}},
        {0x3040, {2, 45, 20, 5, 8, 1, 0, 5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Fixture f(c.type, 0x0120);
        f.act([](OptionsFamily &o, Context &ctx) { o.setDefaults(ctx); });
        EXPECT_EQ(f.options().vexa10(), c.want);
        EXPECT_EQ(f.options().loaded(), 1);
        const Vexa10Options &d = c.want;
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> chain = {
            {cmd::SetImageOption, static_cast<std::uint32_t>(d.gain << 16 | d.brightness << 8 | d.contrast)},
            {cmd::SetSecurityLevel, static_cast<std::uint32_t>(d.verification << 16 | d.identification)},
            {cmd::SetLatentOption, 1},
            {cmd::SetLogOption, 0},
            {cmd::SetCapturePeriod, 5},
        };
        for (const auto &[command, param2] : chain) {
            ASSERT_EQ(f.lastCommand(), command);
            EXPECT_EQ(f.host.sent.back().param2, param2);
            f.feed(reply(command, 1));
        }
        EXPECT_TRUE(f.host.messages.empty());
        for (std::uint32_t command : {cmd::GetImageOption, cmd::GetSecurityLevel, cmd::GetLatentOption,
                                      cmd::GetLogOption, cmd::GetCapturePeriod}) {
            ASSERT_EQ(f.lastCommand(), command);
            f.feed(reply(command, 1, 1));
        }
        EXPECT_EQ(f.lastMessage(), "To set default option succeeded.");
        EXPECT_EQ(f.options().loaded(), 2);
        EXPECT_FALSE(f.options().busy());
    }
}

TEST(Vexa01Options, ReadChainInOrderWithTheTemplateModeFromFirmware130)
{
    {
        Fixture f(4, 0x0155);
        f.act([](OptionsFamily &o, Context &c) { o.read(c); });
        const auto asked = answerVexa01Read(f);
        EXPECT_EQ(asked, std::vector<std::uint32_t>(std::begin(OptionsFamily::kReadOrder),
                                                    std::end(OptionsFamily::kReadOrder)));
        EXPECT_EQ(f.options().loaded(), 1);
        EXPECT_EQ(f.options().templateMode(), 4);
        EXPECT_EQ(f.options().systemValues().at(80), 160u);
    }
    {
        Fixture f(0x34, 0x0120);
        f.act([](OptionsFamily &o, Context &c) { o.read(c); });
        const auto asked = answerVexa01Read(f);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), 80u);
        EXPECT_EQ(asked.size(), 20u);
        EXPECT_EQ(f.options().templateMode(), 2);
        EXPECT_EQ(f.options().loaded(), 1);
    }
    {
        // A reply for option 0 goes on with option 1; a reply too short to
        // hold the option and its value ends the read with a message.
        Fixture f(4, 0x0155);
        f.act([](OptionsFamily &o, Context &c) { o.read(c); });
        f.feed(reply(cmd::GetSystemOption, 1, 0, be8(0, 9)));
        EXPECT_EQ(f.host.sent.back().param1, 1u);
        f.feed(reply(cmd::GetSystemOption, 1, 0, std::string(7, '\0')));
        EXPECT_FALSE(f.options().busy());
        EXPECT_EQ(f.lastMessage(), "Invalid Data Size!!!");
    }
}

TEST(Vexa01Options, SetRepliesAndRanges)
{
    Fixture f(4, 0x0155);
    // The "9600" entry is speed code 4, "14400" code 5.
    EXPECT_EQ(OptionsFamily::speedCodeOfIndex(5), 4u);
    EXPECT_EQ(OptionsFamily::speedCodeOfIndex(4), 5u);
    EXPECT_EQ(OptionsFamily::indexOfSpeedCode(5), 4);
    EXPECT_EQ(OptionsFamily::indexOfSpeedCode(0), 0);

    f.act([](OptionsFamily &o, Context &c) {
        EXPECT_TRUE(o.setSystemOption(c, 72, static_cast<int>(OptionsFamily::speedCodeOfIndex(5))));
    });
    EXPECT_EQ(f.host.sent.back().command, cmd::SetSystemOption);
    EXPECT_EQ(f.host.sent.back().param1, 72u);
    EXPECT_EQ(f.host.sent.back().param2, 4u);
    EXPECT_TRUE(f.options().serialChanged());

    struct Case {
        std::uint32_t echo;
        const char *text;
    };
    for (const Case c : {Case{72, "Success... If you used this channel0, you should change baudrate of Corvex, too."},
                         Case{73, "Success... If you used this channel1, you should change baudrate of Corvex, too."},
                         Case{48, "To set option succeeded."}, Case{80, "Succeeded. But, parameter is wrong!"},
                         Case{99, "Succeeded. But, parameter is wrong!"}}) {
        f.feed(reply(cmd::SetSystemOption, 1, 0, be8(c.echo, 0).substr(0, 4)));
        EXPECT_EQ(f.lastMessage(), c.text);
    }
    EXPECT_EQ(f.session.view().status, "Succeeded. But, unknown parameter!!!");

    // Gain 9 is out of this line's range (1 to 8).
    const std::size_t before = f.host.sent.size();
    f.act([](OptionsFamily &o, Context &c) {
        EXPECT_FALSE(o.setSystemOption(c, 33, 9));
        EXPECT_FALSE(o.setSystemOption(c, 23, 9));
        EXPECT_FALSE(o.setSystemOption(c, 3, 4));   // the template mode has its own command
        EXPECT_FALSE(o.setSystemOption(c, 80, 1));  // read only
        EXPECT_FALSE(o.setSystemOption(c, 7, 1));   // no such option
    });
    EXPECT_EQ(f.host.sent.size(), before);
    f.act([](OptionsFamily &o, Context &c) { EXPECT_TRUE(o.setSystemOption(c, 33, 8)); });
    EXPECT_EQ(f.host.sent.size(), before + 1);
}

TEST(Vexa01Options, TemplateModeSaveAndDefaults)
{
    Fixture f(4, 0x0155);
    f.act([](OptionsFamily &o, Context &c) { EXPECT_TRUE(o.setTemplateMode(c, 4)); });
    EXPECT_EQ(f.host.sent.back().command, cmd::SetTemplateMode);
    EXPECT_EQ(f.host.sent.back().param1, 4u);
    f.feed(reply(cmd::SetTemplateMode, 1));
    EXPECT_EQ(f.lastMessage(), "To set & save template mode succeeded.");
    EXPECT_EQ(answerVexa01Read(f), (std::vector<std::uint32_t>{80, 3}));
    EXPECT_EQ(f.options().templateMode(), 4);
    f.act([](OptionsFamily &o, Context &c) { EXPECT_FALSE(o.setTemplateMode(c, 3)); });
    f.feed(reply(cmd::SetTemplateMode, 2));
    EXPECT_EQ(f.lastMessage(), "To set & save template mode failed.");

    f.act([](OptionsFamily &o, Context &c) { o.save(c); });
    EXPECT_EQ(f.lastCommand(), cmd::SaveSystemOptions);
    f.feed(reply(cmd::SaveSystemOptions, 1));
    EXPECT_EQ(f.lastMessage(), "To save Sys-option succeeded.");
    f.feed(reply(cmd::SaveSystemOptions, 2));
    EXPECT_EQ(f.lastMessage(), "To save Sys-option failed.");

    f.act([](OptionsFamily &o, Context &c) { o.setDefaults(c); });
    EXPECT_EQ(f.lastCommand(), cmd::SetDefaultOptions);
    f.feed(reply(cmd::SetDefaultOptions, 2));
    EXPECT_EQ(f.lastMessage(), "To set default option failed.");
    f.act([](OptionsFamily &o, Context &c) { o.setDefaults(c); });
    f.feed(reply(cmd::SetDefaultOptions, 1));
    EXPECT_EQ(f.lastMessage(), "To set default option succeeded.");
    EXPECT_EQ(answerVexa01Read(f).size(), 21u);
}

TEST(Vexa01Options, TheTemplateModeForEnrolment)
{
    int got = 0;
    {
        Fixture f(4, 0x0130);
        f.act([&](OptionsFamily &o, Context &c) { o.readTemplateMode(c, [&](Context &, int mode) { got = mode; }); });
        EXPECT_EQ(f.host.sent.back().command, cmd::GetSystemOption);
        EXPECT_EQ(f.host.sent.back().param1, 3u);
        EXPECT_EQ(got, 0);
        f.feed(reply(cmd::GetSystemOption, 1, 0, be8(3, 4)));
        EXPECT_EQ(got, 4);
        EXPECT_EQ(f.options().loaded(), 0);
    }
    for (auto [type, firmware] : {std::pair<std::uint32_t, std::uint16_t>{4, 0x0129}, {2, 0x0155}}) {
        Fixture f(type, firmware);
        got = 0;
        f.act([&](OptionsFamily &o, Context &c) { o.readTemplateMode(c, [&](Context &, int mode) { got = mode; }); });
        EXPECT_EQ(got, 2);
        EXPECT_TRUE(f.host.sent.empty());
    }
}
