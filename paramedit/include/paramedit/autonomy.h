// How long a collector's data memory lasts: the free memory after the
// tables, counted in punch records and in days of use.
#pragma once

#include <optional>
#include <string>

namespace paramedit {

struct AutonomyInput {
    long memoryKb = 256;          // 128, 256 or 512
    long cards = 100;
    long schedules = 100;
    long bells = 100;
    long messages = 100;
    long percentPerDay = 100;     // "% de cartões/dia"
    long recordsPerCard = 4;      // "registros/cartão"
};

struct Autonomy {
    long long records = 0;
    // Records divided by the records of one day; nullopt when no record is
    // expected in a day (the divisor is 0).
    std::optional<double> days;
};

Autonomy estimateAutonomy(const AutonomyInput &in);

// Days with two decimals and the given decimal separator ("46,90");
// empty when there is no figure.
std::string formatDays(const std::optional<double> &days, char decimalSeparator);

} // namespace paramedit
