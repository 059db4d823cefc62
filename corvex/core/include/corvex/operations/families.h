// Every operation family of the tool, in the order the session asks them
// whether they serve a reply. A new family is one file pair in
// operations/ and one line in makeFamilies().
#pragma once

#include "corvex/context.h"

#include <memory>
#include <vector>

namespace corvex {

std::vector<std::unique_ptr<Family>> makeFamilies();

} // namespace corvex
