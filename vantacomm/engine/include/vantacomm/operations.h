// The operation switches of the collector program and their fixed codes.
// The front end builds its command lines from this same table.
#pragma once

#include <span>
#include <string_view>

namespace vantacomm {

// What argument 7 (and 8) of the command line carry for an operation.
enum class OperationArgs {
    None,         // nothing
    File,         // argument 7: a file (a bare name lands in the program's folder)
    Value,        // argument 7: a value (time, date)
    ValueAndFile, // argument 7: a value (date, card), argument 8: the file
};

enum class OperationKind {
    ReadText,     // firmware version, date and time, manufacturing data
    SetClock,     // date and time from the PC, time, date
    Format,       // format or pre-format a memory area
    Raw,          // a raw maintenance code, no dialogue
    SendParameters,
    ReceiveParameters,
    SendFunctions,
    SendTable,
    ReceiveTable,
    Collect,
};

struct OperationInfo {
    std::string_view switchText;   // "/rvf"
    int code;                      // 2
    OperationArgs args;
    OperationKind kind;
    std::string_view successText;  // shown when the operation ends well (UTF-8)
    bool foreignLayout = false;    // a table send that converts the foreign layout ("/si")
};

std::span<const OperationInfo> operationTable();
// The operation of a switch (compared without regard to letter case), or
// nullptr when the switch names none.
const OperationInfo *findOperation(std::string_view switchText);
const OperationInfo *findOperation(int code);

// Codes the front end and the driver refer to by name.
namespace op {
constexpr int ReadFirmware = 2, SendParameters = 3, ReceiveParameters = 4, SendCards = 7,
              SendSchedules = 8, SendMessages = 9, SendBells = 10, SetDateTime = 14,
              ReadDateTime = 15, ReadManufacturing = 16, SendFunctions = 17, FormatData = 49,
              PreformatCards = 60, PreformatSchedules = 61, PreformatMessages = 62,
              PreformatBells = 63, PreformatData = 64, CollectNew = 111, CollectByDate = 112,
              CollectByCard = 113, CollectAll = 114, ReceiveCards = 251, ReceiveSchedules = 261,
              ReceiveMessages = 271, ReceiveBells = 281, SetTime = 548, SetDate = 549,
              PartialReset = 1000, TotalReset = 1001, EnterMaintenance = 1013,
              LeaveMaintenance = 1014;
}

} // namespace vantacomm
