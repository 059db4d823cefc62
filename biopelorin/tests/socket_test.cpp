// The library's socket back end against the substitute sensor program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "biopelorin.h"
#include "core_backend.h"
#include "device.h"
#include "sensor.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const std::string kFingers = std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/";

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path("/tmp") / ("pelorin-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("PELORIN_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("PELORIN_CAPTURE_DIR", dir.c_str(), 1);
        pelorintest::resetLibrary();
    }
    void TearDown() override
    {
        pelorintest::resetLibrary();
        stop();
        fs::remove_all(dir);
    }

    // Starts the program and waits until it serves its device object.
    void launch(std::vector<std::string> args)
    {
        args.insert(args.begin(), PELORINSENSOR_PATH);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0 &&
               ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        ASSERT_NE(line.find("serving"), std::string::npos) << line;
    }
    void stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
    }

    std::vector<std::uint8_t> capturedFile() const
    {
        std::ifstream in(dir / "CaptureImage.raw", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    pid_t pid = -1;
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(101376, 0xAB);
};

} // namespace

TEST_F(SocketTest, CapturesAFingerFromTheProgram)
{
    launch({"--device", "7", "--dark-frames", "1", kFingers + "101_1.pgm"});
    EXPECT_TRUE(fs::exists(dir / "Pl2Usb-7"));
    ASSERT_EQ(OpenPelorinDevice(), 1);
    EXPECT_EQ(pelorin::state().device.busSpeed, 1);
    EXPECT_EQ(GetPelorinImage(image.data()), 0);
    int result = 0, calls = 0;
    while (calls < 25 && (result = GetPelorinImage(image.data())) == 1)
        ++calls;
    EXPECT_EQ(result, 2);
    EXPECT_LE(calls, 10);
    EXPECT_EQ(capturedFile(), image);
    EXPECT_EQ(ClosePelorinDevice(), 1);
}

TEST_F(SocketTest, DeviceIsHeldByOneHostAtATime)
{
    launch({});
    ASSERT_EQ(OpenPelorinDevice(), 1);
    EXPECT_EQ(pelorin::socketBackend().open("Pl2Usb-0"), nullptr);
    EXPECT_EQ(ClosePelorinDevice(), 1);
    auto other = pelorin::socketBackend().open("Pl2Usb-0");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->close());
    EXPECT_EQ(pelorin::socketBackend().open("Pl2Usb-1"), nullptr);

    // A second program for the same device refuses to take it over.
    std::string prog = PELORINSENSOR_PATH;
    char *argv[] = {prog.data(), nullptr};
    pid_t second = -1;
    ASSERT_EQ(::posix_spawn(&second, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_TRUE(fs::exists(dir / "Pl2Usb-0"));
    ASSERT_EQ(OpenPelorinDevice(), 1);
}

TEST_F(SocketTest, ProgramOptionsForBusSpeedAndFaults)
{
    launch({"--usb11", "--dark-frames", "9", "--fail-transfer", "2", "--short-frame", "3",
            "--fail-command", "0x6D:1"});
    EXPECT_EQ(OpenPelorinDevice(), 0) << "last step of opening fails once";
    EXPECT_EQ(OpenPelorinDevice(), 1) << "the device stays open";
    EXPECT_EQ(ClosePelorinDevice(), 1);
    EXPECT_EQ(IsOperatingUsbMode(), 0);
    ASSERT_EQ(OpenPelorinDevice(), 1);
    EXPECT_EQ(pelorin::state().exposure.exposureByte, 35);
    EXPECT_EQ(GetPelorinImage(image.data()), 0);
    EXPECT_EQ(GetPelorinImage(image.data()), -1) << "failed transfer";
    EXPECT_EQ(GetPelorinImage(image.data()), -1) << "short frame";
    EXPECT_EQ(GetPelorinImage(image.data()), 0) << "reopened and working";
}

TEST_F(SocketTest, ProgramGoneFailsTransfersAndNoProgramFailsOpen)
{
    launch({});
    ASSERT_EQ(OpenPelorinDevice(), 1);
    stop();
    EXPECT_EQ(GetPelorinImage(image.data()), -1);
    EXPECT_EQ(ClosePelorinDevice(), 0) << "cannot switch the sensor off";

    pelorintest::resetLibrary();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenPelorinDevice(), 0);
    EXPECT_EQ(GetDeviceStatus(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}
