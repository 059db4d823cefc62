// The State window's items: the command each "Check" sends and the text
// shown beside it and on the status line for the reply.
#pragma once

#include "deskmimic/frame.h"

#include <optional>
#include <string>
#include <vector>

namespace deskmimic {

struct StateItem {
    const char *name;    // the field's name, also the check button's
    CommandType type;
    int code;
    const char *check;   // "Check Version" ... (": Success" follows)
};

// Every item in the window's order.
const std::vector<StateItem> &stateItems();
// The item a reply answers, or nullptr.
const StateItem *stateItemFor(const Reply &reply);

// The body a "Check" sends; the GPIO items take the chosen port.
std::string stateRequest(const StateItem &item, int gpioPort);

struct StateAnswer {
    std::optional<std::string> field;   // nullopt: the field keeps its text
    std::string status;
};
StateAnswer stateAnswer(const StateItem &item, const Reply &reply);

} // namespace deskmimic
