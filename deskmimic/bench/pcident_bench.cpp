// PC identification against a full "user.dat" (3,333 users) of 9052-byte
// templates: the first identification (every template file read and
// decoded) and then identifications of a finger that is nowhere in "Data",
// so every stored template is compared. One thread.
#include "biopelorin.h"
#include "deskmimic/biometrics.h"
#include "deskmimic/pcident.h"
#include "deskmimic/records.h"
#include "deskmimic/userlist.h"
#include "suite/fileio.h"
#include "suite/pgm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::uint8_t> feature(const fs::path &pgmPath)
{
    auto bytes = suite::readFile(pgmPath.string());
    if (!bytes)
        return {};
    auto pgm = suite::parsePgm(*bytes);
    if (!pgm)
        return {};
    auto img = suite::fitCentred(*pgm, 352, 288);
    std::vector<std::uint8_t> f(deskmimic::kFeatureBytes, 0);
    if (ExtractFt(img.pixels.data(), f.data()) <= 0)
        return {};
    return f;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of this thread in milliseconds: what one core spends,
// whatever else the machine runs.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main()
{
    constexpr int kUsers = 3333;
    constexpr int kRecordSize = 18122;
    AlgoInit();
    const fs::path data = fs::path(SUITE_DATA_DIR) / "fingerprints";
    // Stored: every impression of three of the sets; the probe comes from the
    // fourth, whose fingers are nowhere in the store.
    std::vector<std::vector<std::uint8_t>> templates;
    std::vector<std::uint8_t> probe;
    auto t0 = Clock::now();
    for (const char *set : {"fvc2002-db1b", "fvc2002-db3b", "fvc2004-db2b", "fvc2000-db2b"}) {
        std::vector<fs::path> files;
        for (const auto &e : fs::directory_iterator(data / set / "352x288"))
            files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto &f : files) {
            if (std::string(set) == "fvc2000-db2b") {
                probe = feature(f);
                if (!probe.empty())
                    break;
                continue;
            }
            auto ft = feature(f);
            if (!ft.empty())
                templates.push_back(std::move(ft));
        }
    }
    if (templates.empty() || probe.empty()) {
        std::fprintf(stderr, "pcident_bench: no fingerprints under %s\n", data.c_str());
        return 1;
    }
    std::printf("extracted %zu stored impressions and a probe in %.0f ms\n", templates.size(), ms(Clock::now() - t0));

    std::string tmpl = (fs::temp_directory_path() / "pcident-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const std::string folder = tmpl;
    deskmimic::TemplateFolder dataFolder(folder);
    dataFolder.ensure();
    std::string users;
    for (int i = 0; i < kUsers; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%04d", i);
        const auto &t = templates[static_cast<std::size_t>(i) % templates.size()];
        dataFolder.writeRecord(deskmimic::buildRecord('1', id, '1', t.data(), deskmimic::kTemplate9052));
        users = deskmimic::userlist::add(users, id);
    }
    suite::writeFileAtomic(folder + "/user.dat", users);
    std::printf("users: %d (user.dat %zu bytes), template files of %d characters\n", kUsers, users.size(), kRecordSize);

    std::string replyData = "0," + deskmimic::toHex(probe.data(), deskmimic::kTemplate9052);
    deskmimic::TemplateCache cache(folder);
    deskmimic::PelorinMatcher matcher;
    auto a = Clock::now();
    double firstCpu = cpuMs();
    auto first = deskmimic::identifyOnPc(replyData, kRecordSize, cache, matcher);
    firstCpu = cpuMs() - firstCpu;
    auto firstTime = Clock::now() - a;
    std::printf("first identification (reads and decodes %lld files): %.1f ms wall, %.1f ms processor -> %s\n",
                cache.loads(), ms(firstTime), firstCpu, first.status.back().c_str());

    constexpr int kRounds = 15;
    std::vector<double> times, cpu;
    for (int r = 0; r < kRounds; ++r) {
        auto s = Clock::now();
        double c = cpuMs();
        auto res = deskmimic::identifyOnPc(replyData, kRecordSize, cache, matcher);
        cpu.push_back(cpuMs() - c);
        times.push_back(ms(Clock::now() - s));
        if (res.found) {
            std::fprintf(stderr, "pcident_bench: the probe was found (%s)\n", res.status.back().c_str());
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("identification after the first load, %d users compared (no match), goal under 100 ms:\n"
                "  processor time: best %.1f ms, median %.1f ms\n"
                "  wall time: best %.1f ms, median %.1f ms, worst %.1f ms; files re-read: %lld\n",
                kUsers, cpu.front(), cpu[kRounds / 2], times.front(), times[kRounds / 2], times.back(),
                cache.loads() - kUsers);

    // What the two parts cost: bringing the cache in line with "Data", and
    // the comparisons.
    std::vector<double> refresh;
    for (int r = 0; r < kRounds; ++r) {
        double c = cpuMs();
        cache.refresh(kRecordSize);
        refresh.push_back(cpuMs() - c);
    }
    std::sort(refresh.begin(), refresh.end());
    std::printf("of which checking %d files for changes: median %.1f ms of processor time\n", kUsers, refresh[kRounds / 2]);

    // A probe that matches: the search stops at the first file that scores.
    const auto &last = templates[static_cast<std::size_t>(kUsers - 1) % templates.size()];
    std::string hit = "0," + deskmimic::toHex(last.data(), deskmimic::kTemplate9052);
    auto s = Clock::now();
    auto res = deskmimic::identifyOnPc(hit, kRecordSize, cache, matcher);
    std::printf("identification of a stored template: %.1f ms -> %s\n", ms(Clock::now() - s), res.status.back().c_str());
    fs::remove_all(folder);
    return 0;
}
