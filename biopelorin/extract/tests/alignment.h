// Alignment of two minutia sets, independent of the library's matcher, for
// the accuracy checks of extraction: every minutia pair whose directions are
// within 60 degrees proposes a rotation and translation, and the alignment
// that pairs the most minutiae (within 12 pixels and 25 degrees) counts.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "extract/extract.h"

namespace pelorin::testdata {

struct Point {
    double row, column;
    int direction;
};

inline int angleDiff(int a, int b)
{
    const int d = ((a - b) % 360 + 360) % 360;
    return d > 180 ? 360 - d : d;
}

// Number of one-to-one pairs within 12 pixels and 25 degrees when a is
// rotated by rot degrees about the origin and moved by (ty, tx).
inline int pairsUnder(const std::vector<Point> &a, const std::vector<Point> &b, int rot, double ty, double tx)
{
    const double r = rot * std::numbers::pi / 180.0;
    // Directions are counter-clockwise on screen: rows grow downwards.
    const double c = std::cos(r), s = std::sin(r);
    std::vector<bool> used(b.size(), false);
    int pairs = 0;
    for (const Point &p : a) {
        const double x = c * p.column + s * p.row + tx;
        const double y = -s * p.column + c * p.row + ty;
        const int dir = (p.direction + rot + 360) % 360;
        int best = -1;
        double bestD = 144;
        for (std::size_t k = 0; k < b.size(); ++k) {
            if (used[k])
                continue;
            const double dy = b[k].row - y, dx = b[k].column - x;
            const double d2 = dy * dy + dx * dx;
            if (d2 < bestD && angleDiff(dir, b[k].direction) <= 25) {
                bestD = d2;
                best = int(k);
            }
        }
        if (best >= 0) {
            used[std::size_t(best)] = true;
            ++pairs;
        }
    }
    return pairs;
}

struct Alignment {
    int pairs = 0;
    int rotation = 0; // degrees, counter-clockwise on screen
    double rowShift = 0, columnShift = 0;
};

// The alignment of a onto b that pairs the most minutiae.
inline Alignment bestAlignment(const std::vector<Point> &a, const std::vector<Point> &b)
{
    Alignment best;
    for (const Point &p : a)
        for (const Point &q : b) {
            const int rot = ((q.direction - p.direction) % 360 + 360) % 360;
            if (rot > 60 && rot < 300)
                continue; // impressions are not turned by more than that
            const double r = rot * std::numbers::pi / 180.0;
            const double c = std::cos(r), s = std::sin(r);
            const double tx = q.column - (c * p.column + s * p.row);
            const double ty = q.row - (-s * p.column + c * p.row);
            const int n = pairsUnder(a, b, rot, ty, tx);
            if (n > best.pairs)
                best = {n, rot, ty, tx};
        }
    return best;
}

// Paired share: pairs squared over the product of the two counts.
inline double score(const std::vector<Point> &a, const std::vector<Point> &b)
{
    if (a.size() < 3 || b.size() < 3)
        return 0;
    const int best = bestAlignment(a, b).pairs;
    return double(best) * best / (double(a.size()) * double(b.size()));
}

inline std::vector<Point> pointsOf(const std::vector<FoundMinutia> &found)
{
    std::vector<Point> pts;
    for (const FoundMinutia &f : found)
        pts.push_back({double(f.m.row), double(f.m.column), f.m.direction});
    return pts;
}

} // namespace pelorin::testdata
