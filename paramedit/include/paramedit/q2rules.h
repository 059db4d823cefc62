// What the Vanta Q II editor's window shows, enables and forces, by model
// and by the operator's other choices; and the memory tab's estimate.
#pragma once

#include "paramedit/controls.h"

#include <string>
#include <string_view>

namespace paramedit::q2 {

// ApplyModelRules: forced choices land in `c`, visibility and enabling in
// the result. `decimalSeparator` is the one of the system's locale.
Effects applyRules(Controls &c, char decimalSeparator);

// EstimateAutonomy over the memory tab's controls: fills the two capacity
// texts; an empty total leaves them as they are. The controls' names are
// shared by both editors.
void estimate(Controls &c, char decimalSeparator);

// A total as typed, limited: above `max` it becomes `max`, 0 becomes 1; an
// empty or unreadable text stays as it is.
std::string limitTotal(std::string_view text, long max);

} // namespace paramedit::q2
