#include "deskmimic/imagefile.h"

#include "suite/bmp.h"
#include "suite/fileio.h"

#include <algorithm>

namespace deskmimic {

std::string captureImageFile(int capture)
{
    return "capture" + std::to_string(capture + 1) + ".bmp";
}

suite::GreyImage invertedImage(const ModuleImage &image)
{
    suite::GreyImage out{image.width, image.height, image.pixels};
    for (auto &p : out.pixels)
        p = static_cast<std::uint8_t>(255 - p);
    return out;
}

ModuleImage reframeSmall(const ModuleImage &in)
{
    const int w = in.width, h = in.height;
    if (w <= 0 || h <= 0 || in.pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return in;
    auto at = [&](int r, int c) { return in.pixels[static_cast<std::size_t>(r) * w + c]; };
    int firstRow = h, firstCol = w;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (at(r, c) > 50) {
                firstRow = std::min(firstRow, r);
                firstCol = std::min(firstCol, c);
            }
    if (firstRow == h)
        return in;   // nothing above 50: nothing to frame
    const int top = std::max(0, firstRow - 8);
    const int left = std::max(0, firstCol - 8);
    // The frame is 128/144 of the short side and 156/176 of the long side;
    // a frame that would run past the image takes its last row or column.
    ModuleImage out = in;
    for (int r = 0; r < h; ++r) {
        const int sr = std::min(h - 1, top + static_cast<int>(r * 0.888));
        for (int c = 0; c < w; ++c) {
            const int sc = std::min(w - 1, left + static_cast<int>(c * 0.886));
            out.pixels[static_cast<std::size_t>(r) * w + c] = at(sr, sc);
        }
    }
    return out;
}

bool writeImageFile(const std::string &folder, const std::string &name, const ModuleImage &image, std::string *error)
{
    auto bytes = suite::encodeBmp8(invertedImage(image));
    if (!bytes) {
        if (error)
            *error = "the image has no pixels";
        return false;
    }
    return suite::writeFileAtomic(folder + "/" + name, *bytes, error);
}

} // namespace deskmimic
