// The ten-field parameter line of the Vanta Q II editor: collector, PC,
// model, the link (serial port and rate, or four addresses and two TCP
// ports) and the reader code of channel 3.
#pragma once

#include "paramedit/controls.h"

#include <string>
#include <string_view>

namespace paramedit::q2 {

struct Built {
    std::string line;    // the fields, each followed by ';' (no line end)
    std::string error;   // UTF-8, naming the control; empty when built
    bool ok() const { return error.empty(); }
};

// BuildParameterLine.
Built buildLine(const Controls &c);

// ApplyParameterLine: every field is checked before any control changes, so
// a line that does not convert leaves the window as it was; the error names
// the field. Empty when applied.
std::string applyLine(std::string_view line, Controls &c);

} // namespace paramedit::q2
