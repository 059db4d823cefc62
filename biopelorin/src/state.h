// Process-wide state of the library: one instance, used from one thread at a
// time, as the C interface promises.
#pragma once

#include <array>
#include <cstdint>

namespace pelorin {

struct SecurityState {
    int level9052 = 4;
    int level404 = 4;
    int threshold9052 = 2805;
    int threshold404 = 2989;
};

struct LibraryState {
    SecurityState security;
    bool algorithmReady = false;   // AlgoInit has built the tables
};

LibraryState &state();

} // namespace pelorin
