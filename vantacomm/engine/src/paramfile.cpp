#include "vantacomm/paramfile.h"

#include "vantacomm/catalogue.h"
#include "vantacomm/records.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm::params {
namespace {

using records::field;

} // namespace

PositionalLine parseLine(std::string_view line, int currentYear)
{
    PositionalLine out;
    out.line = std::string(line);
    auto f = records::fields(line);
    auto integer = [&](std::size_t n) -> bool {
        if (suite::parseInt(field(f, n)))
            return true;
        out.error = "Campo " + std::to_string(n) + " da linha de parâmetros não é um número inteiro: "
                    + records::quote(field(f, n));
        return false;
    };
    auto value = [&](std::size_t n) { return suite::parseInt(field(f, n)).value_or(-1); };
    auto time = [&](std::size_t n) -> bool {
        if (records::parseTime(field(f, n)))
            return true;
        out.error = "Campo " + std::to_string(n) + " da linha de parâmetros não é uma hora (hh:nn): "
                    + records::quote(field(f, n));
        return false;
    };
    auto date = [&](std::size_t n) -> bool {
        if (records::parseDayMonth(field(f, n), currentYear))
            return true;
        out.error = "Campo " + std::to_string(n) + " da linha de parâmetros não é uma data (dd/mm): "
                    + records::quote(field(f, n));
        return false;
    };
    auto integers = [&](std::initializer_list<std::size_t> ns) {
        for (std::size_t n : ns)
            if (!integer(n))
                return false;
        return true;
    };

    if (!integers({1, 2, 3}))
        return out;
    std::int64_t model = value(3);
    if (model == 0 && !integer(4))
        return out;
    if (model == 1 && !integers({5, 9}))
        return out;
    if (!integer(10) || (value(10) == 1 && !integers({11, 12, 18})))
        return out;
    if (!integer(19) || (value(19) == 1 && !integers({20, 21, 27})))
        return out;
    if (!integer(28))
        return out;
    std::int64_t channel3 = value(28);
    if ((channel3 == 3 || channel3 == 4 || channel3 == 5) && !integers({29, 30, 31, 32, 33, 35, 36}))
        return out;
    if (!time(38) || !time(39) || !date(41) || !date(42) || !integers({44}) || !time(45) || !integers({46}))
        return out;
    if (!integers({54, 55, 56, 57, 58, 59}))
        return out;
    for (std::size_t i = 0; i < 5; ++i)
        out.allocation[i] = value(54 + i);
    return out;
}

bool isIniName(std::string_view path)
{
    return path.size() >= 4 && path.substr(path.size() - 4) == ".ini";
}

std::vector<std::pair<int, std::string>> writeList(const suite::IniDocument &file)
{
    std::vector<std::pair<int, std::string>> out;
    for (int n : catalogue::writeList()) {
        const Parameter *p = catalogue::find(n);
        if (!p || p->key.empty())
            continue;
        auto v = file.value(suite::cp1252::fromUtf8(p->section), suite::cp1252::fromUtf8(p->key));
        if (!v)
            continue;
        if (catalogue::isFunctionMessage(n) && v->empty())
            *v = std::string(20, ' ');
        out.emplace_back(n, std::move(*v));
    }
    return out;
}

bool store(suite::IniDocument &file, int number, std::string_view value)
{
    const Parameter *p = catalogue::find(number);
    if (!p || p->key.empty())
        return false;
    // One line of the file per key: a line break inside the value would
    // start keys or sections of its own.
    if (value.find('\n') != std::string_view::npos)
        return false;
    std::string section = suite::cp1252::fromUtf8(p->section);
    file.setValue(section, suite::cp1252::fromUtf8(p->key), value);
    if (number == 14)
        file.setValue(section, catalogue::kModelKey, catalogue::kModelValue);
    return true;
}

std::array<std::string, 10> functionMessages(const suite::IniDocument &file)
{
    std::array<std::string, 10> messages;
    for (int k = 1; k <= 10; ++k)
        messages[k - 1] = file.readString("funcoes", std::to_string(k));
    return messages;
}

std::string padMessage(std::string_view message)
{
    std::string text(message);
    if (text.size() < 32)
        text.resize(32, ' ');
    return text;
}

suite::IniDocument functionsFile(const std::array<std::string, 10> &messages)
{
    suite::IniDocument doc;
    for (int k = 1; k <= 10; ++k)
        doc.setValue("funcoes", std::to_string(k), padMessage(messages[k - 1]));
    return doc;
}

std::array<std::string, 2> functionLines(const suite::IniDocument &file)
{
    std::array<std::string, 2> lines;
    auto messages = functionMessages(file);
    for (int k = 1; k <= 10; ++k)
        lines[k <= 5 ? 0 : 1] += padMessage(messages[k - 1]) + ";";
    return lines;
}

} // namespace vantacomm::params
