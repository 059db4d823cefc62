// Speed of the working forms and of the three comparison kinds on every
// shared fingerprint set: a 404-byte template taken into the matcher's
// working form, a 9052-byte template unpacked, and comparisons of the first
// 20 templates of a set against the other 60.
//
//   pelorin_convert_bench [set-folder ...] [--reps n] [--part name] [--rounds n]
//                         [--records folder] [--large] [--large-from n] [--narrow]
//
// Without folders every `<set>/352x288` under the shared fingerprints is
// taken. Timed: processor time of this thread, best of --reps rounds
// (default 5). With --part (conv404, conv9052, 9052, 404v9052, 404) only that
// part runs, --rounds times without timing: run it under
// `valgrind --tool=callgrind` with --rounds 1 and 2 and divide the
// difference by the operations of one round (80 conversions or 1,200
// comparisons) for instructions per operation without the one-time tables.
// --records reads each set's extracted records from <folder>/<set>.rec as
// pelorin_match_eval --records writes them (extracting when the file is
// missing), so that a run under callgrind skips the extraction.
// --large adds, after the sets, one more line "large" for the templates of
// at least 55 minutiae pooled from every set named (30 of the shared 320):
// each of them taken into the working forms, and every ordered pair of
// different ones compared; with --part only that line runs. --large-from n
// pools the templates of at least n minutiae instead (80: the largest
// prints, 9 of the shared 320, whose comparisons are the slowest). --narrow keeps
// the working forms, the layout and the matcher off 256-bit lanes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/pgm.h"
#include "match/compare.h"
#include "match/match_template.h"
#include "match/params.h"
#include "match/tuning.h"

using namespace pelorin;

namespace {

constexpr int kImages = 80;    // fingers 101..110, impressions 1..8
constexpr int kProbes = 20;    // first templates, compared with the others

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

constexpr int kLargeMinutiae = 55; // the large prints of pelorin_match_eval

struct Set {
    std::string name;
    std::vector<std::uint8_t> records; // `images` records of kRecordSize
    int images = kImages;
    int probes = kProbes;              // compared with the templates after them
    bool allPairs = false;             // every ordered pair of different ones instead
    const std::uint8_t *full(int i) const { return records.data() + std::size_t(i) * kRecordSize; }
    const std::uint8_t *compact(int i) const { return full(i) + kCompactOffset; }
};

// The records of at least `fromMinutiae` minutiae of every set, in set order.
Set largeSet(const std::vector<Set> &sets, int fromMinutiae)
{
    Set large;
    large.name = "large";
    large.images = 0;
    for (const Set &set : sets)
        for (int i = 0; i < set.images; ++i)
            if (templateCount9052(set.full(i)) >= fromMinutiae) {
                large.records.insert(large.records.end(), set.full(i), set.full(i) + kRecordSize);
                ++large.images;
            }
    large.probes = large.images;
    large.allPairs = true;
    return large;
}

bool loadSet(const std::filesystem::path &folder, const std::string &recordFolder, Set &set)
{
    set.name = folder.parent_path().filename().string();
    set.records.assign(std::size_t(kImages) * kRecordSize, 0);
    if (!recordFolder.empty()) {
        const std::string cache = recordFolder + "/" + set.name + ".rec";
        if (std::FILE *f = std::fopen(cache.c_str(), "rb")) {
            const bool whole = std::fread(set.records.data(), 1, set.records.size(), f) == set.records.size();
            std::fclose(f);
            if (whole)
                return true;
        }
    }
    for (int f = 0; f < 10; ++f)
        for (int i = 0; i < 8; ++i) {
            const auto path = folder / (std::to_string(101 + f) + "_" + std::to_string(i + 1) + ".pgm");
            const auto image = testdata::readPgm(path.string());
            if (image.empty()) {
                std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
                return false;
            }
            extractFeatures(image.data(), set.records.data() + std::size_t(f * 8 + i) * kRecordSize);
        }
    return true;
}

// One round of a part; returns the operations done and a checksum that
// keeps the work from being optimised away.
struct Round {
    long operations = 0;
    std::uint64_t sum = 0;
};

Round runPart(const Set &set, const std::string &part, MatchTemplate &form)
{
    Round r;
    if (part == "conv404" || part == "conv9052") {
        for (int i = 0; i < set.images; ++i) {
            if (part == "conv404")
                loadTemplate404(set.compact(i), form);
            else
                loadTemplate9052(set.full(i), form);
            r.sum += std::uint64_t(form.count) + std::uint64_t(form.m[0].nb[0].distance);
            ++r.operations;
        }
        return r;
    }
    for (int i = 0; i < set.probes; ++i)
        for (int j = set.allPairs ? 0 : set.probes; j < set.images; ++j) {
            if (j == i)
                continue;
            std::uint32_t word = 0;
            if (part == "9052")
                word = matchFull(set.full(i), set.full(j), kCompareParams);
            else if (part == "404v9052")
                word = matchCompactFull(set.compact(i), set.full(j), kCompareParams);
            else
                word = matchCompact(set.compact(i), set.compact(j), kCompareParams);
            r.sum += word;
            ++r.operations;
        }
    return r;
}

// Best of reps timed rounds, each repeating the part until it has run for
// about 50 ms: operations per second.
double ratePerSecond(const Set &set, const std::string &part, MatchTemplate &form, int reps, std::uint64_t &sink)
{
    double best = 0;
    for (int rep = 0; rep < reps; ++rep) {
        long operations = 0;
        const double start = cpuSeconds();
        double elapsed = 0;
        do {
            const Round r = runPart(set, part, form);
            operations += r.operations;
            sink += r.sum;
            elapsed = cpuSeconds() - start;
        } while (elapsed < 0.05);
        best = std::max(best, double(operations) / elapsed);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> folders;
    int reps = 5, rounds = 1;
    std::string only, recordFolder;
    bool large = false;
    int largeFrom = kLargeMinutiae;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(0, std::atoi(argv[++i]));
        else if (a == "--part" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--records" && i + 1 < argc)
            recordFolder = argv[++i];
        else if (a == "--large")
            large = true;
        else if (a == "--large-from" && i + 1 < argc) {
            large = true;
            largeFrom = std::clamp(std::atoi(argv[++i]), 1, 99);
        } else if (a == "--narrow")
            tuning().wideLanes = layoutWideLanes() = false;
        else
            folders.emplace_back(a);
    }
    if (folders.empty())
        folders = testdata::sharedSetFolders();
    const char *const parts[] = {"conv404", "conv9052", "9052", "404v9052", "404"};
    if (!only.empty() && std::find(std::begin(parts), std::end(parts), only) == std::end(parts)) {
        std::fprintf(stderr, "unknown part %s\n", only.c_str());
        return 2;
    }

    buildAlgorithmTables();
    auto form = std::make_unique<MatchTemplate>();
    std::uint64_t sink = 0;
    if (only.empty())
        std::printf("%-14s %12s %12s %12s %12s %12s   (per second, best of %d)\n", "set", "404 form", "9052 form",
                    "9052", "404v9052", "404v404", reps);
    std::vector<Set> sets;
    for (const auto &folder : folders) {
        Set set;
        if (!loadSet(folder, recordFolder, set))
            return 1;
        sets.push_back(std::move(set));
    }
    int largeCount = 0;
    if (large) {
        Set pooled = largeSet(sets, largeFrom);
        largeCount = pooled.images;
        if (!only.empty())
            sets.clear();
        sets.push_back(std::move(pooled));
    }
    for (const Set &set : sets) {
        if (!only.empty()) {
            long operations = 0;
            for (int r = 0; r < rounds; ++r) {
                const Round done = runPart(set, only, *form);
                operations += done.operations;
                sink += done.sum;
            }
            std::printf("%s %s: %ld operations (checksum %llu)\n", set.name.c_str(), only.c_str(), operations,
                        static_cast<unsigned long long>(sink));
            continue;
        }
        std::printf("%-14s", set.name.c_str());
        for (const char *part : parts)
            std::printf(" %12.0f", ratePerSecond(set, part, *form, reps, sink));
        std::printf("\n");
    }
    if (large)
        std::printf("(large: the %d templates of at least %d minutiae)\n", largeCount, largeFrom);
    if (only.empty())
        std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
    return 0;
}
