#include "corvex/results.h"

namespace corvex {

std::string resultText(std::uint32_t code)
{
    switch (code) {
    case 1: return "Succeeded!!!";
    case 2: return "Failed!!!";
    case 3: return "Not Master Mode!!!";
    case 4: return "Used ID!!!";
    case 5: return "Invalid ID!!!";
    case 6: return "DB is full!!!";
    case 7: return "Capture Time Out!!!";
    case 9: return "Invalid Parameter!!!";
    case 10: return "Master record is full.";
    case 12: return "Sensor initialization failed.";
    case 13: return "Canceled!!!";
    case 14: return "Another Fingerprint!!!";
    case 16: return "Status of device is idle.";
    case 17: return "Too Large Data!!!";
    case 18: return "Identification Time Out!!!";
    case 19: return "DB is not empty.";
    case 20: return "Wrong Template Mode!!!";
    case 21: return "Invalid Data Size!!!";
    case 22: return "Invalid Data!!!";
    default: return "Error!!!";
    }
}

} // namespace corvex
