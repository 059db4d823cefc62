#include "deskmimic/records.h"

#include "suite/fileio.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace deskmimic {

std::string buildRecord(char master, std::string_view id, char index, const std::uint8_t *templ, std::size_t n)
{
    std::string r = "11";
    r += master;
    r += id;
    r += index;
    r += "0000000000";
    r += toHex(templ, n);
    return r;
}

bool isFileSafeId(std::string_view id)
{
    if (id.size() != 4)
        return false;
    for (unsigned char c : id)
        if (c < 0x21 || c == 0x7F || c == '/' || c == '\\' || c == '*' || c == ',' || c == ':' || c == '.')
            return false;
    return true;
}

bool checkRecordShape(std::string_view record, std::size_t recordSize, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    if (record.size() != recordSize)
        return fail("record of " + std::to_string(record.size()) + " characters instead of " + std::to_string(recordSize));
    if (recordSize < static_cast<std::size_t>(kRecordHeader) || (recordSize - kRecordHeader) % 2)
        return fail("record size unfit for a template");
    for (char c : record.substr(kRecordHeader))
        if (!isHexDigit(c))
            return fail("template is not hex");
    return true;
}

std::optional<UserRecord> parseRecord(std::string_view record, std::size_t recordSize, std::string *error)
{
    auto fail = [&](const std::string &why) -> std::optional<UserRecord> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (record.size() != recordSize)
        return fail("record of " + std::to_string(record.size()) + " characters instead of " + std::to_string(recordSize));
    if (recordSize < static_cast<std::size_t>(kRecordHeader))
        return fail("record size too small");
    UserRecord r;
    r.prefix = std::string(record.substr(0, 2));
    r.master = record[2];
    r.id = std::string(record.substr(3, 4));
    r.index = record[7];
    r.reserved = std::string(record.substr(8, 10));
    if (r.master != '0' && r.master != '1')
        return fail("master flag is neither 0 nor 1");
    if (!isFileSafeId(r.id))
        return fail("user ID unfit for a file name");
    auto templ = fromHex(record.substr(kRecordHeader));
    if (!templ)
        return fail("template is not hex");
    r.templ = std::move(*templ);
    return r;
}

std::string templateFileName(char master, std::string_view id, char index)
{
    std::string name(1, master == '0' ? 'M' : 'U');
    name += id;
    name += '_';
    name += index;
    name += ".QFR";
    return name;
}

char nextIndexChar(const std::vector<std::string> &fileNames, std::string_view id)
{
    int count = 0;
    for (const auto &n : fileNames)
        if (n.find(id) != std::string::npos)
            ++count;
    return "0123456789ABCDEF"[(count + 1) % 16];
}

TemplateFolder::TemplateFolder(const std::string &workingFolder)
    : m_path(suite::joinPath(workingFolder, kDataFolder)) {}

bool TemplateFolder::ensure(std::string *error) const
{
    std::error_code ec;
    fs::create_directories(m_path, ec);
    if (ec || !fs::is_directory(m_path)) {
        if (error)
            *error = "cannot create " + m_path + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

std::vector<TemplateFolder::FileInfo> TemplateFolder::scan() const
{
    std::vector<FileInfo> files;
    DIR *dir = ::opendir(m_path.c_str());
    if (!dir)
        return files;
    while (const dirent *e = ::readdir(dir)) {
        std::string_view name(e->d_name);
        if (name.size() < 4)
            continue;
        std::string_view ext = name.substr(name.size() - 4);
        if (ext[0] != '.' || std::toupper(static_cast<unsigned char>(ext[1])) != 'Q'
            || std::toupper(static_cast<unsigned char>(ext[2])) != 'F' || std::toupper(static_cast<unsigned char>(ext[3])) != 'R')
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({std::string(name), static_cast<std::uint64_t>(st.st_size),
                         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                         static_cast<std::uint64_t>(st.st_ino)});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const FileInfo &a, const FileInfo &b) { return a.name < b.name; });
    return files;
}

std::vector<std::string> TemplateFolder::fileNames() const
{
    std::vector<std::string> names;
    for (auto &f : scan())
        names.push_back(std::move(f.name));
    return names;
}

std::string TemplateFolder::filePath(const std::string &name) const
{
    return suite::joinPath(m_path, name);
}

std::optional<std::string> TemplateFolder::writeRecord(std::string_view record, std::string *error) const
{
    if (record.size() < static_cast<std::size_t>(kRecordHeader)) {
        if (error)
            *error = "record too short";
        return std::nullopt;
    }
    std::string_view id = record.substr(3, 4);
    if (!isFileSafeId(id)) {
        if (error)
            *error = "user ID unfit for a file name";
        return std::nullopt;
    }
    if (!ensure(error))
        return std::nullopt;
    std::string path = filePath(templateFileName(record[2], id, record[7]));
    if (!suite::writeFileAtomic(path, record, error))
        return std::nullopt;
    return path;
}

std::optional<std::string> TemplateFolder::readRecord(const std::string &name, std::size_t recordSize,
                                                      std::string *error) const
{
    auto content = suite::readFile(filePath(name), error);
    if (!content)
        return std::nullopt;
    if (!checkRecordShape(*content, recordSize, error))
        return std::nullopt;
    return content;
}

} // namespace deskmimic
