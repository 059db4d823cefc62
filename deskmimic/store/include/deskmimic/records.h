// User records and the template files that hold them in "Data":
//   offset 0  prefix (2), 2 master flag ('0' master, '1' user), 3 ID (4),
//   7 index character, 8 reserved (10), 18 the template as upper-case hex.
// File names: M<ID>_<index>.QFR for a master, U<ID>_<index>.QFR otherwise.
#pragma once

#include "deskmimic/hex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

inline constexpr int kRecordHeader = 18;
inline constexpr const char *kDataFolder = "Data";

struct UserRecord {
    std::string prefix;
    char master = '1';
    std::string id;
    char index = '1';
    std::string reserved;
    std::vector<std::uint8_t> templ;
};

// The record the PC writes: "11", flag, ID, index, "0000000000", template.
std::string buildRecord(char master, std::string_view id, char index, const std::uint8_t *templ, std::size_t n);
// A record of exactly `recordSize` characters whose template is hex: what a
// template file must hold to be sent or compared. A reason otherwise.
bool checkRecordShape(std::string_view record, std::size_t recordSize, std::string *error = nullptr);
// A record of exactly `recordSize` characters with a sound header (master
// flag '0' or '1', an ID fit for a file name) and hex template; nullopt with
// a reason otherwise.
std::optional<UserRecord> parseRecord(std::string_view record, std::size_t recordSize, std::string *error = nullptr);

// An ID that may become part of a file name: four characters, none of them
// a path separator, a control character, "*", "," or a space.
bool isFileSafeId(std::string_view id);
std::string templateFileName(char master, std::string_view id, char index);
// The last hex digit of 1 + the number of names holding the ID.
char nextIndexChar(const std::vector<std::string> &fileNames, std::string_view id);

// The "Data" folder under the working folder.
class TemplateFolder {
public:
    explicit TemplateFolder(const std::string &workingFolder);
    const std::string &path() const { return m_path; }

    bool ensure(std::string *error = nullptr) const;
    // A template file and what tells whether it changed.
    struct FileInfo {
        std::string name;
        std::uint64_t size = 0;
        std::int64_t stampNs = 0;  // last modification
        std::uint64_t inode = 0;   // a file replaced by a rename is a new one
        bool operator==(const FileInfo &) const = default;
    };
    // The template files ("*.QFR", any letter case), sorted by name; one
    // status call per file.
    std::vector<FileInfo> scan() const;
    std::vector<std::string> fileNames() const;
    std::string filePath(const std::string &name) const;

    // Writes a received or enrolled record to its file (replacing one of the
    // same name); the file name comes from the record's header. Returns the
    // path, or nullopt with a reason when the record's ID cannot name a file.
    std::optional<std::string> writeRecord(std::string_view record, std::string *error = nullptr) const;
    // The record of a template file, checked with checkRecordShape: a file
    // that is not exactly one record of this size, or whose template is not
    // hex, gives a reason instead.
    std::optional<std::string> readRecord(const std::string &name, std::size_t recordSize,
                                          std::string *error = nullptr) const;

private:
    std::string m_path;
};

} // namespace deskmimic
