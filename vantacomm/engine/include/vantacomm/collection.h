// Collected punch records and the layouts of collection files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantacomm {
class CommandLine;
}

namespace vantacomm::collection {

enum class Layout {
    Native,  // the record as the collector sends it
    Ap,      // "/ap": fields padded, each followed by a space
    Si,      // "/si": comma-separated, date yyyymmdd, time hh.nn
    Bp,      // "/bp": fixed width with the company code
    Os,      // "/os": a ';' after the first eight characters
};

// "/os" wins; then the first of "/si", "/ap", "/bp" present.
Layout layoutOf(const CommandLine &commandLine);

struct LayoutContext {
    std::string collectorNumber;  // as on the command line
    long companyCode = 0;         // "/bp"
    int currentYear = 2000;       // for two-digit years
};

// One record in a layout; empty with `error` set (UTF-8) when a field the
// layout needs is missing or does not convert.
std::string convert(std::string_view record, Layout layout, const LayoutContext &context, std::string *error);

struct Converted {
    std::vector<std::string> lines;
    std::string error;
    bool ok() const { return error.empty(); }
};
Converted convertAll(const std::vector<std::string> &records, Layout layout, const LayoutContext &context);

// The collection file's new contents: the converted lines, then (with the
// append flag and an earlier file) the earlier file's bytes unchanged.
std::string fileContents(const std::vector<std::string> &lines, const std::string *earlier);

} // namespace vantacomm::collection
