// "deskmim.log": the module's operation log as backed up, one 24-character
// record and a line feed per line (date YYYYMMDD, time hhmmss, ID, command
// type and code and result as two hex digits each), and the viewer's rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

inline constexpr const char *kLogFile = "deskmim.log";
inline constexpr std::size_t kLogRecordSize = 24;

struct LogRow {
    std::string date;     // "YYYY-MM-DD"
    std::string time;     // "hh:mm:ss"
    std::string id;
    std::string command;  // "READ", "WRITE", "EXEC"
    std::string address;  // the command's log name
    std::string result;   // "Good", "No Good", "E-Code: %X"
};

// A row for one line, or nullopt when the viewer leaves it out (too short,
// a command type other than 00-02, a command code without a name, digits
// that are not hex).
std::optional<LogRow> parseLogLine(std::string_view line);
// Rows for every listed line of the file, in file order.
std::vector<LogRow> parseLog(std::string_view content);

class LogFile {
public:
    explicit LogFile(const std::string &folder);
    const std::string &path() const { return m_path; }
    bool exists() const;
    // Appends the first 24 characters of a received record and a line feed;
    // the file is rewritten whole. A record holding a line break, or shorter
    // than a record, is refused with a reason.
    bool append(std::string_view record, std::string *error = nullptr);
    // Rows of the whole file; nullopt when it is missing or unreadable.
    std::optional<std::vector<LogRow>> rows(std::string *error = nullptr) const;

private:
    std::string m_path;
};

} // namespace deskmimic
