// How extraction and matching hold on images unlike the shared sets: every
// image of every shared set is transformed one way at a time (perturb.h),
// the transformed sets are written to a scratch folder and the standard
// protocol of pelorin_match_eval (--quick: the 9052-byte comparison) is run
// on them; per transformation and set it prints the images without a
// template, the minutiae per template, the EER, FNMR at FMR 1 % and 0.1 %,
// and the level-4 false accepts and rejects, then the sets together and the
// leave-one-set-out figure.
//
//   pelorin_perturb_eval [transformation ...] [--keep folder] [--full] [--list]
//                        [--compact] [--baseline report] [--eval program]
//                        [-- options for pelorin_match_eval]
//   pelorin_perturb_eval --stages [transformation ...]
// Without names every transformation is run, the image as it is first.
// At the end, per set, the means over the transformations run, the level-4
// false accepts summed over every set transformation and those above 0.1 %.
// --compact runs the whole protocol (--reps 1: the 404-byte kind as well,
// about three times as long) and adds its EER and level-4 figures.
// --baseline reads an earlier run's output (of the same transformations)
// and counts per set and figure on how many transformations this run is
// better and worse, so that a change is judged set by set over all of them.
// --keep writes the transformed images under folder/<transformation>/<set>/352x288
// and leaves them there (for pelorin_extract_eval --stages, or another run of
// pelorin_match_eval); --full prints pelorin_match_eval's whole report too;
// --eval runs another build's pelorin_match_eval (to compare two builds).
// --stages runs no evaluation: per transformation and set it extracts every
// image as it is and transformed and prints the mean departure of each
// working stage (departures.h): the share of the mask that moved, the mean
// grey difference of the normalised and the filtered image, the share of
// the binary image and of the skeleton that differ, the share of minutiae
// kept within 6 pixels and the change of their count. The stage whose
// departure first stands out against a mild transformation's is where the
// change does its harm.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <suite/fileio.h>
#include <suite/pgm.h>

#include "extract/eval/departures.h"
#include "extract/eval/perturb.h"
#include "extract/extract.h"
#include "extract/tests/pgm.h"

using namespace pelorin;
namespace fs = std::filesystem;

namespace {

struct Row {
    std::string set;
    int without = 0, impostors = 0;
    double meanMinutiae = 0, eer = 0, fnmr1 = 0, fnmr01 = 0, fa4 = 0, fr4 = 0;
    double eer404 = -1, fa404 = -1, fr404 = -1; // with --compact
};

struct Report {
    std::vector<Row> rows; // every set, then "all"
    double leaveOneOut = -1, worstFmr = -1;
};

// The figures compared and averaged over the transformations: the row's
// field, its heading and whether it comes only with --compact.
struct Figure {
    double Row::*field;
    const char *name;
    bool compact;
};
constexpr Figure kFigures[] = {{&Row::eer, "EER", false},          {&Row::fnmr1, "FNMR@1%", false},
                               {&Row::fnmr01, "FNMR@.1%", false},  {&Row::fr4, "L4 FR", false},
                               {&Row::eer404, "EER404", true},     {&Row::fr404, "L4 FR404", true}};

void printRow(const char *transform, const Row &row, bool compact)
{
    std::printf("%-13s %-13s %5d %6.1f %6.2f%% %7.2f%% %8.2f%% %6.3f%% %6.2f%%", transform, row.set.c_str(), row.without,
                row.meanMinutiae, row.eer, row.fnmr1, row.fnmr01, row.fa4, row.fr4);
    if (compact)
        std::printf(" %6.2f%% %6.3f%% %6.2f%%", row.eer404, row.fa404, row.fr404);
    std::printf("\n");
}

// A row as printRow wrote it (an earlier run's output, for --baseline).
bool readRow(const char *line, std::string &transform, Row &row)
{
    char t[64], set[64];
    const int n = std::sscanf(line, "%63s %63s %d %lf %lf%% %lf%% %lf%% %lf%% %lf%% %lf%% %lf%% %lf%%", t, set,
                              &row.without, &row.meanMinutiae, &row.eer, &row.fnmr1, &row.fnmr01, &row.fa4, &row.fr4,
                              &row.eer404, &row.fa404, &row.fr404);
    if (n != 9 && n != 12)
        return false;
    transform = t;
    row.set = set;
    return true;
}

// An earlier run's rows by transformation and set.
using Baseline = std::map<std::string, std::map<std::string, Row>>;

Baseline readBaseline(const std::string &file)
{
    Baseline rows;
    std::FILE *f = std::fopen(file.c_str(), "r");
    if (!f)
        return rows;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        std::string transform;
        Row row;
        if (readRow(line, transform, row))
            rows[transform][row.set] = row;
    }
    std::fclose(f);
    return rows;
}

const Row *baselineRow(const Baseline &baseline, const std::string &transform, const std::string &set)
{
    const auto t = baseline.find(transform);
    if (t == baseline.end())
        return nullptr;
    const auto r = t->second.find(set);
    return r == t->second.end() ? nullptr : &r->second;
}

// Per set the means over the transformations run and, against a baseline,
// on how many of them each figure is better and worse.
void printClosing(const std::vector<std::pair<std::string, Report>> &runs, bool compact, const Baseline &baseline)
{
    if (runs.empty())
        return;
    std::vector<std::string> sets;
    for (const Row &r : runs.front().second.rows)
        sets.push_back(r.set);
    std::printf("\nmeans over %zu transformations%s\n", runs.size(),
                baseline.empty() ? "" : " (baseline in brackets; then better / worse on how many)");
    int accepts = 0, baselineAccepts = 0, compactAccepts = 0;
    auto attempts = [](double percent, int of) { return int(std::lround(percent * of / 100)); };
    std::vector<std::string> over;
    for (const std::string &set : sets) {
        std::printf("  %-13s", set.c_str());
        for (const Figure &fig : kFigures) {
            if (fig.compact && !compact)
                continue;
            double sum = 0, baseSum = 0;
            int n = 0, compared = 0, better = 0, worse = 0;
            for (const auto &[transform, report] : runs)
                for (const Row &r : report.rows) {
                    if (r.set != set)
                        continue;
                    sum += r.*fig.field;
                    ++n;
                    const Row *b = baselineRow(baseline, transform, set);
                    if (b && b->*fig.field >= 0) {
                        baseSum += b->*fig.field;
                        ++compared;
                        better += r.*fig.field < b->*fig.field - 1e-9;
                        worse += r.*fig.field > b->*fig.field + 1e-9;
                    }
                }
            std::printf("  %s %.2f%%", fig.name, n ? sum / n : 0.0);
            if (compared)
                std::printf(" (%.2f%%) %d/%d", baseSum / compared, better, worse);
            else if (!baseline.empty())
                std::printf(" (-)");
        }
        std::printf("\n");
    }
    for (const auto &[transform, report] : runs)
        for (const Row &r : report.rows) {
            if (r.set == "all")
                continue;
            accepts += attempts(r.fa4, r.impostors);
            if (r.fa404 >= 0)
                compactAccepts += attempts(r.fa404, r.impostors);
            if (r.fa4 > 0.1)
                over.push_back(transform + "/" + r.set);
            if (const Row *b = baselineRow(baseline, transform, r.set))
                baselineAccepts += attempts(b->fa4, r.impostors);
        }
    std::printf("  level-4 false accepts (9052) over every set transformation: %d", accepts);
    if (!baseline.empty())
        std::printf(" (%d)", baselineAccepts);
    std::printf("; above 0.1 %%:");
    for (const std::string &o : over)
        std::printf(" %s", o.c_str());
    std::printf("%s\n", over.empty() ? " none" : "");
    if (compact)
        std::printf("  level-4 false accepts (404) over every set transformation: %d\n", compactAccepts);
}

std::string setName(const fs::path &folder)
{
    return (folder.filename() == "352x288" ? folder.parent_path().filename() : folder.filename()).string();
}

bool writeSet(const fs::path &from, const fs::path &to, const perturb::Transform &t)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto &e : fs::directory_iterator(from, ec)) {
        if (e.path().extension() != ".pgm")
            continue;
        const auto image = testdata::readPgm(e.path().string(), perturb::kCols, perturb::kRows);
        if (image.empty()) {
            std::fprintf(stderr, "cannot read %s\n", e.path().c_str());
            return false;
        }
        suite::GreyImage out{perturb::kCols, perturb::kRows, perturb::apply(t, image)};
        std::string error;
        if (!suite::writeFileAtomic((to / e.path().filename()).string(), suite::encodePgm(out), &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", (to / e.path().filename()).c_str(), error.c_str());
            return false;
        }
    }
    return !ec;
}

// Runs the evaluation on the folders and reads its per-set and summary lines.
bool evaluate(const fs::path &program, const std::vector<fs::path> &folders, const std::string &extra, bool full,
              bool compact, Report &report)
{
    std::string cmd = "'" + program.string() + (compact ? "' --reps 1" : "' --quick");
    for (const auto &f : folders)
        cmd += " '" + f.string() + "'";
    cmd += " " + extra;
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    std::map<std::string, double> means;
    std::map<std::string, int> impostors;
    std::string current;
    bool summary = false;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        if (full)
            std::fputs(line, stdout);
        char name[256];
        int images = 0, without = 0, lo = 0, hi = 0, impostor = 0;
        double mean = 0, a = 0, b = 0;
        if (std::sscanf(line, "== %255[^:]: %d images, %d without template; minutiae per template min %d, mean %lf, max %d",
                        name, &images, &without, &lo, &mean, &hi) == 6) {
            means[name] = mean;
            current = name;
        } else if (std::sscanf(line, " attempts: %*d genuine, %d impostor", &impostor) == 1)
            impostors[current] = impostor;
        else if (std::sscanf(line, " mean half total error at the chosen EER threshold %lf %%; highest FMR at the chosen"
                                   " 0.1 %% threshold %lf",
                             &a, &b) == 2) {
            report.leaveOneOut = a;
            report.worstFmr = b;
        } else if (std::string(line).rfind("== summary", 0) == 0)
            summary = true;
        else if (summary) {
            Row r;
            char eer404[16];
            const int n = std::sscanf(line, " %255s %d %lf%% %15s %lf%% %lf%% %lf/%lf%% %lf/%lf%%", name, &r.without,
                                      &r.eer, eer404, &r.fnmr1, &r.fnmr01, &r.fa4, &r.fr4, &r.fa404, &r.fr404);
            if (n == 8 || n == 10) {
                r.set = name;
                r.meanMinutiae = means.count(name) ? means[name] : -1;
                r.impostors = impostors[name];
                if (n == 10)
                    r.eer404 = std::atof(eer404);
                report.rows.push_back(r);
            }
        }
    }
    return pclose(p) == 0 && !report.rows.empty();
}

// The mean departures of every image of the set when transformed.
bool stageDepartures(const fs::path &folder, const perturb::Transform &t, perturb::Departures &mean, int &images)
{
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".pgm")
            files.push_back(e.path());
    mean = {};
    images = 0;
    for (const auto &f : files) {
        const auto image = testdata::readPgm(f.string(), perturb::kCols, perturb::kRows);
        if (image.empty()) {
            std::fprintf(stderr, "cannot read %s\n", f.c_str());
            return false;
        }
        const auto changed = perturb::apply(t, image);
        const perturb::Departures d =
            perturb::compareStages(extractionStages(image.data()), extractionStages(changed.data()));
        mean.mask += d.mask;
        mean.normalised += d.normalised;
        mean.enhanced += d.enhanced;
        mean.binary += d.binary;
        mean.skeleton += d.skeleton;
        mean.minutiae += d.minutiae;
        mean.count += d.count;
        ++images;
    }
    if (images) {
        mean.mask /= images;
        mean.normalised /= images;
        mean.enhanced /= images;
        mean.binary /= images;
        mean.skeleton /= images;
        mean.minutiae /= images;
    }
    return !ec;
}

int printStages(const std::vector<const perturb::Transform *> &chosen, const std::vector<fs::path> &sets)
{
    std::printf("%-13s %-13s %6s %7s %7s %7s %7s %7s %8s\n", "transform", "set", "mask", "normal.", "filter.", "binary",
                "skel.", "kept", "count");
    int status = 0;
    for (const auto *t : chosen)
        for (const auto &s : sets) {
            perturb::Departures d;
            int images = 0;
            if (!stageDepartures(s, *t, d, images)) {
                status = 1;
                continue;
            }
            std::printf("%-13s %-13s %5.1f%% %7.2f %7.2f %6.1f%% %6.1f%% %6.1f%% %+8.2f\n", t->name, setName(s).c_str(),
                        100 * d.mask, d.normalised, d.enhanced, 100 * d.binary, 100 * d.skeleton, 100 * d.minutiae,
                        images ? double(d.count) / images : 0.0);
            std::fflush(stdout);
        }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<const perturb::Transform *> chosen;
    std::string keep, extra, evalProgram, baselineFile;
    bool full = false, stages = false, compact = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (a == "--eval" && i + 1 < argc)
            evalProgram = argv[++i];
        else if (a == "--full")
            full = true;
        else if (a == "--compact")
            compact = true;
        else if (a == "--baseline" && i + 1 < argc)
            baselineFile = argv[++i];
        else if (a == "--stages")
            stages = true;
        else if (a == "--list") {
            for (const auto &t : perturb::standardTransforms())
                std::printf("%s\n", t.name);
            return 0;
        } else if (a == "--") {
            for (++i; i < argc; ++i)
                extra += std::string(" '") + argv[i] + "'";
        } else if (const auto *t = perturb::findTransform(a))
            chosen.push_back(t);
        else {
            std::fprintf(stderr, "unknown transformation or option %s (--list names them)\n", a.c_str());
            return 2;
        }
    }
    if (chosen.empty())
        for (const auto &t : perturb::standardTransforms())
            chosen.push_back(&t);
    const auto sets = testdata::sharedSetFolders();
    if (sets.empty()) {
        std::fprintf(stderr, "no image sets under %s/fingerprints\n", SUITE_DATA_DIR);
        return 1;
    }
    if (stages)
        return printStages(chosen, sets);
    std::error_code ec;
    const fs::path program = !evalProgram.empty() ? fs::path(evalProgram)
                                                  : fs::read_symlink("/proc/self/exe", ec).parent_path() / "pelorin_match_eval";
    if (!fs::exists(program)) {
        std::fprintf(stderr, "%s is missing: build pelorin_match_eval too\n", program.c_str());
        return 1;
    }
    const bool scratch = keep.empty();
    const fs::path root = scratch ? fs::temp_directory_path() / ("pelorin_perturb_" + std::to_string(::getpid())) : fs::path(keep);

    Baseline baseline;
    if (!baselineFile.empty()) {
        baseline = readBaseline(baselineFile);
        if (baseline.empty()) {
            std::fprintf(stderr, "%s holds no rows of pelorin_perturb_eval\n", baselineFile.c_str());
            return 2;
        }
    }
    std::printf("%-13s %-13s %5s %6s %7s %8s %9s %7s %7s%s\n", "transform", "set", "no t.", "min.", "EER", "FNMR@1%",
                "FNMR@.1%", "L4 FA", "L4 FR", compact ? "  EER404 L4 FA404 L4 FR404" : "");
    std::vector<std::pair<std::string, Report>> runs;
    int status = 0;
    for (const auto *t : chosen) {
        std::vector<fs::path> folders;
        bool ok = true;
        for (const auto &s : sets) {
            folders.push_back(root / t->name / setName(s) / "352x288");
            ok = ok && writeSet(s, folders.back(), *t);
        }
        Report r;
        ok = ok && evaluate(program, folders, extra, full, compact, r);
        if (scratch)
            fs::remove_all(root / t->name, ec);
        if (!ok) {
            std::fprintf(stderr, "%s: the evaluation failed\n", t->name);
            status = 1;
            continue;
        }
        for (const Row &row : r.rows)
            printRow(t->name, row, compact);
        std::printf("%-13s leave one set out: mean half total error %.2f %%, highest FMR at the 0.1 %% threshold %.3f %%\n",
                    t->name, r.leaveOneOut, r.worstFmr);
        std::fflush(stdout);
        runs.emplace_back(t->name, r);
    }
    printClosing(runs, compact, baseline);
    if (scratch)
        fs::remove_all(root, ec);
    return status;
}
