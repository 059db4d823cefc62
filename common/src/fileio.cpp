#include "suite/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

bool setError(FileError &error, FileAction action, const std::string &path)
{
    error = {action, path, errno};
    return false;
}

std::string tempPattern(const std::string &path)
{
    return path + ".tmp-XXXXXX";
}

} // namespace

std::optional<std::string> readFile(const std::string &path, FileError &error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, FileAction::Open, path);
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, FileAction::Read, path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

bool writeFileAtomic(const std::string &path, std::string_view bytes, FileError &error)
{
    std::string tmp = tempPattern(path);
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return setError(error, FileAction::Create, path);
    struct stat st {};
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, FileAction::Write, path);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        setError(error, FileAction::Write, path);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        setError(error, FileAction::Replace, path);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool probeWritable(const std::string &path, FileError &error)
{
    std::string tmp = tempPattern(path);
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        std::string folder = folderOf(path);
        return setError(error, FileAction::CreateIn, folder.empty() ? std::string(".") : folder);
    }
    ::close(fd);
    ::unlink(tmp.c_str());
    return true;
}

std::optional<std::string> readFile(const std::string &path, std::string *error)
{
    FileError e;
    auto data = readFile(path, e);
    if (!data && error)
        *error = fileErrorTextEnglish(e);
    return data;
}

bool writeFileAtomic(const std::string &path, std::string_view bytes, std::string *error)
{
    FileError e;
    bool ok = writeFileAtomic(path, bytes, e);
    if (!ok && error)
        *error = fileErrorTextEnglish(e);
    return ok;
}

bool probeWritable(const std::string &path, std::string *error)
{
    FileError e;
    bool ok = probeWritable(path, e);
    if (!ok && error)
        *error = fileErrorTextEnglish(e);
    return ok;
}

bool fileExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folderOf(const std::string &path)
{
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

bool hasFolderPart(std::string_view path)
{
    return path.find_first_of("/\\") != std::string_view::npos
           || (path.size() >= 2 && path[1] == ':');
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

} // namespace suite
