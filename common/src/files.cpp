#include "suite/files.h"

#include "suite/fileio.h"

#include <cerrno>

namespace suite {

namespace {

std::string word(DiskFiles::Wording wording, const FileError &e)
{
    return wording == DiskFiles::Wording::Portuguese ? fileErrorText(e) : fileErrorTextEnglish(e);
}

} // namespace

std::optional<std::string> DiskFiles::read(const std::string &path, std::string *error)
{
    FileError e;
    auto data = readFile(path, e);
    if (!data && error)
        *error = word(m_wording, e);
    return data;
}

bool DiskFiles::write(const std::string &path, std::string_view bytes, std::string *error)
{
    FileError e;
    if (writeFileAtomic(path, bytes, e))
        return true;
    if (error)
        *error = word(m_wording, e);
    return false;
}

bool DiskFiles::probeWrite(const std::string &path, std::string *error)
{
    FileError e;
    if (probeWritable(path, e))
        return true;
    if (error)
        *error = word(m_wording, e);
    return false;
}

bool DiskFiles::exists(const std::string &path)
{
    return fileExists(path);
}

std::optional<std::string> MemoryFiles::read(const std::string &path, std::string *error)
{
    auto it = files.find(path);
    if (it == files.end()) {
        if (error)
            *error = "Cannot open \"" + path + "\": No such file or directory";
        return std::nullopt;
    }
    return it->second;
}

bool MemoryFiles::write(const std::string &path, std::string_view bytes, std::string *error)
{
    ++writes;
    if (readOnlyFolders.count(folderOf(path))) {
        if (error)
            *error = fileErrorTextEnglish({FileAction::Create, path, EACCES});
        return false;
    }
    if (failWrites.count(path)) {
        if (error)
            *error = "Cannot write \"" + path + "\": Input/output error";
        return false;
    }
    files[path] = std::string(bytes);
    return true;
}

bool MemoryFiles::probeWrite(const std::string &path, std::string *error)
{
    if (!readOnlyFolders.count(folderOf(path)))
        return true;
    if (error)
        *error = fileErrorTextEnglish({FileAction::CreateIn, folderOf(path), EACCES});
    return false;
}

bool MemoryFiles::exists(const std::string &path)
{
    return files.count(path) != 0;
}

} // namespace suite
