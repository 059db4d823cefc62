#include "corvex/models.h"

#include <array>

namespace corvex {

namespace {

constexpr Line V10 = Line::Vexa10;
constexpr Line V01 = Line::Vexa01;

// name, type, line, width, height, title, idle text,
// password prompt, verify group A, lift text, delete alt, paged fingerprints, paged masters, records,
// long instant-verify texts, cancel result table
const std::array<Model, 8> kModels{{
    {"Vexa10-HV", 2, V10, 248, 292, "KELVANE VEXA10-HV Evaluation Program", "Vexa10-HV status is idle.",
     false, true, true, false, true, true, true, false, false},
    {"Vexa10-LV", 3, V10, 248, 292, "KELVANE VEXA10-LV Evaluation Program", "Vexa10-LV status is idle.",
     false, true, true, true, false, false, false, false, false},
    {"Vexa01-HV", 4, V01, 248, 292, "KELVANE VEXA01-HV Evaluation Program", "Vexa01-HV status is idle.",
     true, false, true, false, true, true, true, true, true},
    {"Vexa1030", 5, V10, 260, 300, "KELVANE VEXA1030 Evaluation Program", "Vexa1300 status is idle.",
     false, true, true, true, false, false, false, false, false},
    {"Vexa2030", 0x33, V01, 260, 300, "KELVANE VEXA2030 Evaluation Program", "Vexa2030 status is idle.",
     false, false, true, false, true, true, true, false, false},
    {"Vexa2040", 0x34, V01, 260, 300, "KELVANE VEXA2040 Evaluation Program", "Vexa2040 status is idle.",
     true, false, true, false, true, true, true, false, false},
    {"Vexa3030", 0x3030, V10, 260, 300, "KELVANE VEXA3030 Evaluation Program", "Vexa3030 status is idle.",
     false, false, false, false, true, false, true, false, false},
    {"Vexa3040", 0x3040, V10, 260, 300, "KELVANE VEXA3040 Evaluation Program", "Vexa3040 status is idle.",
     false, false, false, false, true, true, true, false, false},
}};

} // namespace

std::span<const Model> models() { return kModels; }

const Model *findModel(std::uint32_t deviceType)
{
    for (const Model &m : kModels)
        if (m.deviceType == deviceType)
            return &m;
    return nullptr;
}

} // namespace corvex
