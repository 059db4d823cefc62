// Finger detection and automatic exposure on synthetic images of known
// bright count and mean.
#include <gtest/gtest.h>

#include <vector>

#include "exposure.h"

using namespace pelorin;

namespace {

// `bright` pixels at grey `value`, the rest black.
std::vector<std::uint8_t> image(int bright, int value)
{
    // Only the first `bright` pixels are set, so the histogram holds `bright` entries at `value`
    // and the rest at 0. `bright` must not exceed kImageSize.
    std::vector<std::uint8_t> img(kImageSize, 0);
    for (int i = 0; i < bright; ++i)
        img[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    return img;
}

// Builds the state that an open device leaves behind: it is reset from the chosen table, so the
// index starts at 15 and exposureByte holds that table's entry.
ExposureState opened(const ExposureTable &t = kExposureUsb20)
{
    ExposureState s;
    s.reset(t);
    return s;
}

} // namespace

TEST(Exposure, StepTableBands)
{
    // Each pair is a mean and its expected step, and the pairs sit on both edges of every band.
    // For example, 39 and 40 straddle the change from 6 to 5, and everything from 80 to 100 gives
    // 0. No mean gives -1: 100 gives 0 and 101 gives -2.
    struct Case {
        int mean, step;
    } cases[] = {
        {0, 6},    {39, 6},   {40, 5},   {47, 5},   {48, 4},   {55, 4},   {56, 3},
        {63, 3},   {64, 2},   {71, 2},   {72, 1},   {79, 1},   {80, 0},   {100, 0},
        {101, -2}, {110, -2}, {111, -3}, {120, -3}, {121, -4}, {132, -4}, {133, -5},
        {145, -5}, {146, -6}, {255, -6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exposureStep(c.mean), c.step) << "mean " << c.mean;
}

TEST(Exposure, DarkFrameRestartsExposure)
{
    ExposureState s = opened();
    s.index = 22;
    s.exposureByte = kExposureUsb20[22];
    s.adjustingFrames = 7;
    s.previousBright = 50000;

    // 4000 bright pixels is still no finger; faint pixels (10) never count.
    std::vector<std::uint8_t> img = image(4000, 200);
    // Pixels 4000 to 89999 are set to 10, which makes 86000 faint pixels. With 4000 bright pixels,
    // the remaining 101376 − 90000 pixels stay at 0.
    for (int i = 4000; i < 90000; ++i)
        img[static_cast<std::size_t>(i)] = 10;
    // No finger sends the index back to 15 with table byte 62 and clears adjustingFrames, but
    // previousBright keeps its old 50000.
    EXPECT_EQ(judgeFrame(s, img.data()), kNoFinger);
    EXPECT_EQ(s.index, 15);
    EXPECT_EQ(s.exposureByte, 62);
    EXPECT_EQ(s.adjustingFrames, 0);
    EXPECT_EQ(s.previousBright, 50000);
    EXPECT_EQ(s.histogram[10], 86000);
    EXPECT_EQ(s.histogram[0], kImageSize - 90000);

    // One more bright pixel is a finger.
    EXPECT_EQ(judgeFrame(s, image(4001, 200).data()), kAdjusting);
    EXPECT_EQ(s.previousBright, 4001);
}

TEST(Exposure, AcceptanceNeedsTwoAdjustingFramesAStableCountAndEnoughPixels)
{
    struct Case {
        const char *what;
        int counts[3];
        int mean;
        int third;
    } cases[] = {
        {"stable, in range", {20000, 20500, 22900}, 90, kAccepted},
        {"lower edge of range", {20000, 20000, 20000}, 80, kAccepted},
        {"upper edge of range", {20000, 20000, 20000}, 100, kAccepted},
        {"count changed by 3000", {20000, 20000, 23000}, 90, kAdjusting},
        {"only 15000 bright", {15000, 15000, 15000}, 90, kAdjusting},
    };
    // Each case runs three frames from a fresh state, and only the third can be accepted. The
    // index stays at 15 because means from 80 to 100 are in range. A jump of 3000 in the bright
    // count blocks acceptance, while the first case's smaller moves do not. 15000 bright pixels
    // are too few where 20000 are enough.
    for (const Case &c : cases) {
        ExposureState s = opened();
        EXPECT_EQ(judgeFrame(s, image(c.counts[0], c.mean).data()), kAdjusting) << c.what;
        EXPECT_EQ(judgeFrame(s, image(c.counts[1], c.mean).data()), kAdjusting) << c.what;
        EXPECT_EQ(judgeFrame(s, image(c.counts[2], c.mean).data()), c.third) << c.what;
        EXPECT_EQ(s.index, 15) << c.what;
    }
}

TEST(Exposure, IndexMovesOnlyOutsideTheRangeAndAfterTwoFrames)
{
    struct Case {
        int mean, index;
    } cases[] = {{79, 16}, {80, 15}, {100, 15}, {101, 13}, {30, 21}, {200, 9}};
    for (const Case &c : cases) {
        ExposureState s = opened();
        // Bright counts that swing by 5000 keep every frame from being accepted.
        judgeFrame(s, image(20000, c.mean).data());
        judgeFrame(s, image(25000, c.mean).data());
        EXPECT_EQ(s.index, 15) << "mean " << c.mean << ": no change in the first two frames";
        // The third frame is the first that moves the index, and adjustingFrames counts all three
        // frames.
        EXPECT_EQ(judgeFrame(s, image(20000, c.mean).data()), kAdjusting);
        EXPECT_EQ(s.index, c.index) << "mean " << c.mean;
        EXPECT_EQ(s.exposureByte, kExposureUsb20[static_cast<std::size_t>(c.index)]);
        EXPECT_EQ(s.adjustingFrames, 3);
    }
}

TEST(Exposure, TooDarkFingerClimbsToTheTopAndGivesUpAfter25Frames)
{
    // On the USB 1.1 table the entry at index 15 is 35 and the entry at index 30 is 255.
    ExposureState s = opened(kExposureUsb11);
    const std::vector<std::uint8_t> dim = image(30000, 30);
    std::vector<int> indices;
    for (int frame = 0; frame < 25; ++frame) {
        ASSERT_EQ(judgeFrame(s, dim.data()), kAdjusting) << "frame " << frame;
        indices.push_back(s.index);
    }
    // The index holds at 15 for two frames, then climbs by 6 per frame, since mean 30 gives step
    // 6. It is capped at 30: 15, 21 and 27, then 30.
    const std::vector<int> start = {15, 15, 21, 27, 30, 30};
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 6), start);
    EXPECT_EQ(indices.back(), 30);
    EXPECT_EQ(s.exposureByte, 255);
    EXPECT_EQ(s.adjustingFrames, 25);

    // The 26th adjusting frame gives up: it is reported as no finger and the state is reset to
    // index 15 and byte 35.
    EXPECT_EQ(judgeFrame(s, dim.data()), kNoFinger);
    EXPECT_EQ(s.index, 15);
    EXPECT_EQ(s.exposureByte, 35);
    EXPECT_EQ(s.adjustingFrames, 0);
    // The count starts again.
    EXPECT_EQ(judgeFrame(s, dim.data()), kAdjusting);
    EXPECT_EQ(s.adjustingFrames, 1);
}

TEST(Exposure, VeryBrightFingerIsTakenAtALowIndex)
{
    // kAcceptedLow needs at least 6 adjusting frames, an index of 3 or lower and 20000 rather than
    // 15000 bright pixels. Each failing case breaks exactly one of these.
    struct Case {
        int frames, index, bright, result;
    } cases[] = {
        {6, 3, 20000, kAcceptedLow},
        {6, 0, 20000, kAcceptedLow},
        {5, 3, 20000, kAdjusting},   // not enough adjusting frames yet
        {6, 4, 20000, kAdjusting},   // index not low enough
        {6, 3, 15000, kAdjusting},   // too few bright pixels
    };
    for (const Case &c : cases) {
        ExposureState s = opened();
        s.index = c.index;
        // The byte is taken from the table so that it agrees with the forced index.
        s.exposureByte = s.table[static_cast<std::size_t>(c.index)];
        s.adjustingFrames = c.frames;
        s.previousBright = c.bright;
        EXPECT_EQ(judgeFrame(s, image(c.bright, 180).data()), c.result)
            << c.frames << " frames, index " << c.index << ", " << c.bright << " bright";
    }
}
