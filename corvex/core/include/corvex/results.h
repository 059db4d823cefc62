// The ResultCode of a reply and the tool's words for it.
#pragma once

#include <cstdint>
#include <string>

namespace corvex {

namespace result {
enum : std::uint32_t {
    Success = 1, Failed = 2, NotMaster = 3, UsedId = 4, InvalidId = 5, DbFull = 6, CaptureTimeOut = 7,
    InvalidParameter = 9, MasterFull = 10, SensorInit = 12, Canceled = 13, AnotherFinger = 14, Idle = 16,
    TooLarge = 17, IdentifyTimeOut = 18, DbNotEmpty = 19, WrongTemplateMode = 20, InvalidDataSize = 21,
    InvalidData = 22,
};
}

// "Succeeded!!!", "Failed!!!", ... and "Error!!!" for codes without a text.
std::string resultText(std::uint32_t code);

} // namespace corvex
