#include "vantacomm/commandline.h"

#include "suite/text.h"
#include "vantaline/codec.h"

namespace vantacomm {

CommandLine::CommandLine(std::vector<std::string> args)
    : m_args(std::move(args))
{
    if (hasArg(4))
        m_operation = findOperation(m_args[3]);
}

const std::string &CommandLine::arg(int position) const
{
    static const std::string empty;
    return hasArg(position) ? m_args[static_cast<std::size_t>(position - 1)] : empty;
}

std::string CommandLine::lowerArg(int position) const
{
    return suite::lower(arg(position));
}

bool CommandLine::hasSwitch(std::string_view sw) const
{
    for (const auto &a : m_args)
        if (suite::iequals(a, sw))
            return true;
    return false;
}

RunMode CommandLine::mode() const
{
    if (hasSwitch("/ns"))
        return RunMode::Silent;
    if (hasSwitch("/i"))
        return RunMode::Automatic;
    return RunMode::Interactive;
}

std::optional<std::uint8_t> CommandLine::keyByte() const
{
    for (std::size_t i = 0; i + 1 < m_args.size(); ++i)
        if (suite::iequals(m_args[i], "/key"))
            return vantaline::keyByte(m_args[i + 1]);
    return std::nullopt;
}

int baudFromArgument(const std::string &text)
{
    auto n = suite::parseInt(text);
    if (n && (*n == 9600 || *n == 19200 || *n == 38400 || *n == 57600 || *n == 115200))
        return static_cast<int>(*n);
    return 115200;
}

std::optional<std::string> normaliseAddress(const std::string &text)
{
    std::string out;
    std::string_view rest = text;
    for (int part = 0; part < 4; ++part) {
        auto dot = rest.find('.');
        if ((dot == std::string_view::npos) != (part == 3))
            return std::nullopt;
        auto n = suite::parseInt(rest.substr(0, dot));
        if (!n || *n < 0 || *n > 255)
            return std::nullopt;
        if (part)
            out.push_back('.');
        out += std::to_string(*n);
        rest.remove_prefix(dot == std::string_view::npos ? rest.size() : dot + 1);
    }
    return out;
}

namespace {

// A flag where a file or value belongs means that argument was left out.
bool missing(const std::string &argument)
{
    if (argument.empty())
        return true;
    for (const char *flag : {"/s", "/i", "/ns", "/key", "/si", "/ap", "/bp", "/os", "/c", "/bh", "/ronda"})
        if (suite::iequals(argument, flag))
            return true;
    return false;
}

} // namespace

std::optional<std::string> CommandLine::fault() const
{
    if (!m_operation)
        return "Operação desconhecida: \"" + arg(4) + "\"";
    if (missing(pcNumber()) || missing(collectorNumber()))
        return std::string("Faltam o número do computador e o número do coletor.");
    switch (m_operation->args) {
    case OperationArgs::None:
        break;
    case OperationArgs::File:
        if (missing(arg(7)))
            return "Falta o arquivo da operação " + std::string(m_operation->switchText) + ".";
        break;
    case OperationArgs::Value:
        if (missing(arg(7)))
            return "Falta o valor da operação " + std::string(m_operation->switchText) + ".";
        break;
    case OperationArgs::ValueAndFile:
        if (missing(arg(7)) || missing(arg(8)))
            return "Faltam o valor e o arquivo da operação " + std::string(m_operation->switchText) + ".";
        break;
    }
    return std::nullopt;
}

} // namespace vantacomm
