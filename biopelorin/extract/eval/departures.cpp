/*
 * Measures how far one print's extraction departs from a reference extraction of the same print,
 * stage by stage. The mask departure is taken over every pixel either mask holds, while the grey
 * and binary differences use only the pixels both masks hold. Skeleton and minutia departures ask
 * whether the reference's features reappear near the same place in the other extraction.
 */
#include "extract/eval/departures.h"

#include <cstdlib>

namespace pelorin::perturb {

namespace {

// The image is 352 x 288 pixels. kNear is the largest row or column distance at which two minutiae
// of the same kind still count as the same one.
constexpr int kW = 352, kH = 288;
constexpr int kNear = 6;

// Returns true if any pixel of the 3 x 3 neighbourhood holds skeleton (255); neighbours outside
// the image are skipped.
bool ridgeNear(const std::vector<std::uint8_t> &skeleton, int r, int c)
{
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int rr = r + dr, cc = c + dc;
            if (rr >= 0 && rr < kH && cc >= 0 && cc < kW && skeleton[std::size_t(rr * kW + cc)] == 255)
                return true;
        }
    return false;
}

} // namespace

Departures compareStages(const ExtractionStages &reference, const ExtractionStages &other)
{
    Departures d;
    const std::size_t n = std::size_t(kW * kH);
    // If any stage has a size other than 352 x 288, every departure stays zero.
    if (reference.mask.size() != n || other.mask.size() != n || reference.normalised.size() != n ||
        other.normalised.size() != n || reference.enhanced.size() != n || other.enhanced.size() != n ||
        reference.binary.size() != n || other.binary.size() != n || reference.skeleton.size() != n ||
        other.skeleton.size() != n)
        return d;
    long either = 0, onlyOne = 0, both = 0, binaryApart = 0;
    double normalisedApart = 0, enhancedApart = 0;
    long skeletonPixels = 0, skeletonLost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool a = reference.mask[i] != 0, b = other.mask[i] != 0;
        either += a || b;
        onlyOne += a != b;
        if (a && b) {
            ++both;
            normalisedApart += std::abs(int(reference.normalised[i]) - int(other.normalised[i]));
            enhancedApart += std::abs(int(reference.enhanced[i]) - int(other.enhanced[i]));
            binaryApart += (reference.binary[i] != 0) != (other.binary[i] != 0);
        }
        // Skeleton pixels are counted over the whole image, not only inside the masks.
        if (reference.skeleton[i] == 255) {
            ++skeletonPixels;
            skeletonLost += !ridgeNear(other.skeleton, int(i) / kW, int(i) % kW);
        }
    }
    if (either)
        d.mask = double(onlyOne) / double(either);
    if (both) {
        d.normalised = normalisedApart / double(both);
        d.enhanced = enhancedApart / double(both);
        d.binary = double(binaryApart) / double(both);
    }
    if (skeletonPixels)
        d.skeleton = double(skeletonLost) / double(skeletonPixels);
    // The break counts each reference minutia at most once. One minutia of the other extraction
    // may still match several reference minutiae.
    int kept = 0;
    for (const FoundMinutia &f : reference.minutiae)
        for (const FoundMinutia &g : other.minutiae)
            if (f.bifurcation == g.bifurcation && std::abs(f.m.row - g.m.row) <= kNear &&
                std::abs(f.m.column - g.m.column) <= kNear) {
                ++kept;
                break;
            }
    if (!reference.minutiae.empty())
        d.minutiae = double(kept) / double(reference.minutiae.size());
    // This count is negative when the other extraction finds fewer minutiae.
    d.count = int(other.minutiae.size()) - int(reference.minutiae.size());
    return d;
}

} // namespace pelorin::perturb
