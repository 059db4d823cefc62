// The wavelet decomposition of the image into 64 subbands and back: a
// two-channel filter bank applied to rows and columns, cascaded over a fixed
// tree, with symmetric extension at the edges.
#pragma once

#include <array>
#include <vector>

#include "format.h"

namespace wsq::detail {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One split of a rectangle into four: rows are filtered, then columns. When
// a direction is inverted the highpass half comes first, which keeps the
// subbands in frequency order after an earlier highpass stage.
struct Split {
    Rect r;
    bool invRows = false;
    bool invCols = false;
};

struct Tree {
    std::vector<Split> splits;                 // in analysis order
    std::array<Rect, kSubbands> subbands{};
};

Tree buildTree(int width, int height);

// In place on a width x height image (row after row).
void analyse(std::vector<float> &image, int width, const Tree &tree, const Filters &filters);
void synthesise(std::vector<float> &image, int width, const Tree &tree, const Filters &filters);

} // namespace wsq::detail
