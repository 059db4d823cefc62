#include "suite/comport.h"

#include "suite/fileio.h"

#include <sys/stat.h>

namespace suite {

std::string serialDevicePath(const std::string &programFolder, long comNumber)
{
    std::string link = joinPath(joinPath(programFolder, "dosdevices"), "com" + std::to_string(comNumber));
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0)
        return link;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

} // namespace suite
