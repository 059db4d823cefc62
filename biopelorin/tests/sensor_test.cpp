// The sensor entries of the library against the substitute sensor's core,
// served in-process through a test back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "biopelorin.h"
#include "core_backend.h"
#include "scale.h"
#include "sensor.h"

using namespace pelorin;
using pelorinsensor::FingerImage;
using pelorinsensor::SensorConfig;
using pelorinsensor::SensorCore;
using pelorintest::CoreBackend;

namespace fs = std::filesystem;

namespace {

FingerImage loadFinger(const std::string &name)
{
    // An unreadable file yields an empty byte vector, which is then handed to parseFinger.
    std::ifstream in(std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name,
                     std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return pelorinsensor::parseFinger(bytes);
}

// Copies a packet's bytes so it can be compared with the core's recorded packets.
std::vector<std::uint8_t> bytesOf(const Packet &p) { return {p.begin(), p.end()}; }

// Mean grey of the pixels above 10, as the exposure control sees it.
int brightMean(const std::vector<std::uint8_t> &img)
{
    long sum = 0, n = 0;
    for (auto v : img)
        if (v > 10) {
            sum += v;
            ++n;
        }
    // Uses the same cut above 10 as the exposure control, and returns 0 when no pixel passes
    // instead of dividing by zero.
    return n ? static_cast<int>(sum / n) : 0;
}

std::size_t countOf(const std::vector<std::uint32_t> &codes, std::uint32_t code, std::size_t from = 0)
{
    // Counts a control code from index `from` onward, so a test can count only the calls made
    // after a mark. `from` must not exceed codes.size().
    return static_cast<std::size_t>(std::count(codes.begin() + static_cast<std::ptrdiff_t>(from), codes.end(), code));
}

class SensorTest : public ::testing::Test {
protected:
    void start(SensorConfig config = {}, std::vector<FingerImage> fingers = {}, int device = 0)
    {
        // Replaces the core and back end, then installs the new back end as the library's device
        // source. If a device were still open, the state's link would refer to the destroyed back
        // end, so looping tests call resetLibrary before calling start again.
        core = std::make_unique<SensorCore>(std::move(config), std::move(fingers));
        backend = std::make_unique<CoreBackend>(*core, device);
        setDeviceBackend(backend.get());
        captureDir = fs::path(::testing::TempDir()) /
                     ("pelorin-capture-" + std::to_string(::getpid()));
        // Emptying the folder first keeps a capture file left by an earlier run from satisfying
        // the fs::exists checks.
        fs::remove_all(captureDir);
        fs::create_directories(captureDir);
        ::setenv("PELORIN_CAPTURE_DIR", captureDir.c_str(), 1);
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the state drops its link while the
        // back end it refers to still exists.
        pelorintest::resetLibrary();
        fs::remove_all(captureDir);
    }

    std::vector<std::uint8_t> capturedFile() const
    {
        std::ifstream in(captureDir / "CaptureImage.raw", std::ios::binary);
        // Returns an empty vector when no capture file was written.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Requires at least one packet to have been sent.
    const std::vector<std::uint8_t> &lastPacket() const { return core->packets().back(); }

    std::unique_ptr<SensorCore> core;
    std::unique_ptr<CoreBackend> backend;
    fs::path captureDir;
    // Filled with 0xAB so that a call which leaves the buffer untouched can be detected.
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kImageSize, 0xAB);
};

} // namespace

TEST(Scale, FramePixelsLandWhereTheLibraryReadsThem)
{
    std::vector<std::uint8_t> raw(kFrameSize);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            raw[std::size_t(y * kFrameWidth + x)] = static_cast<std::uint8_t>(y * 7 + x * 3);
    std::vector<std::uint8_t> img(kImageSize);
    scaleAndMirror(raw.data(), img.data());
    for (int r : {0, 1, 3, 4, 143, 286, 287}) {
        for (int c : {0, 1, 3, 4, 200, 350, 351}) {
            // Output row r and column c sample frame row r*10/8 and column c*10/8, and are stored
            // mirrored at column 351 − c. For example, r = 287 gives 2870/8 = 358 and c = 351
            // gives 438.
            const int y = r * 10 / 8, x = c * 10 / 8;
            EXPECT_EQ(img[std::size_t(r * kImageWidth + (351 - c))], raw[std::size_t(y * kFrameWidth + x)])
                << "row " << r << " column " << c;
        }
    }
    // Last row and column sampled stay inside the frame.
    EXPECT_EQ(frameRowOf(287), 358);
    EXPECT_EQ(frameColumnOf(351), 438);

    // The substitute's frames undo the scaling and mirroring exactly.
    const FingerImage finger = pelorinsensor::syntheticFinger();
    // A frame built from the synthetic finger must come back equal to that finger, byte for byte,
    // after scaling and mirroring.
    scaleAndMirror(pelorinsensor::fingerFrame(finger, 90, 90, 1).data(), img.data());
    EXPECT_EQ(img, finger);
}

TEST_F(SensorTest, OpenInitialisesTheSensorInOrder)
{
    for (bool usb20 : {true, false}) {
        SCOPED_TRACE(usb20 ? "USB 2.0" : "USB 1.1");
        SensorConfig config;
        config.usb20 = usb20;
        start(config);
        ASSERT_EQ(OpenPelorinDevice(), 1);

        // The expected packets are four register writes, the window, bus-speed command 0x66, and
        // then sensor-on 0x6E and last step 0x6D. On USB 1.1, three more register writes, with
        // register 37 at 4, come before 0x6E.
        std::vector<std::vector<std::uint8_t>> expected = {
            bytesOf(registerPacket(48, 16)), bytesOf(registerPacket(37, 6)),
            bytesOf(registerPacket(38, 91)), bytesOf(registerPacket(39, 154)),
            bytesOf(windowPacket({0, 0, 440, 360})), bytesOf(makePacket(0x66))};
        if (!usb20) {
            expected.push_back(bytesOf(registerPacket(37, 4)));
            expected.push_back(bytesOf(registerPacket(38, 91)));
            expected.push_back(bytesOf(registerPacket(39, 154)));
        }
        expected.push_back(bytesOf(makePacket(0x6E)));
        expected.push_back(bytesOf(makePacket(0x6D)));
        EXPECT_EQ(core->packets(), expected);

        // The wire bytes of the window packet, spelled out.
        const std::vector<std::uint8_t> window = core->packets()[4];
        const std::vector<std::uint8_t> head(window.begin(), window.begin() + 10);
        // Command 0x6B is followed by column 0, row 0, width 440 (0x01B8) and height 360 (0x0168),
        // each as a 16-bit little-endian value. The leading 8 matches the count of bytes after the
        // command.
        EXPECT_EQ(head, (std::vector<std::uint8_t>{8, 0x6B, 0, 0, 0, 0, 0xB8, 1, 0x68, 1}));
        EXPECT_TRUE(std::all_of(window.begin() + 10, window.end(), [](auto b) { return b == 0; }));

        const LibraryState &s = state();
        EXPECT_EQ(s.device.busSpeed, usb20 ? 1 : 0);
        EXPECT_EQ(s.exposure.table, usb20 ? kExposureUsb20 : kExposureUsb11);
        EXPECT_EQ(s.exposure.index, 15);
        EXPECT_EQ(s.exposure.exposureByte, usb20 ? 62 : 35);
        // The stored window origin is 100,60 although the window packet sent 0,0. Frame requests
        // carry this stored origin.
        EXPECT_EQ(s.device.window.column, 100);
        EXPECT_EQ(s.device.window.row, 60);
        EXPECT_TRUE(core->ready());
        EXPECT_EQ(core->reg(37), usb20 ? 6 : 4);
        // A clean initialisation needs no pipe reset.
        EXPECT_EQ(countOf(backend->codes, kCtlResetPipe), 0u);

        // Already open: nothing more is sent.
        const std::size_t sent = core->packets().size();
        EXPECT_EQ(OpenPelorinDevice(), 1);
        EXPECT_EQ(core->packets().size(), sent);
        pelorintest::resetLibrary();
    }
}

TEST_F(SensorTest, ScanTriesEveryNameFivePasses)
{
    // Device 119 is the 120th name tried, so the first pass finds it after 120 attempts. With no
    // device, five passes of 120 names make 600 attempts.
    start({}, {}, 119);
    EXPECT_EQ(OpenPelorinDevice(), 1);
    EXPECT_EQ(backend->openAttempts, 120);
    pelorintest::resetLibrary();

    start();
    backend->absent = true;
    EXPECT_EQ(OpenPelorinDevice(), 0);
    EXPECT_EQ(backend->openAttempts, 600);
    // After a failed scan, every entry that needs the sensor reports failure.
    EXPECT_EQ(state().device.handle, nullptr);
    EXPECT_EQ(GetDeviceStatus(), 0);
    EXPECT_EQ(IsOperatingUsbMode(), 0);
    EXPECT_EQ(GetPelorinImage(image.data()), -1);
    EXPECT_EQ(ClosePelorinDevice(), 0);
}

TEST_F(SensorTest, FailedInitialisationKeepsTheDeviceOpen)
{
    struct Case {
        const char *what;
        int command;
        int times;
        bool failReset;
        int open;
        std::size_t resets;
    } cases[] = {
        {"window fails", 0x6B, -1, false, 0, 1},
        {"sensor-on fails", 0x6E, -1, false, 0, 0},
        {"last step fails", 0x6D, -1, false, 0, 0},
        {"register writes fail", 0x67, -1, false, 1, 4},
        {"bus speed fails, reset recovers", 0x66, 1, false, 1, 1},
        {"bus speed and reset fail", 0x66, 1, true, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SensorConfig config;
        config.failedCommands[c.command] = c.times;
        config.failReset = c.failReset;
        start(config);
        EXPECT_EQ(OpenPelorinDevice(), c.open);
        // The handle stays in the state even when open returns 0. That is why the second open
        // below finds the device open and returns 1.
        EXPECT_NE(state().device.handle, nullptr);
        EXPECT_EQ(countOf(backend->codes, kCtlResetPipe), c.resets);
        if (c.command == 0x66 && c.open == 1) {
            // When the bus-speed reply is lost, the library falls back to USB 1.1 and its exposure
            // table.
            EXPECT_EQ(state().device.busSpeed, 0) << "no reply read counts as USB 1.1";
            EXPECT_EQ(state().exposure.table, kExposureUsb11);
        }

        const std::size_t calls = backend->codes.size();
        EXPECT_EQ(OpenPelorinDevice(), 1);
        EXPECT_EQ(backend->codes.size(), calls) << "a second open initialises nothing";
        // The device was acquired only once across both opens.
        EXPECT_EQ(backend->opens, 1);
        pelorintest::resetLibrary();
    }
}

TEST_F(SensorTest, CloseSwitchesTheSensorOffAndReleasesIt)
{
    start();
    // Closing with nothing open returns 0.
    EXPECT_EQ(ClosePelorinDevice(), 0) << "nothing open";

    ASSERT_EQ(OpenPelorinDevice(), 1);
    EXPECT_EQ(ClosePelorinDevice(), 1);
    // The final packet sent is sensor-off, 0x6F.
    EXPECT_EQ(lastPacket(), bytesOf(makePacket(0x6F)));
    EXPECT_FALSE(core->powered());
    EXPECT_FALSE(backend->held);
    EXPECT_EQ(state().device.handle, nullptr);
    EXPECT_EQ(state().device.busSpeed, 0);

    // A close that cannot switch the sensor off keeps it open.
    ASSERT_EQ(OpenPelorinDevice(), 1);
    backend->unplugged = true;
    // Every control call fails, so sensor-off cannot be sent. Close returns 0 and keeps both the
    // handle and busSpeed.
    EXPECT_EQ(ClosePelorinDevice(), 0);
    EXPECT_NE(state().device.handle, nullptr);
    EXPECT_EQ(state().device.busSpeed, 1);
    EXPECT_EQ(countOf(backend->codes, kCtlResetPipe), 0u) << "no reset after sensor-off";

    // Switched off, but the handle did not close cleanly.
    backend->unplugged = false;
    backend->closeFails = true;
    // Sensor-off succeeds but the link's close reports failure. Close still returns 0, yet the
    // handle is dropped.
    EXPECT_EQ(ClosePelorinDevice(), 0);
    EXPECT_EQ(state().device.handle, nullptr);
}

TEST_F(SensorTest, StatusAndBusSpeedCallsCloseAnOpenSensor)
{
    for (bool usb20 : {true, false}) {
        SCOPED_TRACE(usb20 ? "USB 2.0" : "USB 1.1");
        SensorConfig config;
        config.usb20 = usb20;
        start(config);

        ASSERT_EQ(OpenPelorinDevice(), 1);
        // Reporting status also switches the sensor off and closes it.
        EXPECT_EQ(GetDeviceStatus(), 1);
        EXPECT_EQ(state().device.handle, nullptr);
        EXPECT_FALSE(core->powered());

        ASSERT_EQ(OpenPelorinDevice(), 1);
        // Reports the bus speed, 1 for USB 2.0, and then releases the device.
        EXPECT_EQ(IsOperatingUsbMode(), usb20 ? 1 : 0);
        EXPECT_EQ(state().device.handle, nullptr);
        EXPECT_FALSE(backend->held);

        // Called while closed, as hosts are meant to.
        EXPECT_EQ(IsOperatingUsbMode(), usb20 ? 1 : 0);
        EXPECT_EQ(GetDeviceStatus(), 1);
        EXPECT_EQ(state().device.handle, nullptr);
        // Both calls left the device closed, so a frame request fails.
        EXPECT_EQ(GetPelorinImage(image.data()), -1);
        pelorintest::resetLibrary();
    }
}

TEST_F(SensorTest, FrameRequestAndChunkedRead)
{
    start();
    ASSERT_EQ(OpenPelorinDevice(), 1);
    // Marks where this frame's control calls begin.
    const std::size_t before = backend->codes.size();
    EXPECT_EQ(GetPelorinImage(image.data()), 0) << "dark frame";

    // The frame request carries the stored window 100,60,440,360 and the starting exposure byte
    // 62.
    std::vector<std::uint8_t> expected = bytesOf(framePacket({100, 60, 440, 360}, 62));
    EXPECT_EQ(lastPacket(), expected);
    const std::vector<std::uint8_t> head(expected.begin(), expected.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{9, 0x69, 100, 0, 60, 0, 0xB8, 1, 0x68, 1, 62}));
    // 158,400 bytes in reads of 8192: 19 full ones and a last one of 2752.
    EXPECT_EQ(countOf(backend->codes, kCtlReadPipe, before), 20u);
    // A dark frame returns 0, leaves every pixel at 10 or below, and writes no capture file.
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto v) { return v <= 10; }));
    EXPECT_FALSE(fs::exists(captureDir / "CaptureImage.raw"));
}

TEST_F(SensorTest, FingerComesBackAsTheImage)
{
    const FingerImage finger = loadFinger("101_1.pgm");
    ASSERT_EQ(finger.size(), std::size_t(kImageSize));
    SensorConfig config;
    config.darkFrames = 0;
    config.reference = 62; // the starting exposure on USB 2.0
    start(config, {finger});
    ASSERT_EQ(OpenPelorinDevice(), 1);
    // Returns 1, still adjusting, with the delivered image equal to the finger.
    EXPECT_EQ(GetPelorinImage(image.data()), 1);
    EXPECT_EQ(image, finger);
}

TEST_F(SensorTest, DarkFrameRestoresTheStartingExposure)
{
    SensorConfig config;
    config.darkFrames = 1;
    config.fingerFrames = 4;
    config.reference = 20; // far too bright at the start: the index falls
    start(config);
    ASSERT_EQ(OpenPelorinDevice(), 1);
    // The first frame is dark and returns 0. The next four are finger frames that are too bright
    // at the start, so each returns 1 while the index falls below 15.
    EXPECT_EQ(GetPelorinImage(image.data()), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetPelorinImage(image.data()), 1);
    EXPECT_LT(state().exposure.index, 15);
    // Once the finger frames run out, a dark frame returns 0 and resets the index and count. The
    // next request then sends byte 62 again.
    EXPECT_EQ(GetPelorinImage(image.data()), 0);
    EXPECT_EQ(state().exposure.index, 15);
    EXPECT_EQ(state().exposure.adjustingFrames, 0);
    GetPelorinImage(image.data());
    EXPECT_EQ(core->lastExposure(), 62);
}

TEST_F(SensorTest, ConvergesOnARealFingerAndWritesTheAcceptedImage)
{
    const FingerImage finger = loadFinger("103_2.pgm");
    for (bool usb20 : {true, false}) {
        SCOPED_TRACE(usb20 ? "USB 2.0" : "USB 1.1");
        SensorConfig config;
        config.usb20 = usb20;
        config.darkFrames = 2;
        start(config, {finger});
        ASSERT_EQ(OpenPelorinDevice(), 1);
        EXPECT_EQ(GetPelorinImage(image.data()), 0);
        EXPECT_EQ(GetPelorinImage(image.data()), 0);
        int result = 0, calls = 0;
        // Counts adjusting results, up to 25. Result 2 is acceptance, which is expected after 2 to
        // 10 calls with a mean inside the 80..100 range.
        while (calls < 25 && (result = GetPelorinImage(image.data())) == 1)
            ++calls;
        EXPECT_EQ(result, 2);
        EXPECT_GE(calls, 2);
        EXPECT_LE(calls, 10);
        const int mean = brightMean(image);
        EXPECT_GE(mean, 80);
        EXPECT_LE(mean, 100);
        // Acceptance writes the accepted image to CaptureImage.raw.
        EXPECT_EQ(capturedFile(), image);
        EXPECT_EQ(ClosePelorinDevice(), 1);
        pelorintest::resetLibrary();
    }
}

TEST_F(SensorTest, TooDarkFingerClimbsToTheTopThenGivesUp)
{
    SensorConfig config;
    config.darkFrames = 0;
    config.fingerFrames = 0;
    pelorinsensor::makeTooDark(config);
    start(config);
    ASSERT_EQ(OpenPelorinDevice(), 1);
    std::vector<int> exposures;
    // All 25 frames are still adjusting, and the exposure bytes sent never fall, going from 62 up
    // to 255 at index 30.
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(GetPelorinImage(image.data()), 1) << "frame " << i;
        exposures.push_back(core->lastExposure());
    }
    EXPECT_EQ(exposures.front(), 62);
    EXPECT_EQ(exposures.back(), 255);
    EXPECT_TRUE(std::is_sorted(exposures.begin(), exposures.end()));
    EXPECT_EQ(state().exposure.index, 30);

    // The 26th frame gives up and returns 0. The one after it starts again at byte 62, and nothing
    // was ever accepted, so no capture file exists.
    EXPECT_EQ(GetPelorinImage(image.data()), 0);
    EXPECT_EQ(state().exposure.index, 15);
    EXPECT_EQ(GetPelorinImage(image.data()), 1);
    EXPECT_EQ(core->lastExposure(), 62);
    EXPECT_FALSE(fs::exists(captureDir / "CaptureImage.raw"));
}

TEST_F(SensorTest, FailedFramesLeaveTheBufferAlone)
{
    struct Case {
        const char *what;
        int command;              // command that fails once, or 0
        int failedRead;           // frame whose read fails, or 0
        std::uint32_t frameBytes; // bytes frame 1 delivers, or 0
        bool unplug;
        std::size_t resets;
        int opens;
    } cases[] = {
        {"frame request fails", 0x69, 0, 0, false, 1, 1},
        {"image read fails", 0, 1, 0, false, 0, 1},
        {"short frame", 0, 0, 4000, false, 1, 2},
        {"device gone", 0, 0, 0, true, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SensorConfig config;
        config.darkFrames = 0;
        if (c.command)
            config.failedCommands[c.command] = 1;
        if (c.failedRead)
            config.failedReads.insert(c.failedRead);
        if (c.frameBytes)
            config.frameBytes[1] = c.frameBytes;
        start(config);
        ASSERT_EQ(OpenPelorinDevice(), 1);
        backend->unplugged = c.unplug;
        const std::size_t before = backend->codes.size();
        image.assign(kImageSize, 0xAB);
        EXPECT_EQ(GetPelorinImage(image.data()), -1);
        // Every failure returns −1 without writing into the caller's buffer.
        EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto v) { return v == 0xAB; }));
        EXPECT_EQ(countOf(backend->codes, kCtlResetPipe, before), c.resets);
        EXPECT_EQ(backend->opens, c.opens);
        // The handle survives each failure, so the next frame can use it.
        EXPECT_NE(state().device.handle, nullptr);

        // The sensor works again on the next frame.
        backend->unplugged = false;
        if (c.unplug)
            continue;
        EXPECT_EQ(GetPelorinImage(image.data()), 1);
        pelorintest::resetLibrary();
    }
    pelorintest::resetLibrary();
}

TEST_F(SensorTest, IncompleteOrOverlongFrameReopensAndStillCounts)
{
    const FingerImage finger = loadFinger("105_4.pgm");
    struct Case {
        std::uint32_t bytes;
        std::size_t reads;
    } cases[] = {
        {100000, 38}, // 12 full reads, one of 1696, then empty ones up to 38 chunks
        {160000, 20}, // the last read brings 4352 bytes instead of 2752
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        SensorConfig config;
        config.darkFrames = 0;
        config.reference = 62;
        config.frameBytes[1] = c.bytes;
        start(config, {finger});
        ASSERT_EQ(OpenPelorinDevice(), 1);
        const std::size_t before = backend->codes.size();
        EXPECT_EQ(GetPelorinImage(image.data()), 1);
        // Each case returns 1 and reopens the device once without a reset, so opens is 2.
        EXPECT_EQ(countOf(backend->codes, kCtlReadPipe, before), c.reads + 1)
            << "image reads plus the bus-speed read of the reopen";
        EXPECT_EQ(backend->opens, 2);
        EXPECT_EQ(countOf(backend->codes, kCtlResetPipe, before), 0u);
        if (c.bytes > kFrameSize) {
            // Bytes beyond the frame are ignored, and the image equals the finger.
            EXPECT_EQ(image, finger);
        } else {
            // Rows read from past the delivered bytes are black; the rest is the finger.
            const int firstMissing = 100000 / kFrameWidth; // frame row 227
            for (int r = 0; r < kImageHeight; ++r) {
                // Rows that map past frame row 227 are black, which means r ≥ 183, since 183*10/8
                // = 228. Row 182 maps to the partly delivered row 227 and is not checked.
                const bool missing = r * 10 / 8 > firstMissing;
                const auto begin = image.begin() + r * kImageWidth;
                if (missing)
                    EXPECT_TRUE(std::all_of(begin, begin + kImageWidth, [](auto v) { return v == 0; })) << r;
                else if (r * 10 / 8 < firstMissing)
                    EXPECT_TRUE(std::equal(begin, begin + kImageWidth, finger.begin() + r * kImageWidth)) << r;
            }
        }
        pelorintest::resetLibrary();
    }
}
