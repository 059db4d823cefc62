// The length of a displacement rounded to a float, as
// float(std::hypot(dx, dy)) gives it, mostly without the library call.
// Plain C++.
#pragma once

#include <cmath>

namespace pelorin {

// The square root of the sum of squares lies within a few units in the
// last place of the exact length, and so does hypot; where a margin
// thousands of times wider on either side of the root still rounds to
// one float, that is hypot's float too. Elsewhere (about one length in a
// million, or a length so large or small that the squares lose their
// precision) the library decides.
inline float floatLength(double dx, double dy)
{
    const double root = std::sqrt(dx * dx + dy * dy);
    constexpr double kMargin = 0x1p-40;
    const float below = float(root * (1.0 - kMargin)), above = float(root * (1.0 + kMargin));
    if (below == above && root > 0x1p-400 && root < 0x1p400)
        return below;
    return float(std::hypot(dx, dy));
}

} // namespace pelorin
