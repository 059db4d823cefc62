#include "paramedit/triggers.h"

#include "paramedit/q2form.h"

namespace paramedit {

Trigger triggerOf(std::string_view name)
{
    using namespace q2;
    // Reader type, interface, state, direction, identification and mode
    // choices of every channel, and the check-digit calculation.
    for (std::string_view prefix : {"rgTipoLeitor", "rgInterface", "rgEstado", "rgSentido", "rgIdentificacao",
                                    "rgModo", "chkCalculoDV"})
        if (name.substr(0, prefix.size()) == prefix)
            return Trigger::Rules;
    for (std::string_view exact : {kModel, kCollector, kVendor3, kInput1, kInput2, kSummerEnabled, kDownloadEnabled,
                                   kHoursEnabled, kPresentation})
        if (name == exact)
            return Trigger::Rules;
    for (std::string_view exact : {kTotalCards, kTotalSchedules, kTotalBells, kTotalMessages, kRecordsPerCard,
                                   kPercentCards, kMemory})
        if (name == exact)
            return Trigger::Estimate;
    return Trigger::None;
}

} // namespace paramedit
