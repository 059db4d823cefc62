/*
 * Judges each captured image by the grey levels of its bright pixels and steers an index into a
 * table of exposure bytes. judgeFrame counts pixels above the bright level and averages their grey
 * level. It then restarts, accepts, gives up, or moves the index by exposureStep and counts
 * another adjusting frame. reset must run with the chosen table before judging, so that
 * exposureByte matches the starting index.
 */
#include "exposure.h"

#include <cstdlib>

namespace pelorin {

int exposureStep(int mean)
{
    struct Band {
        int upTo;
        int step;
    };
    static constexpr Band bands[] = {
        {39, 6},   {47, 5},   {55, 4},   {63, 3},   {71, 2},   {79, 1},
        {100, 0},  {110, -2}, {120, -3}, {132, -4}, {145, -5}, {255, -6},
    };
    // The bands are tried in order and the first upper bound not below the mean wins. For example,
    // a mean of 30 gives +6 and 105 gives -2.
    for (const Band &b : bands) {
        if (mean <= b.upTo)
            return b.step;
    }
    return -6;
}

void ExposureState::restart()
{
    index = kExposureStart;
    adjustingFrames = 0;
    exposureByte = table[kExposureStart];
}

void ExposureState::reset(const ExposureTable &t)
{
    table = t;
    restart();
    previousBright = 0;
}

int judgeFrame(ExposureState &s, const std::uint8_t *image)
{
    s.histogram.fill(0);
    for (int i = 0; i < kImageSize; ++i)
        ++s.histogram[image[i]];

    std::int64_t bright = 0;
    std::int64_t sum = 0;
    for (std::size_t v = kBrightLevel + 1; v < s.histogram.size(); ++v) {
        bright += s.histogram[v];
        sum += std::int64_t(v) * s.histogram[v];
    }
    // With no finger the counters restart, but previousBright keeps the last finger frame's count.
    if (bright <= kFingerPixels) {
        s.restart();
        return kNoFinger;
    }

    const int mean = static_cast<int>(sum / bright);
    const std::int64_t change = std::llabs(bright - s.previousBright);
    s.previousBright = static_cast<std::int32_t>(bright);

    const int f = s.adjustingFrames;
    const bool inRange = mean >= kTargetLow && mean <= kTargetHigh;
    // Acceptance is checked before giving up, so a stable in-range frame still wins on the frame
    // that would have hit the limit.
    if (f >= kSettleFrames && inRange && change < kStableChange && bright > kAcceptPixels)
        return kAccepted;
    if (bright > kAcceptPixels && f >= kLowIndexFrames && s.index <= kLowIndex)
        return kAcceptedLow;
    if (f >= kGiveUpFrames) {
        s.restart();
        return kNoFinger;
    }
    if (f >= kSettleFrames && !inRange) {
        // Example: index 28 with mean 30 gives 28 + 6 = 34, which is clamped to 30.
        int e = s.index + exposureStep(mean);
        if (e > kExposureTop)
            e = kExposureTop;
        if (e < 0)
            e = 0;
        s.index = e;
        s.exposureByte = s.table[static_cast<std::size_t>(e)];
    }
    ++s.adjustingFrames;
    return kAdjusting;
}

} // namespace pelorin
