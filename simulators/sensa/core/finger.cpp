#include "finger.h"

#include "suite/fileio.h"
#include "suite/pgm.h"

namespace sensasim {

std::optional<Image> loadFingerImage(const std::string &path, std::string *error)
{
    auto bytes = suite::readFile(path, error);
    if (!bytes)
        return std::nullopt;
    if (bytes->size() == 352u * 288u && bytes->compare(0, 2, "P5") != 0)
        return Image(bytes->begin(), bytes->end());
    auto pgm = suite::parsePgm(*bytes, error);
    if (!pgm)
        return std::nullopt;
    return suite::fitCentred(*pgm, 352, 288).pixels;
}

} // namespace sensasim
