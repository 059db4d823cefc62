// The rules of a local reader channel ("Nenhum", "Código de barras",
// "Proximidade", "Magnético/trilha2"), shared by both editors: `name` maps a
// control's base name to the channel's control.
#pragma once

#include "paramedit/controls.h"

#include <functional>
#include <string>
#include <string_view>

namespace paramedit {

void localChannelRules(Controls &c, Effects &e, const std::function<std::string(std::string_view)> &name);

// Identification that follows a direction of "Entrada", "Saída", "Entrada e
// Saída", "Irrelevante": forced "Automática" for one way, "Manual" for both,
// hidden for the last.
void identificationByDirection(Controls &c, Effects &e, std::string_view identification, long direction);

} // namespace paramedit
