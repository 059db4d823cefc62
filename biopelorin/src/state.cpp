/*
 * Serves the one process-wide LibraryState, constructed on first use.
 */
#include "state.h"

namespace pelorin {

LibraryState &state()
{
    static LibraryState s;
    return s;
}

} // namespace pelorin
