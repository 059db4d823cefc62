// How long a registration takes with the stand-in readers and the
// substitute sensor: two captures (frames until one is accepted, extraction,
// conversion) and the file, per Kelvane target; one Suprema enrolment.
//   build-rel/bench/vantabiocapture_registration_bench
#include "process.h"

#include "vantabiocapture/backends.h"
#include "vantabiocapture/session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

class QuietHost final : public vbc::Host {
public:
    void message(vbc::Box box, const std::string &) override { failures += box == vbc::Box::Information ? 0 : 1; }
    void focusId() override {}
    void changed() override {}
    int failures = 0;
};

class NoonClock final : public vbc::LocalClock {
public:
    vbc::LocalTime now() override { return {2026, 12, 13, 12, 0, 0}; }
};

} // namespace

int main()
{
    const std::string dir = suitetest::makeProgramFolder(SUITE_BIN_DIR, {});
    ::setenv("PELORIN_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    ::setenv("PELORIN_CAPTURE_DIR", dir.c_str(), 1);
    const std::string fingers = std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/";
    suitetest::Child sensor = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/pelorinsensor", "--runtime-dir",
                                                dir + "/runtime", "--dark-frames", "0", "--finger-frames", "0",
                                                fingers + "101_1.pgm"});
    if (!suitetest::readLineStartingWith(sensor, "pelorinsensor: serving ", 20s)) {
        std::fprintf(stderr, "the substitute sensor did not start\n");
        return 1;
    }
    std::string failure;
    auto kelvane = vbc::loadKelvaneReader(SUITE_BIN_DIR, nullptr, &failure);
    auto suprema = vbc::loadSupremaReader(SUITE_BIN_DIR, nullptr, {}, &failure);
    if (!kelvane || !suprema) {
        std::fprintf(stderr, "back ends: %s\n", failure.c_str());
        return 1;
    }
    QuietHost host;
    NoonClock clock;
    suite::MemoryFiles files;
    vbc::Session session(vbc::parseArguments({dir}, dir), host, files, clock, kelvane.get(), suprema.get());
    session.start();

    const int rounds = 10;
    for (auto [target, name] : {std::pair{vbc::Target::Vexa01, "Vexa01/Vexa20xx"},
                                std::pair{vbc::Target::Vexa10, "Vexa10/Vexa30xx"}}) {
        session.chooseTarget(target);
        session.setIdText("12345");
        const auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            session.capture();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
        std::printf("%-16s registration (two captures and the file): %7.1f ms\n", name, ms);
    }
    session.chooseTarget(vbc::Target::Suprema);
    session.setIdText("12345");
    const auto t0 = Clock::now();
    for (int i = 0; i < vbc::kSupremaTemplates; ++i)
        session.capture();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / vbc::kSupremaTemplates;
    std::printf("%-16s enrolment (one capture):                 %7.1f ms\n", "SFM3xxx", ms);
    std::printf("failures: %d\n", host.failures);

    kelvane.reset();
    suprema.reset();
    suitetest::stop(sensor);
    suitetest::removeTree(dir);
    return host.failures == 0 ? 0 : 1;
}
