// Card files in every layout: nothing may crash, and what is made ready to
// send is 24 fields per record, numbered in order, sorted by card number.
#include "fuzz_converters.h"
#include "vantacomm/tablefiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    vantacomm::tables::CardOptions o;
    o.si = data[0] & 1;
    o.ronda = data[0] & 2;
    o.bh = data[0] & 4;
    auto lines = fuzzLines(data + 1, size - 1);
    auto out = vantacomm::tables::prepareCards(lines, o, "03/02/26");
    if (o.ronda && o.bh)
        vantacomm::tables::rondaSideFile(lines);
    if (!out.ok()) {
        fuzzCheck(out.lines.empty());
        return 0;
    }
    std::int64_t previous = -1;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        const std::string &l = out.lines[i];
        fuzzCheck(std::count(l.begin(), l.end(), ';') >= 24);
        fuzzCheck(l.find('\r') == std::string::npos);
        fuzzCheck(l.rfind(std::to_string(i + 1) + ";", 0) == 0);
        std::string_view rest = std::string_view(l).substr(l.find(';') + 1);
        auto number = suite::parseInt(rest.substr(0, rest.find(';')));
        fuzzCheck(number && *number >= previous);
        previous = *number;
    }
    return 0;
}
