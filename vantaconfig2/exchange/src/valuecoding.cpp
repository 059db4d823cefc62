#include "vantaconfig2/valuecoding.h"

#include "paramedit/q2form.h"
#include "suite/text.h"
#include "vantaconfig2/requests.h"

#include <algorithm>
#include <cstdio>

using namespace paramedit::q2;

namespace vantaconfig2 {
namespace {

// Reader codes of channels 1 and 2 by interface ("Proximidade").
constexpr std::array<long, 6> kInterfaceCodes = {2, 7, 9, 10, 14, 15};
// Register direction codes by position: channels 1 and 2, channel 3, keypad.
constexpr std::array<long, 5> kDirections12 = {0, 1, 2, 3, 4};
constexpr std::array<long, 4> kDirections3 = {0, 1, 2, 4};
constexpr std::array<long, 3> kDirectionsKeypad = {0, 1, 4};

// A choice whose position is its value, with the number of choices.
struct Choice {
    int n;
    std::string_view control;
    long items;
};

constexpr std::array<Choice, 21> kChoices = {{
    {37, "cmbDigitos1", 17},       {38, "rgPadraoBarras1", 3}, {41, "rgIdentificacao1", 2},
    {47, "cmbDigitos2", 17},       {48, "rgPadraoBarras2", 3}, {51, "rgIdentificacao2", 2},
    {61, kIdentification3, 2},     {63, kMode3, 2},            {66, kKeypadState, 2},
    {67, kKeypadDigits, 17},       {173, kOverwrite, 2},       {90, kOperationMode, 2},
    {91, kOnlineReturn, 2},        {92, kBarrier, 4},          {166, kInput1, 3},
    {167, kInput2, 3},             {283, "rgEventoRTC", 2},    {284, "rgEventoRede", 2},
    {285, "rgEventoPortas", 2},    {286, "rgEventoId", 2},     {79, kDownloadDays, 10},
}};

struct Flag {
    int n;
    std::string_view control;
};

constexpr std::array<Flag, 10> kFlags = {{
    {39, "chkCalculoDV1"}, {40, "chkDescarteDV1"}, {49, "chkCalculoDV2"}, {50, "chkDescarteDV2"},
    {74, kSummerEnabled},  {78, kDownloadEnabled}, {81, kPresentation},   {84, kGreeting},
    {86, kCardLookup},     {89, kNoBreak},
}};

// Spin boxes written as their number.
constexpr std::array<Flag, 6> kSpins = {{
    {85, kGeneralMessage}, {96, kServerWait}, {75, kSummerStartDay},
    {170, kSummerStartMonth}, {76, kSummerEndDay}, {171, kSummerEndMonth},
}};

// Text fields written as they stand.
constexpr std::array<Flag, 7> kTexts = {{
    {80, kDownloadHour}, {172, kDownloadMinute}, {87, kPassword}, {622, kTotalCards},
    {24, kTotalSchedules}, {25, kTotalMessages}, {26, kTotalBells},
}};

template <typename T, std::size_t N>
const T *byNumber(const std::array<T, N> &table, int n)
{
    for (const auto &e : table)
        if (e.n == n)
            return &e;
    return nullptr;
}

// A choice with nothing chosen goes out as its first position.
long position(const paramedit::Controls &c, std::string_view name)
{
    return std::max(0L, c.number(name, 0));
}

template <std::size_t N>
std::string codeAt(const std::array<long, N> &codes, long index)
{
    return std::to_string(index >= 0 && index < static_cast<long>(N) ? codes[static_cast<std::size_t>(index)]
                                                                      : codes[0]);
}

template <std::size_t N>
std::optional<long> positionOf(const std::array<long, N> &codes, long code)
{
    auto it = std::find(codes.begin(), codes.end(), code);
    if (it == codes.end())
        return std::nullopt;
    return static_cast<long>(it - codes.begin());
}

const char *outputSuffix(int channel)
{
    static const char *suffixes[] = {"1", "2", "3", "T"};
    return suffixes[channel];
}

const std::array<std::string_view, 4> kTimes = {"spnedtTempo1", "spnedtTempo2", kTime3, kKeypadTime};

// The output check box of a relay-time parameter, and its channel.
std::optional<std::pair<std::string, int>> output(int n)
{
    if (n < 118 || n > 165)
        return std::nullopt;
    int channel = (n - 118) / 12;
    int k = (n - 118) % 12;
    return std::make_pair("chkSaida" + std::string(outputSuffix(channel)) + "_" + std::to_string(k / 4 + 1)
                              + std::to_string(k % 4 + 1),
                          channel);
}

bool channel3ShowsSixteen(const paramedit::Controls &c)
{
    long reader = c.number(kReader3);
    return reader >= 2 && reader <= 7;   // a Wiegand type or "Leitor serial"
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string functionLine(const Form &form, int n)
{
    int k = (n - 98) / 2;   // message 0..9
    const std::string &message = form.messages[static_cast<std::size_t>(k)];
    bool send = form.controls.number(std::string(kSendMessage) + std::to_string(k + 1)) != 0;
    if (!send || message.empty())
        return std::string(20, ' ');
    std::string whole = padded(message, 32);
    return (n - 98) % 2 == 0 ? whole.substr(0, 16) : whole.substr(16, 16);
}

std::string trimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

std::optional<std::string> encodeValue(int n, const Form &form)
{
    const paramedit::Controls &c = form.controls;
    if (auto *choice = byNumber(kChoices, n))
        return std::to_string(position(c, choice->control) + (n == 79 ? 1 : 0));
    if (auto *flag = byNumber(kFlags, n))
        return c.number(flag->control) != 0 ? "1" : "0";
    if (auto *spin = byNumber(kSpins, n))
        return std::to_string(c.number(spin->control));
    if (auto *text = byNumber(kTexts, n))
        return c.text(text->control);
    if (auto out = output(n)) {
        if (c.number(out->first) == 0)
            return "0";
        std::string time = std::to_string(c.number(kTimes[static_cast<std::size_t>(out->second)]));
        return time <= std::string("1") ? "2" : time;
    }
    if (n >= 98 && n <= 117)
        return functionLine(form, n);
    switch (n) {
    case 36:
    case 46: {
        int ch = n == 36 ? 1 : 2;
        switch (c.number(channelControl(kReader, ch), -1)) {
        case 1: return "1";
        case 2: return codeAt(kInterfaceCodes, c.number(channelControl(kInterface, ch)));
        case 3: return "13";
        default: return "0";
        }
    }
    case 42: return codeAt(kDirections12, c.number(channelControl(kDirection, 1), -1));
    case 52: return codeAt(kDirections12, c.number(channelControl(kDirection, 2), -1));
    case 62: return codeAt(kDirections3, c.number(kDirection3, -1));
    case 68: return codeAt(kDirectionsKeypad, c.number(kKeypadDirection, -1));
    case 56: {
        long reader = c.number(kReader3);
        // "Biometria" without a vendor has no code of its own: no reader.
        if (reader == kReader3Bio)
            return codeAt(kVendorCodes, c.number(kVendor3));
        return codeAt(kReader3Codes, reader);
    }
    case 57: return std::to_string(position(c, channel3ShowsSixteen(c) ? kDigits3 : kDigits3Bio));
    case 281: return c.number(kInput1) == 2 ? std::to_string(c.number(kButtonTime1)) : "0";
    case 282: return c.number(kInput2) == 2 ? std::to_string(c.number(kButtonTime2)) : "0";
    case 168: return c.number(kTurnstile) == 1 ? "1" : "0";
    case 169: return c.number(kTurnstile) == 1 ? "0" : "1";
    case 82:
    case 83: {
        std::string line = c.text(n == 82 ? kLine1 : kLine2);
        return line.empty() ? std::string(16, ' ') : line;
    }
    case 88: {
        auto number = suite::parseInt(c.text(kMasterCard));
        if (!number || *number < 0)
            return std::nullopt;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016lld", static_cast<long long>(*number));
        return std::string(buf);
    }
    default: break;
    }
    return std::nullopt;
}

void applyChange(Form &form, const FormChange &change)
{
    for (const auto &[name, value] : change.controls.numbers)
        form.controls.set(name, value);
    for (const auto &[name, text] : change.controls.texts)
        form.controls.setText(name, text);
    for (const auto &[row, text] : change.messages)
        if (row >= 0 && static_cast<std::size_t>(row) < form.messages.size())
            form.messages[static_cast<std::size_t>(row)] = text;
}

ReadBack::Result ReadBack::apply(int n, std::string_view value, const Form &form, FormChange &change)
{
    const paramedit::Controls &c = form.controls;
    auto setNumber = [&](std::string_view control, long v) {
        change.controls.set(control, v);
        return Result::Applied;
    };
    // Message lines and other texts need no number.
    if (n >= 98 && n <= 117) {
        int k = (n - 98) / 2;
        auto row = change.messages.find(k);
        std::string current = row != change.messages.end() ? row->second : form.messages[static_cast<std::size_t>(k)];
        // Line 1 starts the row again; line 2 follows the first line as it
        // came (16 characters, or 20 blanks for an empty message).
        std::string joined = (n - 98) % 2 == 0 ? std::string(value) : padded(current.substr(0, 16), 16) + std::string(value);
        change.messages[k] = trimRight(joined);
        return Result::Applied;
    }
    if (auto *text = byNumber(kTexts, n == 23 ? 622 : n)) {
        change.controls.setText(text->control, std::string(value));
        return Result::Applied;
    }
    if (n == 82 || n == 83) {
        change.controls.setText(n == 82 ? kLine1 : kLine2, trimRight(std::string(value)));
        return Result::Applied;
    }

    auto parsed = suite::parseInt(value);
    if (!parsed)
        return Result::NotANumber;
    long v = static_cast<long>(*parsed);

    if (auto *choice = byNumber(kChoices, n)) {
        long index = n == 79 ? v - 1 : v;
        if (index < 0 || index >= choice->items)
            return Result::Unchanged;
        return setNumber(choice->control, index);
    }
    if (auto *flag = byNumber(kFlags, n))
        return setNumber(flag->control, v != 0 ? 1 : 0);
    if (auto *spin = byNumber(kSpins, n))
        return setNumber(spin->control, v);
    if (auto out = output(n)) {
        auto ch = static_cast<std::size_t>(out->second);
        if ((n - 118) % 12 == 0)
            m_largestTime[ch] = 0;
        m_largestTime[ch] = std::max(m_largestTime[ch], v);
        change.controls.set(out->first, v != 0 ? 1 : 0);
        if ((n - 118) % 12 == 11)
            change.controls.set(kTimes[ch], m_largestTime[ch]);
        return Result::Applied;
    }
    switch (n) {
    case 6:
        if (v != 262144)
            return Result::Unchanged;
        return setNumber(kMemory, 1);
    case 36:
    case 46: {
        int ch = n == 36 ? 1 : 2;
        if (v == 0 || v == 1)
            return setNumber(channelControl(kReader, ch), v);
        if (v == 13)
            return setNumber(channelControl(kReader, ch), 3);
        if (auto i = positionOf(kInterfaceCodes, v)) {
            change.controls.set(channelControl(kReader, ch), 2);
            return setNumber(channelControl(kInterface, ch), *i);
        }
        return Result::Unchanged;
    }
    case 42:
    case 52:
        if (auto i = positionOf(kDirections12, v))
            return setNumber(channelControl(kDirection, n == 42 ? 1 : 2), *i);
        return Result::Unchanged;
    case 62:
        if (auto i = positionOf(kDirections3, v))
            return setNumber(kDirection3, *i);
        return Result::Unchanged;
    case 68:
        if (auto i = positionOf(kDirectionsKeypad, v))
            return setNumber(kKeypadDirection, *i);
        return Result::Unchanged;
    case 56:
        switch (v) {
        case 0: return setNumber(kReader3, kReader3None);
        case 3: change.controls.set(kVendor3, 1); return setNumber(kReader3, kReader3Bio);
        case 5: change.controls.set(kVendor3, 2); return setNumber(kReader3, kReader3Bio);
        case 6: change.controls.set(kVendor3, 3); return setNumber(kReader3, kReader3Bio);
        default:
            if (auto i = positionOf(kReader3Codes, v); i && v > 0)
                return setNumber(kReader3, *i);
            return Result::Unchanged;
        }
    case 57: {
        // The reader type may have come earlier in the same exchange.
        paramedit::Controls now = c;
        for (const auto &[name, value] : change.controls.numbers)
            now.set(name, value);
        bool sixteen = channel3ShowsSixteen(now);
        if (v < 0 || v > (sixteen ? 16 : 10))
            return Result::Unchanged;
        return setNumber(sixteen ? kDigits3 : kDigits3Bio, v);
    }
    case 281: return setNumber(kButtonTime1, v);
    case 282: return setNumber(kButtonTime2, v);
    case 168:
        if (v != 0 && v != 1)
            return Result::Unchanged;
        return setNumber(kTurnstile, v);
    case 169: return Result::Unchanged;   // follows 168
    case 88:
        change.controls.setText(kMasterCard, std::to_string(*parsed));
        return Result::Applied;
    default: break;
    }
    return Result::Unchanged;
}

} // namespace vantaconfig2
