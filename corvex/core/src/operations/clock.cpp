#include "corvex/operations/clock.h"

#include "corvex/results.h"

#include <cctype>
#include <cstdio>

namespace corvex {

namespace {

int bcd(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >> 4) * 10 + (b & 15);
}

// The number a field holds (leading digits, as the dialog's number boxes
// read them), or -1 when it has none.
int number(const std::string &s)
{
    int v = -1;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        v = (v < 0 ? 0 : v) * 10 + (c - '0');
        if (v > 100000)
            break;
    }
    return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

std::string formatTime(const CivilTime &t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

TypedTimeCheck checkTypedTime(const TypedTime &f)
{
    if (f.year.size() != 4 || number(f.year) < 0)
        return {std::nullopt, "Input Year!!! (Range: 2000 ~ 2100)"};
    if (number(f.month) < 0)
        return {std::nullopt, "Input Month!!! (Range: 1 ~ 12)"};
    if (number(f.day) < 0)
        return {std::nullopt, "Input Day!!! (Range: 1 ~ 31)"};
    if (number(f.hour) < 0)
        return {std::nullopt, "Input Hour!!! (Range: 0 ~ 23)"};
    if (number(f.minute) < 0)
        return {std::nullopt, "Input Minute!!! (Range: 0 ~ 59)"};
    if (number(f.second) < 0)
        return {std::nullopt, "Input Second!!! (Range: 0 ~ 59)"};
    const CivilTime t{number(f.year), number(f.month), number(f.day), number(f.hour), number(f.minute),
                      number(f.second)};
    if (t.year < 2000 || t.year > 2100)
        return {std::nullopt, "Wrong Year!!! (Range: 2000 ~ 2100)"};
    if (t.month < 1 || t.month > 12)
        return {std::nullopt, "Wrong Month!!! (Range: 1 ~ 12)"};
    int days = 31;
    if (t.month == 4 || t.month == 6 || t.month == 9 || t.month == 11)
        days = 30;
    else if (t.month == 2)
        days = leap(t.year) ? 29 : 28;
    if (t.day < 1 || t.day > days)
        return {std::nullopt, "Wrong Day!!! (Range: 1 ~ " + std::to_string(days) + ")"};
    if (t.hour > 23)
        return {std::nullopt, "Wrong Hour!!! (Range: 0 ~ 23)"};
    if (t.minute > 59)
        return {std::nullopt, "Wrong Minute!!! (Range: 0 ~ 59)"};
    if (t.second > 59)
        return {std::nullopt, "Wrong Second!!! (Range: 0 ~ 59)"};
    return {t, {}};
}

bool ClockFamily::serves(std::uint32_t command) const
{
    return command == cmd::GetTime || command == cmd::IoControl;
}

void ClockFamily::getTime(Context &ctx) { ctx.send(build::getTime()); }

void ClockFamily::setTime(Context &ctx, const CivilTime &t) { ctx.send(build::setTime(t)); }

void ClockFamily::io(Context &ctx, std::uint32_t what, bool on) { ctx.send(build::ioControl(what, on)); }

void ClockFamily::reply(Context &ctx, const Packet &p)
{
    if (p.command != cmd::GetTime)
        return;   // I/O replies are not evaluated
    if (p.result() != result::Success) {
        ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    }
    if (p.data.size() < 7) {
        ctx.message(MessageKind::Failure, resultText(result::InvalidDataSize));
        return;
    }
    const std::string &d = p.data;
    m_moduleTime = formatTime({bcd(d[0]) * 100 + bcd(d[1]), bcd(d[2]), bcd(d[3]), bcd(d[4]), bcd(d[5]), bcd(d[6])});
    ++m_reads;
}

} // namespace corvex
