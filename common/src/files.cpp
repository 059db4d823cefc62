#include "suite/files.h"

#include "suite/fileio.h"

namespace suite {

std::optional<std::string> DiskFiles::read(const std::string &path, std::string *error)
{
    return readFile(path, error);
}

bool DiskFiles::write(const std::string &path, std::string_view bytes, std::string *error)
{
    return writeFileAtomic(path, bytes, error);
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
    if (failWrites.count(path)) {
        if (error)
            *error = "Cannot write \"" + path + "\": Input/output error";
        return false;
    }
    files[path] = std::string(bytes);
    return true;
}

bool MemoryFiles::exists(const std::string &path)
{
    return files.count(path) != 0;
}

} // namespace suite
