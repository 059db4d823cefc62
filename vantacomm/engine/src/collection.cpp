#include "vantacomm/collection.h"

#include "vantacomm/commandline.h"
#include "vantacomm/records.h"

#include "suite/text.h"

#include <cstdio>

namespace vantacomm::collection {
namespace {

using records::field;
using records::quote;

bool missing(const std::vector<std::string_view> &f, std::size_t needed, std::string_view record, std::string *error)
{
    if (f.size() >= needed)
        return false;
    *error = "registro incompleto (" + std::to_string(f.size()) + " campos, " + std::to_string(needed)
             + " esperados): " + quote(record);
    return true;
}

// Field n as a number with `width` digits.
bool padded(const std::vector<std::string_view> &f, std::size_t n, int width, std::string &out, std::string *error)
{
    auto v = suite::parseInt(field(f, n));
    if (!v) {
        *error = "campo " + std::to_string(n) + " não é um número: " + quote(field(f, n));
        return false;
    }
    out += records::zeroPad(*v, width);
    return true;
}

bool digits(std::string_view s, std::size_t min, std::size_t max)
{
    return s.size() >= min && s.size() <= max && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string ap(const std::vector<std::string_view> &f, std::string_view record, std::string *error)
{
    if (missing(f, 8, record, error))
        return {};
    std::string out;
    out.reserve(record.size() + 24);
    auto put = [&](std::string_view s) { out.append(s).push_back(' '); };
    put(f[0]);
    put(f[1]);
    put(f[2]);
    if (!padded(f, 4, 2, out, error))
        return {};
    out.push_back(' ');
    put(f[4]);
    put(f[5]);
    if (!padded(f, 7, 2, out, error))
        return {};
    out.push_back(' ');
    if (!padded(f, 8, 16, out, error))
        return {};
    out.push_back(' ');
    return out;
}

std::string si(const std::vector<std::string_view> &f, std::string_view record, const LayoutContext &ctx,
               std::string *error)
{
    if (missing(f, 6, record, error))
        return {};
    auto date = records::parseDate(f[1], ctx.currentYear);
    if (!date) {
        *error = "data inválida: " + quote(f[1]);
        return {};
    }
    auto time = records::parseTime(f[2]);
    if (!time) {
        *error = "hora inválida: " + quote(f[2]);
        return {};
    }
    std::string out = "0,";
    if (!padded(f, 1, 10, out, error))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, ",%04d%02d%02d,%02d.%02d,", date->year, date->month, date->day, time->hour,
                  time->minute);
    out += buf;
    if (!padded(f, 4, 2, out, error))
        return {};
    out += ",0 ";
    out += f[5];
    return out;
}

std::string bp(const std::vector<std::string_view> &f, std::string_view record, const LayoutContext &ctx,
               std::string *error)
{
    if (missing(f, 3, record, error))
        return {};
    auto collector = suite::parseInt(ctx.collectorNumber);
    if (!collector) {
        *error = "número do coletor não é um número: " + quote(ctx.collectorNumber);
        return {};
    }
    // The text parts of "dd/mm/yy" and "hh:mm", as they stand.
    auto parts = [](std::string_view s, char sep) {
        std::vector<std::string_view> p;
        std::size_t start = 0;
        for (;;) {
            std::size_t at = s.find(sep, start);
            p.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
            if (at == std::string_view::npos)
                return p;
            start = at + 1;
        }
    };
    auto d = parts(suite::trim(f[1]), '/');
    auto t = parts(suite::trim(f[2]), ':');
    if (d.size() != 3 || !digits(d[0], 2, 2) || !digits(d[1], 2, 2) || !(digits(d[2], 2, 2) || digits(d[2], 4, 4))) {
        *error = "data inválida: " + quote(f[1]);
        return {};
    }
    if (t.size() < 2 || t.size() > 3 || !digits(t[0], 2, 2) || !digits(t[1], 2, 2)) {
        *error = "hora inválida: " + quote(f[2]);
        return {};
    }
    std::string out = "000" + records::zeroPad(*collector, 2);
    out.append(t[0]).append(t[1]).append(d[0]).append(d[1]).append(d[2]);
    out += "0000";
    if (!padded(f, 1, 8, out, error))
        return {};
    out += "00" + records::zeroPad(ctx.companyCode, 2);
    return out;
}

} // namespace

Layout layoutOf(const CommandLine &cmd)
{
    if (cmd.hasSwitch("/os"))
        return Layout::Os;
    if (cmd.hasSwitch("/si"))
        return Layout::Si;
    if (cmd.hasSwitch("/ap"))
        return Layout::Ap;
    if (cmd.hasSwitch("/bp"))
        return Layout::Bp;
    return Layout::Native;
}

std::string convert(std::string_view record, Layout layout, const LayoutContext &context, std::string *error)
{
    switch (layout) {
    case Layout::Native:
        return std::string(record);
    case Layout::Os: {
        std::string out(record.substr(0, 8));
        out += ';';
        if (record.size() > 8)
            out += record.substr(8);
        return out;
    }
    case Layout::Ap:
        return ap(records::fields(record), record, error);
    case Layout::Si:
        return si(records::fields(record), record, context, error);
    case Layout::Bp:
        return bp(records::fields(record), record, context, error);
    }
    return {};
}

Converted convertAll(const std::vector<std::string> &records, Layout layout, const LayoutContext &context)
{
    Converted out;
    out.lines.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string why;
        std::string line = convert(records[i], layout, context, &why);
        if (!why.empty()) {
            out.error = "Registro coletado " + std::to_string(i + 1) + ": " + why;
            out.lines.clear();
            return out;
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}

std::string fileContents(const std::vector<std::string> &lines, const std::string *earlier)
{
    std::string out = suite::joinLinesCrlf(lines);
    if (earlier)
        out += *earlier;
    return out;
}

} // namespace vantacomm::collection
