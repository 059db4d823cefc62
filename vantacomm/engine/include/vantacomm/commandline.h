// The collector program's command line: positional arguments 1 to 8 and the
// flags recognised anywhere, compared without regard to letter case.
#pragma once

#include "vantacomm/operations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantacomm {

enum class RunMode {
    Interactive,  // window stays with "&Fechar" after the outcome
    Automatic,    // "/i": window shown, the run ends by itself
    Silent,       // "/ns": nothing shown, the run ends by itself
};

class CommandLine {
public:
    // args: the arguments after the program name, as given (UTF-8).
    explicit CommandLine(std::vector<std::string> args);

    // Positional argument 1..8, or "" when absent.
    const std::string &arg(int position) const;
    // True when some argument, lowered, equals the switch.
    bool hasSwitch(std::string_view sw) const;

    bool isTcp() const { return hasArg(1) && lowerArg(1) == "/eth"; }
    const OperationInfo *operation() const { return m_operation; }
    int operationCode() const { return m_operation ? m_operation->code : 0; }
    const std::string &pcNumber() const { return arg(5); }
    const std::string &collectorNumber() const { return arg(6); }

    RunMode mode() const;
    bool monitorOn() const { return mode() != RunMode::Silent && hasSwitch("/s"); }
    // The masking byte when "/key" is followed by a key argument.
    std::optional<std::uint8_t> keyByte() const;

    const std::vector<std::string> &args() const { return m_args; }

    // Why the command line cannot be run (no such operation, an address, a
    // file or a value missing), or nothing when it can.
    std::optional<std::string> fault() const;

private:
    std::vector<std::string> m_args;
    const OperationInfo *m_operation = nullptr;
    bool hasArg(int position) const { return position >= 1 && position <= static_cast<int>(m_args.size()); }
    std::string lowerArg(int position) const;
};

// Serial speeds the port accepts; any other argument leaves 115200.
int baudFromArgument(const std::string &text);

// "192.168.000.010" -> "192.168.0.10"; nullopt when the text is not four
// dot-separated numbers of 0 to 255.
std::optional<std::string> normaliseAddress(const std::string &text);

} // namespace vantacomm
