#include "test_support.h"

#include "extract/tests/pgm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelorin::test {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

std::vector<Minutia> randomFinger(std::mt19937 &rng, int count)
{
    std::uniform_int_distribution<int> row(20, kMatchImageRows - 21), col(20, kMatchImageCols - 21),
        dir(0, 359);
    std::vector<Minutia> out;
    int guard = 0;
    while (int(out.size()) < count && guard++ < 100000) {
        Minutia m{row(rng), col(rng), dir(rng)};
        bool close = false;
        for (const Minutia &o : out)
            close = close || (o.row - m.row) * (o.row - m.row) + (o.column - m.column) * (o.column - m.column) < 14 * 14;
        if (!close)
            out.push_back(m);
    }
    return out;
}

std::vector<Minutia> reimpress(const std::vector<Minutia> &f, std::mt19937 &rng, double angle,
                               int dx, int dy, int jitter, int drop, int add)
{
    std::vector<Minutia> src = f;
    std::shuffle(src.begin(), src.end(), rng);
    src.resize(std::size_t(std::max(0, int(src.size()) - drop)));
    const double th = angle * kPi / 180.0, c = std::cos(th), s = std::sin(th);
    const double cy = kMatchImageRows / 2.0, cx = kMatchImageCols / 2.0;
    std::uniform_int_distribution<int> j(-jitter, jitter), dj(-5, 5);
    std::vector<Minutia> out;
    for (const Minutia &m : src) {
        // Screen rotation by angle (clockwise on screen, rows grow downwards):
        // a direction counted counter-clockwise loses angle degrees.
        const double x = m.column - cx, y = m.row - cy;
        const int col = int(std::lround(c * x - s * y + cx)) + dx + j(rng);
        const int row = int(std::lround(s * x + c * y + cy)) + dy + j(rng);
        if (row < 0 || row >= kMatchImageRows || col < 0 || col >= kMatchImageCols)
            continue;
        const int dir = ((m.direction - int(std::lround(angle)) + dj(rng)) % 360 + 360) % 360;
        out.push_back({row, col, dir});
    }
    const auto extra = randomFinger(rng, add);
    out.insert(out.end(), extra.begin(), extra.end());
    std::shuffle(out.begin(), out.end(), rng);
    if (out.size() > 99)
        out.resize(99);
    return out;
}

static std::vector<std::uint32_t> words(const std::vector<Minutia> &m)
{
    std::vector<std::uint32_t> w;
    for (const Minutia &x : m)
        w.push_back(packMinutia(x));
    return w;
}

Bytes template9052(const std::vector<Minutia> &m, const DegreeMap *degrees)
{
    Bytes t(kTemplateSize);
    const auto w = words(m);
    buildTemplate(w.data(), int(w.size()), degrees, t.data());
    return t;
}

Bytes template404(const std::vector<Minutia> &m)
{
    Bytes t(kCompactSize);
    const auto w = words(m);
    writeCompact(w.data(), int(w.size()), t.data());
    return t;
}

Bytes record(const std::vector<Minutia> &m, const DegreeMap *degrees)
{
    Bytes r(kRecordSize);
    const auto w = words(m);
    writeFeatureRecord(w.data(), int(w.size()), degrees, r.data());
    return r;
}

DegreeMap syntheticDegrees(double angle)
{
    DegreeMap map;
    const double th = angle * kPi / 180.0, c = std::cos(th), s = std::sin(th);
    const double cy = kMatchImageRows / 2.0, cx = kMatchImageCols / 2.0;
    for (int br = 0; br < kDegreeMapRows; ++br)
        for (int bc = 0; bc < kDegreeMapColumns; ++bc) {
            // Centre of the block in image coordinates, carried back into
            // the unrotated frame of the pattern.
            const double y = br * 8 + 4 - 16 - cy, x = bc * 8 + 4 - 16 - cx;
            const double ux = c * x + s * y, uy = -s * x + c * y;
            // Loop: orientation half the angle around a core, plus the rotation.
            double o = std::atan2(uy + 30.0, ux) * 90.0 / kPi + 90.0 + angle;
            o = std::fmod(std::fmod(o, 180.0) + 180.0, 180.0);
            map.value[br * kDegreeMapColumns + bc] = std::uint16_t(1 + int(o) % 180);
        }
    return map;
}

std::string fingerprintPath(int finger, int impression)
{
    return testdata::fingerprintPath(finger, impression);
}

bool loadFingerprint(int finger, int impression, Bytes &image)
{
    image = testdata::readPgm(fingerprintPath(finger, impression), kMatchImageCols, kMatchImageRows);
    return !image.empty();
}

} // namespace pelorin::test
