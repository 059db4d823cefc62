/*
 * Turns the lines of imported table files into records ready to send: card files, native or in two
 * foreign layouts converted first, schedule tables, bell tables, and plain records passed through.
 * The converters returning Converted skip blank lines, reject a line holding a CR or longer than
 * kMaxRecord, and stop at the first bad line with a Portuguese message carrying its line number in
 * error. cardFromSi and cardFromRonda turn one foreign line into a 23-field card, which
 * prepareCards then sorts by card number and renumbers from 1.
 */
#include "vantacomm/tablefiles.h"

#include "vantacomm/records.h"

#include "suite/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vantacomm::tables {
namespace {

using records::field;
using records::quote;

// Fields read from each card record after any leading record number; both foreign converters emit
// exactly this many, each closed by a ';'.
constexpr std::size_t kCardFields = 23;

bool blank(std::string_view line)
{
    return suite::trim(line).empty();
}

std::string lineError(std::size_t lineNumber, const std::string &what)
{
    // Callers pass i + 1, so line numbers count from 1.
    return "Linha " + std::to_string(lineNumber) + " do arquivo: " + what;
}

// A line that cannot travel as one request: a CR inside, or too long.
bool unsendable(std::string_view line, std::size_t number, std::string *error)
{
    if (line.find('\r') != std::string_view::npos) {
        *error = lineError(number, "contém um caractere CR");
        return true;
    }
    if (line.size() > kMaxRecord) {
        *error = lineError(number, "longa demais (" + std::to_string(line.size()) + " caracteres)");
        return true;
    }
    return false;
}

// A card number: decimal digits (blanks around allowed), not negative.
std::optional<std::int64_t> cardNumber(std::string_view text)
{
    auto n = suite::parseInt(text);
    if (!n || *n < 0)
        return std::nullopt;
    return n;
}

std::string tail(std::string_view today)
{
    // The last ten fields of a converted foreign card, today's date third; with today "03/02/26"
    // this gives "1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;".
    return "1/1/5;0;" + std::string(today) + ";99;0;0;1/1;0;1/1;0;";
}

} // namespace

std::string cardFromSi(std::string_view line, std::string_view today, std::string *error)
{
    // Needs a card number and a second number; a third field equal to "1" after trimming sets card
    // field 3, and later fields are ignored.
    auto f = records::fields(line);
    if (f.size() < 2) {
        *error = "registro incompleto: " + quote(line);
        return {};
    }
    auto card = cardNumber(f[0]);
    if (!card) {
        *error = "número de cartão inválido: " + quote(f[0]);
        return {};
    }
    auto n = suite::parseInt(f[1]);
    if (!n) {
        *error = "número inválido no campo 2: " + quote(f[1]);
        return {};
    }
    std::string_view keypad = f.size() >= 3 ? suite::trim(f[2]) : std::string_view();
    // Card number zero-padded to 16, "0", the keypad flag, nine zeros, the second number, then the
    // tail: 23 fields. A success is never empty, which is why prepareCards treats an empty result
    // as failure.
    std::string out = records::zeroPad(*card, 16) + ";0;" + (keypad == "1" ? "1" : "0") + ";";
    out += "0;0;0;0;0;0;0;0;0;";
    // The value 63 is written as 0; any other value goes through as parsed.
    out += (*n == 63 ? std::string("0") : std::to_string(*n)) + ";";
    out += tail(today);
    return out;
}

std::string cardFromRonda(std::string_view line, std::string_view today, std::string *error)
{
    // Fixed 0-based columns: 0 to 10 the card number, 11 to 14 a four-digit number, 16 onward a
    // flag that sets card field 3 only when it trims to "S"; column 15 is not read.
    if (line.size() < 15) {
        *error = "registro incompleto (" + std::to_string(line.size()) + " caracteres, 15 esperados): " + quote(line);
        return {};
    }
    auto card = cardNumber(line.substr(0, 11));
    if (!card) {
        *error = "número de cartão inválido: " + quote(line.substr(0, 11));
        return {};
    }
    std::string_view number = line.substr(11, 4);
    if (number.find_first_not_of("0123456789") != std::string_view::npos) {
        *error = "número inválido nas colunas 12 a 15: " + quote(number);
        return {};
    }
    std::string_view flag = line.size() > 16 ? suite::trim(line.substr(16)) : std::string_view();
    std::string out = records::zeroPad(*card, 16) + ";0;";
    out += flag == "S" ? "1;0;0;0;0;0;0;0;0;0;" : "0;0;0;0;0;0;0;0;0;0;";
    // Copied verbatim, so "0063" stays "0063"; unlike cardFromSi, 63 is not mapped to 0.
    out += std::string(number) + ";";
    out += tail(today);
    return out;
}

// Builds a second file from the raw fixed-column lines with no checks: a blank, columns 1 to 10,
// "0000" when columns 11 to 14 are "0000" and "0001" otherwise (lines under 15 characters
// included), then everything from column 15. E.g. "000000012340000 S" becomes " 0000001234" "0000"
// " S".
std::vector<std::string> rondaSideFile(const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto &l : lines) {
        if (blank(l))
            continue;
        std::string_view s = l;
        std::string side = " ";
        side += s.substr(std::min<std::size_t>(1, s.size()), 10);
        side += s.size() >= 15 && s.substr(11, 4) == "0000" ? "0000" : "0001";
        if (s.size() > 15)
            side += s.substr(15);
        out.push_back(std::move(side));
    }
    return out;
}

Converted prepareCards(const std::vector<std::string> &lines, const CardOptions &options, std::string_view today)
{
    Converted out;
    // The records as views: into the file's lines, or into the converted
    // foreign lines kept here.
    std::vector<std::string> converted;
    // source and lineOf stay in step, one entry per non-blank line, so lineOf[i] is the file line
    // of source[i].
    std::vector<std::string_view> source;
    std::vector<std::size_t> lineOf;   // for the error texts
    source.reserve(lines.size());
    lineOf.reserve(lines.size());
    if (options.si || options.ronda)
        converted.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (blank(l))
            continue;
        if (unsendable(l, i + 1, &out.error))
            return out;
        if (options.si || options.ronda) {
            std::string why;
            std::string rec = options.si ? cardFromSi(l, today, &why) : cardFromRonda(l, today, &why);
            if (rec.empty()) {
                out.error = lineError(i + 1, why);
                return out;
            }
            converted.push_back(std::move(rec));
        }
        lineOf.push_back(i + 1);
    }
    // Views are taken only after converted stops growing, since a reallocation can move short
    // strings' buffers and leave earlier views dangling; c walks converted in first-pass order.
    for (std::size_t i = 0, c = 0; i < lines.size(); ++i)
        if (!blank(lines[i]))
            source.push_back(options.si || options.ronda ? std::string_view(converted[c++]) : std::string_view(lines[i]));
    if (source.empty())
        return out;

    // A file received from a collector carries its record numbers in front.
    bool numbered = std::count(source[0].begin(), source[0].end(), ';') == 24;

    // Fields 1 to 23 of every card, side by side in one array.
    const std::size_t n = source.size();
    std::vector<std::string_view> fields(n * kCardFields);
    // Each key pairs the card number with the record index, so std::sort orders equal card numbers
    // by file position.
    std::vector<std::pair<std::int64_t, std::uint32_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view rec = source[i];
        // Whether a leading number is dropped is decided by the first record alone: 24 semicolons
        // there strips everything up to the first ';' from every record.
        if (numbered) {
            std::size_t semi = rec.find(';');
            rec.remove_prefix(semi == std::string_view::npos ? rec.size() : semi + 1);
        }
        std::string_view *f = &fields[i * kCardFields];
        std::size_t count = 0;
        // Splits at ';' into at most 23 views; text past the 23rd field is ignored, and a trailing
        // ';' leaves an empty remainder that ends the loop.
        while (!rec.empty() && count < kCardFields) {
            std::size_t semi = rec.find(';');
            f[count++] = rec.substr(0, semi);
            rec.remove_prefix(semi == std::string_view::npos ? rec.size() : semi + 1);
        }
        if (count < kCardFields) {
            out.error = lineError(lineOf[i], "registro de cartão incompleto (" + std::to_string(count)
                                                 + " campos, 23 esperados): " + quote(source[i]));
            return out;
        }
        auto number = cardNumber(f[0]);
        if (!number) {
            out.error = lineError(lineOf[i], "número de cartão inválido: " + quote(f[0]));
            return out;
        }
        order[i] = {*number, static_cast<std::uint32_t>(i)};
    }
    // Ties broken by the position in the file: the order of a stable sort.
    std::sort(order.begin(), order.end());

    out.lines.reserve(n);
    std::size_t position = 0;
    // Output: a new number from 1 in sorted order, fields 1 to 3, nine zeros for fields 4 to 12,
    // field 13, fields 14 to 17 only under bh (fixed dates otherwise), fields 18 to 22, and a
    // final flag that stays "0" only under bh: 24 fields.
    for (const auto &[number, index] : order) {
        const std::string_view *f = &fields[static_cast<std::size_t>(index) * kCardFields];
        std::string r = std::to_string(++position);
        r.reserve(r.size() + source[index].size() + 40);
        r += ';';
        for (std::size_t k = 0; k < 3; ++k)
            r.append(f[k]).push_back(';');
        r += "0;0;0;0;0;0;0;0;0;";
        r.append(f[12]).push_back(';');
        if (options.bh) {
            for (std::size_t k = 13; k < 17; ++k)
                r.append(f[k]).push_back(';');
        } else {
            r += "1/1/5;0;1/1/5;0;";
        }
        for (std::size_t k = 17; k < 22; ++k)
            r.append(f[k]).push_back(';');
        r += options.bh && f[22] == "0" ? "0;" : "1;";
        out.lines.push_back(std::move(r));
    }
    return out;
}

Converted schedulesFromSi(const std::vector<std::string> &lines)
{
    Converted out;
    // Tables and weekdays both count from 1; a line of only semicolons closes the current table
    // and restarts the weekday count, with no upper bound on either.
    int table = 1, weekday = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        std::string_view t = suite::trim(l);
        if (t.empty())
            continue;
        if (t.find_first_not_of(';') == std::string_view::npos) {
            ++table;
            weekday = 0;
            continue;
        }
        if (unsendable(l, i + 1, &out.error))
            return out;
        // Twelve 5-character times at columns 0, 6, up to 66 need 71 characters; anything after
        // them is ignored.
        if (l.size() < 12 * 6 - 1) {
            out.error = lineError(i + 1, "linha de horários incompleta (" + std::to_string(l.size())
                                             + " caracteres, 71 esperados): " + quote(l));
            return out;
        }
        std::string rec = std::to_string(table) + ";" + std::to_string(++weekday) + ";";
        for (int k = 0; k < 12; ++k) {
            std::string_view time = l.substr(static_cast<std::size_t>(k) * 6, 5);
            // Only the HH:MM shape is checked, so a value such as "25:70" passes.
            bool shaped = time[2] == ':' && std::isdigit(static_cast<unsigned char>(time[0]))
                          && std::isdigit(static_cast<unsigned char>(time[1]))
                          && std::isdigit(static_cast<unsigned char>(time[3]))
                          && std::isdigit(static_cast<unsigned char>(time[4]));
            if (!shaped) {
                out.error = lineError(i + 1, "horário " + std::to_string(k + 1) + " inválido: " + quote(time));
                return out;
            }
            // "24:00" is written as "99:99"; the record is "table;weekday;" followed by twelve
            // times, each closed by ';'.
            rec += time == "24:00" ? std::string_view("99:99") : time;
            rec += ';';
        }
        out.lines.push_back(std::move(rec));
    }
    return out;
}

Converted bellsFromSi(const std::vector<std::string> &lines)
{
    Converted out;
    int number = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        if (blank(l))
            continue;
        if (unsendable(l, i + 1, &out.error))
            return out;
        // Fields 1 and 9 are copied into every line made from this record, followed by "1;1;";
        // fields 2 to 8 are day flags, set only by "S".
        auto f = records::fields(l);
        if (f.size() < 9) {
            out.error = lineError(i + 1, "registro de toque incompleto (" + std::to_string(f.size())
                                             + " campos, 9 esperados): " + quote(l));
            return out;
        }
        bool on[7];
        int count = 0;
        for (int d = 0; d < 7; ++d) {
            on[d] = suite::trim(f[static_cast<std::size_t>(d) + 1]) == "S";
            count += on[d];
        }
        std::string rest = std::string(f[0]) + ";" + std::string(f[8]) + ";1;1;";
        auto add = [&](int code) {
            out.lines.push_back(std::to_string(++number) + ";" + std::to_string(code) + ";" + rest);
        };
        bool monToFri = on[1] && on[2] && on[3] && on[4] && on[5];
        // Code 10 for all seven flags, 9 for flags 2 to 7 only, 8 for flags 2 to 6 only, otherwise
        // one line per set flag with codes 1 to 7; no flag set yields no line, and numbering runs
        // across the whole file.
        if (count == 7)
            add(10);
        else if (count == 6 && !on[0])
            add(9);
        else if (count == 5 && !on[0] && !on[6] && monToFri)
            add(8);
        else
            for (int d = 0; d < 7; ++d)
                if (on[d])
                    add(d + 1);
    }
    return out;
}

Converted recordsToSend(const std::vector<std::string> &lines)
{
    Converted out;
    // Lines are copied unchanged; only the CR and length rules are checked.
    out.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (blank(lines[i]))
            continue;
        if (unsendable(lines[i], i + 1, &out.error))
            return out;
        out.lines.push_back(lines[i]);
    }
    return out;
}

} // namespace vantacomm::tables
