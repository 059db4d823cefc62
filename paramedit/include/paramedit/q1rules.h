// What the first-generation editor's window shows, enables and forces, by
// model family and by the operator's other choices.
#pragma once

#include "paramedit/controls.h"

namespace paramedit::q1 {

// ApplyModelRules of this editor, with the memory estimate.
Effects applyRules(Controls &c, char decimalSeparator);

} // namespace paramedit::q1
