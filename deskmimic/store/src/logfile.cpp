#include "deskmimic/logfile.h"

#include "deskmimic/commands.h"
#include "deskmimic/hex.h"
#include "suite/fileio.h"

#include <cstdio>

namespace deskmimic {

std::optional<LogRow> parseLogLine(std::string_view line)
{
    if (line.size() < kLogRecordSize)
        return std::nullopt;
    int type = hexPair(line.substr(18, 2));
    int code = hexPair(line.substr(20, 2));
    int result = hexPair(line.substr(22, 2));
    const char *typeText = typeName(type);
    const char *name = code < 0 ? nullptr : logName(code);
    if (!typeText || !name || result < 0)
        return std::nullopt;
    LogRow row;
    row.date = std::string(line.substr(0, 4)) + "-" + std::string(line.substr(4, 2)) + "-" + std::string(line.substr(6, 2));
    row.time = std::string(line.substr(8, 2)) + ":" + std::string(line.substr(10, 2)) + ":" + std::string(line.substr(12, 2));
    row.id = std::string(line.substr(14, 4));
    row.command = typeText;
    row.address = name;
    if (result == 0x30) {
        row.result = "Good";
    } else if (result == 0x31) {
        row.result = "No Good";
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "E-Code: %X", result);
        row.result = buf;
    }
    return row;
}

std::vector<LogRow> parseLog(std::string_view content)
{
    std::vector<LogRow> rows;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (auto row = parseLogLine(line))
            rows.push_back(std::move(*row));
        start = end + 1;
    }
    return rows;
}

LogFile::LogFile(const std::string &folder) : m_path(suite::joinPath(folder, kLogFile)) {}

bool LogFile::exists() const
{
    return suite::fileExists(m_path);
}

bool LogFile::append(std::string_view record, std::string *error)
{
    if (record.size() < kLogRecordSize || record.substr(0, kLogRecordSize).find_first_of("\r\n") != std::string_view::npos) {
        if (error)
            *error = "not a log record: " + std::string(record.substr(0, 40));
        return false;
    }
    std::string content;
    if (exists()) {
        auto old = suite::readFile(m_path, error);
        if (!old)
            return false;  // never replace a log that could not be read
        content = std::move(*old);
    }
    content += record.substr(0, kLogRecordSize);
    content += '\n';
    return suite::writeFileAtomic(m_path, content, error);
}

std::optional<std::vector<LogRow>> LogFile::rows(std::string *error) const
{
    if (!exists())
        return std::nullopt;
    auto content = suite::readFile(m_path, error);
    if (!content)
        return std::nullopt;
    return parseLog(*content);
}

} // namespace deskmimic
