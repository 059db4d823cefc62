// The 65-field parameter line of the first-generation editor: the whole
// parameter table by position, as the collector program sends it.
#pragma once

#include "paramedit/controls.h"
#include "paramedit/q2line.h"

#include <string>
#include <string_view>

namespace paramedit::q1 {

using q2::Built;

// BuildParameterLine: 65 fields, each followed by ';'.
Built buildLine(const Controls &c);

// ApplyParameterLine: every field the model's family uses is checked before
// any control changes; the error names the field. `currentYear` completes
// the "dd/mm" dates. Empty when applied.
std::string applyLine(std::string_view line, Controls &c, int currentYear);

} // namespace paramedit::q1
