#include "paramedit/q1line.h"

#include "paramedit/ipaddress.h"
#include "paramedit/linefields.h"
#include "paramedit/q1form.h"

#include <algorithm>
#include <array>
#include <vector>

namespace paramedit::q1 {
namespace {

using Fields = std::vector<std::string>;

std::string num(long v)
{
    return std::to_string(v);
}

std::string flag(const Controls &c, std::string_view name)
{
    return c.number(name) != 0 ? "1" : "0";
}

template <std::size_t N>
long codeAt(const std::array<long, N> &codes, long index)
{
    return index >= 0 && index < static_cast<long>(N) ? codes[index] : codes[0];
}

long rateOf(long index)
{
    return codeAt(kRates, index);
}

void zeros(Fields &f, int n)
{
    for (int i = 0; i < n; ++i)
        f.push_back("0");
}

// Nine fields of channel 1 or 2.
void channel12(Fields &f, const Controls &c, Family family, int ch)
{
    switch (family) {
    case Family::Barras: {
        f.push_back(c.number(control(kState, 'B', ch)) == 1 ? "1" : "0");
        f.push_back(num(c.number(control(kDigits, 'B', ch))));
        f.push_back(num(c.number(control(kBarcode, 'B', ch))));
        f.push_back(flag(c, control(kCheckCalc, 'B', ch)));
        f.push_back(flag(c, control(kCheckDiscard, 'B', ch)));
        f.push_back("0");
        f.push_back(num(c.number(control(kIdentification, 'B', ch))));
        f.push_back("0");
        f.push_back(num(codeAt(kBarrasDirectionCodes, c.number(control(kDirection, 'B', ch)))));
        return;
    }
    case Family::Prox:
        f.push_back(c.number(control(kState, 'P', ch)) == 1 ? "2" : "0");
        f.push_back(num(c.number(control(kDigits, 'P', ch))));
        zeros(f, 6);
        f.push_back(num(c.number(control(kDirection, 'P', ch))));
        return;
    case Family::Bio:
        zeros(f, 9);
        return;
    case Family::Lumo: {
        long reader = c.number(control(kReader, 'L', ch));
        if (reader == 1) {
            f.push_back("1");
            f.push_back(num(c.number(control(kDigits, 'L', ch))));
            f.push_back(num(c.number(control(kBarcode, 'L', ch))));
            f.push_back(flag(c, control(kCheckCalc, 'L', ch)));
            f.push_back(flag(c, control(kCheckDiscard, 'L', ch)));
            f.push_back("0");
        } else if (reader == 2) {
            f.push_back(c.number(control(kInterface, 'L', ch)) == 1 ? "7" : "2");
            f.push_back(num(c.number(control(kDigits, 'L', ch))));
            zeros(f, 4);
        } else {
            zeros(f, 9);
            return;
        }
        f.push_back(num(c.number(control(kIdentification, 'L', ch))));
        f.push_back("0");
        f.push_back(num(std::max(0L, c.number(control(kDirection, 'L', ch)))));
        return;
    }
    }
}

// Nine fields of channel 3.
void channel3(Fields &f, const Controls &c, Family family)
{
    switch (family) {
    case Family::Barras:
    case Family::Prox: {
        char l = family == Family::Barras ? 'B' : 'P';
        bool on = c.number(control(kState, l, 3)) == 1;
        f.push_back(on ? (family == Family::Barras ? "1" : "2") : "0");
        f.push_back(num(c.number(control(kDigits, l, 3))));
        zeros(f, 5);
        f.push_back("9600");
        f.push_back(num(c.number(control(kDirection, l, 3))));
        return;
    }
    case Family::Bio:
        f.push_back(c.number(control(kState, 'I', 3)) == 1 ? "3" : "0");
        f.push_back(num(c.number(control(kDigits, 'I', 3))));
        f.push_back(num(c.number(control(kMode, 'I', 3))));
        zeros(f, 4);
        f.push_back(num(rateOf(c.number(control(kRate, 'I', 3)))));
        f.push_back(num(c.number(control(kDirection, 'I', 3))));
        return;
    case Family::Lumo: {
        long reader = c.number(control(kReader, 'L', 3));
        f.push_back(num(codeAt(kLumoReader3Codes, reader)));
        long digits = 0;
        if (reader == kLumoHalvard)
            digits = 4;
        else if (reader == kLumoProxWiegand)
            digits = c.number(control(kDigits, 'L', 3));
        else if (reader != 0)
            digits = c.number(control(kDigits, 'L', 3, "Bio"));
        f.push_back(num(digits));
        f.push_back(num(c.number(control(kMode, 'L', 3))));
        zeros(f, 4);
        f.push_back(num(rateOf(c.number(control(kRate, 'L', 3)))));
        f.push_back(num(codeAt(kLumoDirection3Codes, c.number(control(kDirection, 'L', 3)))));
        return;
    }
    }
}

std::string messageLine(const Controls &c, std::string_view name)
{
    std::string t = c.text(name);
    return t.empty() ? std::string(16, ' ') : t;
}

} // namespace

Built buildLine(const Controls &c)
{
    Built out;
    Fields f;
    long model = std::clamp(c.number(kModel), 0L, static_cast<long>(kModelCount - 1));
    Family fam = family(model);
    f.push_back(num(c.number(kCollector)));
    f.push_back(num(c.number(kPc)));
    f.push_back(num(model + 1));
    if (isEthernet(model)) {
        auto ip = [&](std::string_view control, std::string_view caption) {
            return addressField(c.text(control), caption, out.error);
        };
        f.push_back(ip(kCollectorIp, "Endereço IP do Coletor:"));
        f.push_back(num(c.number(kCollectorPort)));
        f.push_back(ip(kGateway, "Endereço IP do Gateway:"));
        f.push_back(ip(kMask, "Máscara de sub-rede:"));
        f.push_back(ip(kPcIp, "Endereço IP do Computador:"));
        f.push_back(num(c.number(kPcPort)));
    } else {
        f.push_back(num(c.number(kSerialPort) + 1));
        f.push_back(num(rateOf(c.number(kBaud))));
        zeros(f, 4);
    }
    channel12(f, c, fam, 1);
    channel12(f, c, fam, 2);
    channel3(f, c, fam);
    f.push_back(flag(c, kHoursEnabled));
    f.push_back(c.text(kHoursStart));
    f.push_back(c.text(kHoursEnd));
    f.push_back(flag(c, kSummerEnabled));
    f.push_back(c.text(kSummerStart));
    f.push_back(c.text(kSummerEnd));
    f.push_back(flag(c, kDownloadEnabled));
    f.push_back(num(c.number(kDownloadDays) + 1));
    f.push_back(c.text(kDownloadTime));
    f.push_back("0");
    f.push_back(flag(c, kPresentation));
    f.push_back(messageLine(c, kLine1));
    f.push_back(messageLine(c, kLine2));
    f.push_back(flag(c, kGreeting));
    f.push_back(c.text(kPassword));
    std::string master = c.text(kMasterCard);
    f.push_back(master.empty() ? std::string(kDefaultMasterCard) : master);
    f.push_back(flag(c, kNoBreak));
    static const long kBytes[] = {131072, 262144, 524288};
    long memory = c.number(kMemory);
    f.push_back(num(kBytes[memory >= 0 && memory < 3 ? memory : 0]));
    f.push_back(c.text(kTotalCards));
    f.push_back(c.text(kTotalSchedules));
    f.push_back(c.text(kTotalMessages));
    f.push_back(c.text(kTotalBells));
    f.push_back(num(c.number(kGeneralMessage)));
    f.push_back(flag(c, kCardLookup));
    f.push_back(num(c.number(kKeypadState)));
    f.push_back(num(c.number(kKeypadDigits)));
    f.push_back(num(c.number(kKeypadDirection)));
    f.push_back(num(c.number(kRelayTime)));
    f.push_back(num(c.number(kOperationMode)));

    for (const auto &v : f)
        out.line += v + ";";
    if (!out.ok())
        out.line.clear();
    return out;
}

namespace {

// Reads a line into a copy of the controls; the caller keeps the copy only
// when no field failed.
class Reader {
public:
    Reader(std::string_view line, Controls &c, int year)
        : f(line), c(c), year(year)
    {
    }

    LineFields f;
    Controls &c;
    int year;

    // An index field n into a list of `size` choices; outside it the choice
    // stays.
    void index(std::size_t n, std::string_view name, long size)
    {
        auto v = f.integer(n);
        if (v && *v >= 0 && *v < size)
            c.set(name, static_cast<long>(*v));
    }
    void check(std::size_t n, std::string_view name)
    {
        if (auto v = f.integer(n))
            c.set(name, *v != 0 ? 1 : 0);
    }
    void clamped(std::size_t n, std::string_view name, long lo, long hi)
    {
        if (auto v = f.integer(n))
            c.set(name, static_cast<long>(std::clamp<std::int64_t>(*v, lo, hi)));
    }
    template <std::size_t N>
    void coded(std::size_t n, std::string_view name, const std::array<long, N> &codes)
    {
        auto v = f.integer(n);
        if (!v)
            return;
        auto it = std::find(codes.begin(), codes.end(), *v);
        if (it != codes.end())
            c.set(name, static_cast<long>(it - codes.begin()));
    }
    void rate(std::size_t n, std::string_view name)
    {
        auto v = f.integer(n);
        if (!v)
            return;
        auto it = std::find(kRates.begin(), kRates.end(), *v);
        c.set(name, it != kRates.end() ? static_cast<long>(it - kRates.begin()) : 2);
    }
    void state(std::size_t n, std::string_view name, long enabledCode)
    {
        if (auto v = f.integer(n))
            c.set(name, *v == enabledCode ? 1 : 0);
    }
    void integerText(std::size_t n, std::string_view name)
    {
        if (f.integer(n))
            c.setText(name, std::string(f.text(n)));
    }

    void channel12(Family fam, int ch)
    {
        std::size_t b = ch == 1 ? 10 : 19;
        switch (fam) {
        case Family::Barras:
            state(b, control(kState, 'B', ch), 1);
            index(b + 1, control(kDigits, 'B', ch), 17);
            index(b + 2, control(kBarcode, 'B', ch), 3);
            check(b + 3, control(kCheckCalc, 'B', ch));
            check(b + 4, control(kCheckDiscard, 'B', ch));
            index(b + 6, control(kIdentification, 'B', ch), 2);
            coded(b + 8, control(kDirection, 'B', ch), kBarrasDirectionCodes);
            return;
        case Family::Prox:
            state(b, control(kState, 'P', ch), 2);
            index(b + 1, control(kDigits, 'P', ch), 17);
            index(b + 8, control(kDirection, 'P', ch), 3);
            return;
        case Family::Bio:
            return;
        case Family::Lumo: {
            auto reader = f.integer(b);
            if (!reader)
                return;
            if (*reader == 0) {
                c.set(control(kReader, 'L', ch), 0);
                return;
            }
            if (*reader == 1) {
                c.set(control(kReader, 'L', ch), 1);
                index(b + 2, control(kBarcode, 'L', ch), 3);
                check(b + 3, control(kCheckCalc, 'L', ch));
                check(b + 4, control(kCheckDiscard, 'L', ch));
            } else if (*reader == 2 || *reader == 7) {
                c.set(control(kReader, 'L', ch), 2);
                c.set(control(kInterface, 'L', ch), *reader == 7 ? 1 : 0);
            } else {
                return;
            }
            index(b + 1, control(kDigits, 'L', ch), 17);
            index(b + 6, control(kIdentification, 'L', ch), 2);
            index(b + 8, control(kDirection, 'L', ch), 5);
            return;
        }
        }
    }

    void channel3(Family fam)
    {
        switch (fam) {
        case Family::Barras:
        case Family::Prox: {
            char l = fam == Family::Barras ? 'B' : 'P';
            state(28, control(kState, l, 3), fam == Family::Barras ? 1 : 2);
            index(29, control(kDigits, l, 3), 17);
            index(36, control(kDirection, l, 3), 3);
            return;
        }
        case Family::Bio:
            state(28, control(kState, 'I', 3), 3);
            index(29, control(kDigits, 'I', 3), 11);
            index(30, control(kMode, 'I', 3), 2);
            rate(35, control(kRate, 'I', 3));
            index(36, control(kDirection, 'I', 3), 3);
            return;
        case Family::Lumo: {
            coded(28, control(kReader, 'L', 3), kLumoReader3Codes);
            long reader = c.number(control(kReader, 'L', 3));
            if (reader == kLumoProxWiegand)
                index(29, control(kDigits, 'L', 3), 17);
            else
                index(29, control(kDigits, 'L', 3, "Bio"), 11);
            index(30, control(kMode, 'L', 3), 2);
            rate(35, control(kRate, 'L', 3));
            coded(36, control(kDirection, 'L', 3), kLumoDirection3Codes);
            return;
        }
        }
    }
};

} // namespace

std::string applyLine(std::string_view line, Controls &c, int currentYear)
{
    Controls next = c;
    Reader r(line, next, currentYear);
    auto collector = r.f.integer(1);
    auto pc = r.f.integer(2);
    auto code = r.f.integer(3);
    if (r.f.failed())
        return r.f.error();
    next.set(kCollector, *collector >= 1 && *collector <= 99 ? *collector : 1);
    next.set(kPc, *pc >= 1 && *pc <= 99 ? *pc : 99);
    long model = *code - 1 >= 0 && *code - 1 < kModelCount ? static_cast<long>(*code - 1) : 0;
    next.set(kModel, model);
    Family fam = family(model);

    if (isEthernet(model)) {
        next.setText(kCollectorIp, std::string(r.f.text(4)));
        next.setText(kGateway, std::string(r.f.text(6)));
        next.setText(kMask, std::string(r.f.text(7)));
        next.setText(kPcIp, std::string(r.f.text(8)));
        r.clamped(5, kCollectorPort, 1024, 65535);
        r.clamped(9, kPcPort, 1024, 65535);
    } else {
        if (auto port = r.f.integer(4)) {
            if (*port < 1)
                next.set(kSerialPort, 0);
            else if (*port <= 12)
                next.set(kSerialPort, static_cast<long>(*port - 1));
        }
        r.rate(5, kBaud);
    }
    r.channel12(fam, 1);
    r.channel12(fam, 2);
    r.channel3(fam);

    r.check(37, kHoursEnabled);
    if (auto t = r.f.time(38))
        next.setText(kHoursStart, *t);
    if (auto t = r.f.time(39))
        next.setText(kHoursEnd, *t);
    r.check(40, kSummerEnabled);
    if (auto d = r.f.dayMonth(41, currentYear))
        next.setText(kSummerStart, *d);
    if (auto d = r.f.dayMonth(42, currentYear))
        next.setText(kSummerEnd, *d);
    r.check(43, kDownloadEnabled);
    if (auto day = r.f.integer(44); day && *day >= 1 && *day <= 10)
        next.set(kDownloadDays, static_cast<long>(*day - 1));
    if (auto t = r.f.time(45))
        next.setText(kDownloadTime, *t);
    r.check(47, kPresentation);
    next.setText(kLine1, std::string(r.f.text(48)));
    next.setText(kLine2, std::string(r.f.text(49)));
    r.check(50, kGreeting);
    next.setText(kPassword, std::string(r.f.text(51)));
    std::string master(r.f.text(52));
    next.setText(kMasterCard, master.empty() ? std::string(kDefaultMasterCard) : master);
    r.check(53, kNoBreak);
    if (auto bytes = r.f.integer(54))
        next.set(kMemory, *bytes == 262144 ? 1 : (*bytes >= 524288 && *bytes <= 525311 ? 2 : 0));
    r.integerText(55, kTotalCards);
    r.integerText(56, kTotalSchedules);
    r.integerText(57, kTotalMessages);
    r.integerText(58, kTotalBells);
    r.clamped(59, kGeneralMessage, 0, 255);
    r.check(60, kCardLookup);
    r.index(61, kKeypadState, 2);
    r.index(62, kKeypadDigits, 17);
    r.index(63, kKeypadDirection, fam == Family::Lumo ? 4 : 3);
    r.clamped(64, kRelayTime, 1, 60);
    r.index(65, kOperationMode, 2);

    if (r.f.failed())
        return r.f.error();
    c = std::move(next);
    return {};
}

} // namespace paramedit::q1
