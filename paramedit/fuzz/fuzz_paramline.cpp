// Any bytes as a parameter line of either editor, and as an address: read
// back, built again and copied into the INI layout without a fault.
#include "paramedit/inicopy.h"
#include "paramedit/ipaddress.h"
#include "paramedit/q1form.h"
#include "paramedit/q1line.h"
#include "paramedit/q1rules.h"
#include "paramedit/q2form.h"
#include "paramedit/q2line.h"
#include "paramedit/q2rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char *>(data), size);
    paramedit::normaliseIp(line);

    paramedit::Controls q2 = paramedit::q2::defaults();
    if (paramedit::q2::applyLine(line, q2).empty()) {
        paramedit::q2::applyRules(q2, ',');
        paramedit::q2::buildLine(q2);
    }
    paramedit::Controls q1 = paramedit::q1::defaults();
    if (paramedit::q1::applyLine(line, q1, 2024).empty()) {
        paramedit::q1::applyRules(q1, ',');
        paramedit::q1::buildLine(q1);
    }
    suite::IniDocument doc;
    paramedit::fillIniCopy(doc, line);
    doc.serialize();
    return 0;
}
