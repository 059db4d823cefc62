// Capture speed: frames per second of GetPelorinImage with the substitute
// sensor served in-process and through its program over the socket. A host
// loops up to 50 frames per finger, so a frame should take well under 20 ms.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "biopelorin.h"
#include "core_backend.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds per frame over n frames of a finger that never settles.
double timeFrames(int n)
{
    std::vector<unsigned char> image(101376);
    if (OpenPelorinDevice() != 1)
        return -1;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        if (GetPelorinImage(image.data()) < 0)
            return -1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ClosePelorinDevice();
    return ms / n;
}

pid_t launch(const std::string &dir)
{
    std::string prog = PELORINSENSOR_PATH, a1 = "--runtime-dir", a2 = "--dark-frames", a3 = "0";
    char *argv[] = {prog.data(), a1.data(), const_cast<char *>(dir.c_str()), a2.data(), a3.data(), nullptr};
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (pid > 0 && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') {
    }
    ::close(out[0]);
    return pid;
}

} // namespace

int main()
{
    const int frames = 200;
    const std::string dir = "/tmp/pelorin-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    ::setenv("PELORIN_CAPTURE_DIR", dir.c_str(), 1);
    ::setenv("PELORIN_RUNTIME_DIR", dir.c_str(), 1);

    pelorinsensor::SensorConfig config;
    config.darkFrames = 0;
    config.fingerFrames = 0;
    pelorinsensor::makeTooDark(config); // keeps adjusting: every frame is a full capture
    pelorinsensor::SensorCore core(config, {});
    pelorintest::CoreBackend backend(core);
    pelorin::setDeviceBackend(&backend);
    const double inProcess = timeFrames(frames);
    pelorintest::resetLibrary();
    std::printf("capture, in-process sensor: %.3f ms/frame (%.0f frames/s)\n", inProcess,
                1000.0 / inProcess);

    const pid_t pid = launch(dir);
    const double overSocket = pid > 0 ? timeFrames(frames) : -1;
    pelorintest::resetLibrary();
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("capture, sensor program over the socket: %.3f ms/frame (%.0f frames/s)\n",
                overSocket, 1000.0 / overSocket);
    std::printf("50-frame host loop over the socket: %.0f ms\n", overSocket * 50);
    std::filesystem::remove_all(dir);
    return inProcess > 0 && overSocket > 0 ? 0 : 1;
}
