// Command-line splitting and parameter lines never fail on any input, and
// quoted text always splits back whole.
#include "quorix2/dispatch.h"
#include "quorix2/winargs.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    quorix2::splitArguments(text);
    quorix2::splitCommandLine(text, [](const std::string &p) { return p.size() % 3 == 0; });
    auto back = quorix2::splitArguments("x " + quorix2::quoteArgument(text));
    if (back.size() != 2 || back[1] != text)
        std::abort();
    auto line = quorix2::ParameterLine::parse(text);
    for (int i = 0; i <= 70; ++i)
        line.field(i);
    quorix2::linkSwitch(true, line.field(3));
    quorix2::vendorSwitch(line, true);
    return 0;
}
