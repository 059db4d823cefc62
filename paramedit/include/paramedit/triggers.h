// Which controls re-run what when the operator changes them: the model
// rules (which include the estimate), the estimate alone, or nothing.
#pragma once

#include <string_view>

namespace paramedit {

enum class Trigger { None, Rules, Estimate };

Trigger triggerOf(std::string_view controlName);

} // namespace paramedit
