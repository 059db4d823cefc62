#include "paramedit/autonomy.h"

#include <cmath>
#include <cstdio>

namespace paramedit {
namespace {

long long ceilDiv(long long a, long long b)
{
    return a <= 0 ? 0 : (a + b - 1) / b;
}

} // namespace

Autonomy estimateAutonomy(const AutonomyInput &in)
{
    Autonomy out;
    if (in.memoryKb == 512) {
        // Counted in pages of 256 bytes: cards 40 bytes (6 a page), schedules
        // 119 (2), messages 33 (7), bells 4 (64); records 13 bytes (19 a page).
        long long pages = ceilDiv(in.cards, 6) + ceilDiv(in.schedules, 2) + ceilDiv(in.messages, 7)
                          + ceilDiv(in.bells, 64);
        out.records = (2047 - pages) * 19;
    } else {
        long long free = static_cast<long long>(in.memoryKb) * 1024 - 24LL * in.cards - 119LL * in.schedules
                         - 4LL * in.bells - 33LL * in.messages - 256;
        // Rounded towards zero, as the integer division of the figure.
        out.records = free / 13;
    }
    long long perDay = (static_cast<long long>(in.percentPerDay) * in.cards / 100) * in.recordsPerCard;
    if (perDay != 0)
        out.days = static_cast<double>(out.records) / static_cast<double>(perDay);
    return out;
}

std::string formatDays(const std::optional<double> &days, char decimalSeparator)
{
    if (!days || !std::isfinite(*days))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", *days);
    std::string s = buf;
    for (char &c : s)
        if (c == '.')
            c = decimalSeparator;
    return s;
}

} // namespace paramedit
