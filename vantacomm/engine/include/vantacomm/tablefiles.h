// The table files the collector program sends: card files (native, received
// from a collector, or in the two foreign layouts), and the foreign layouts
// of schedule and bell files. Plain converters over lines of a file; texts
// for people are UTF-8, records are bytes (Windows-1252).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantacomm::tables {

// Lines, or an error text naming the line that stopped the conversion.
struct Converted {
    std::vector<std::string> lines;
    std::string error;
    bool ok() const { return error.empty(); }
};

// ---- cards

struct CardOptions {
    bool si = false;      // "/si": card;n;keypad; lines
    bool ronda = false;   // "/ronda": fixed columns
    bool bh = false;      // "/bh": fields 14 to 17 and 23 come from the file
};

// One "/si" line as a native 23-field record; `today` is "dd/mm/yy".
// Empty on error (with `error` set).
std::string cardFromSi(std::string_view line, std::string_view today, std::string *error);
// One "/ronda" line as a native 23-field record.
std::string cardFromRonda(std::string_view line, std::string_view today, std::string *error);
// The side file written with "/ronda" and "/bh", one line per source line.
std::vector<std::string> rondaSideFile(const std::vector<std::string> &lines);

// A card file made ready for sending: converted from its layout, the
// collector's record numbers removed when the first line carries them
// (exactly 24 ';'), sorted ascending by card number (a 64-bit integer; equal
// numbers keep their order), and each record rebuilt as the 24 fields that
// go on the line, numbered from 1 in that order.
Converted prepareCards(const std::vector<std::string> &lines, const CardOptions &options, std::string_view today);

// ---- schedules and bells

// "/si" schedules: twelve five-character times per line, one line per
// weekday, a line of ';' starts the next table; "24:00" becomes "99:99".
Converted schedulesFromSi(const std::vector<std::string> &lines);
// "/si" bells: time, seven S/N weekday flags (Sunday first) and a ninth field;
// one record for every day, Monday to Saturday or Monday to Friday, else one
// per weekday marked, numbered from 1.
Converted bellsFromSi(const std::vector<std::string> &lines);

// Lines of a native table file as records to send: blank lines left out, a
// line that would break the line protocol refused.
Converted recordsToSend(const std::vector<std::string> &lines);

// Longest record the program sends or accepts.
constexpr std::size_t kMaxRecord = 4096;

} // namespace vantacomm::tables
