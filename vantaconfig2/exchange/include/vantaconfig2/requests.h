// The tabs that talk to the collector and the parameters each one reads and
// writes, in the order they go on the line.
#pragma once

#include <string_view>
#include <vector>

namespace vantaconfig2 {

// The tab an exchange serves; the number is the one the editor keeps as its
// current tab operation (0 while no tab has been read).
enum class Operation {
    Idle = 0,
    Other = 1,      // "Demais parâmetros"
    Schedule = 2,   // "Agenda de tarefas"
    Memory = 3,     // "Alocação de memória"
    Functions = 4,  // "Funções"
    Channel1 = 5,
    Channel2 = 6,
    Channel3 = 7,
    Keypad = 8,
    Events = 9,     // "Eventos on-line"
};

const std::vector<int> &readList(Operation op);
const std::vector<int> &writeList(Operation op);

// The relay-time parameters of a channel: 12 numbers from the first, in the
// order entry relays 1-4, exit relays 1-4, irrelevant relays 1-4.
int firstOutput(Operation op);   // 118, 130, 142, 154; 0 for other tabs
bool isChannel(Operation op);
int channelIndex(Operation op);  // 0..3 for channels 1, 2, 3 and the keypad

} // namespace vantaconfig2
