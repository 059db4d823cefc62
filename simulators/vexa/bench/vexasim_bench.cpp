// How the simulated module matches: the time to turn a placed finger image
// into a capture, and identification among every finger of the shared
// fingerprint sets (each enrolled from its first two impressions, looked
// for with its third): time per identification, fingers found, wrong
// users named.
#include "biometrics.h"

#include "corvex/results.h"
#include "suite/fileio.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vexasim;
using namespace corvex;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace

int main()
{
    const std::string root = std::string(SUITE_DATA_DIR) + "/fingerprints/";
    struct Person {
        std::string id;
        std::vector<Capture> impressions;
    };
    std::vector<Person> people;
    double extractMs = 0;
    int extracted = 0;
    std::vector<std::string> unusable;
    for (const char *set : {"fvc2000-db2b", "fvc2002-db1b", "fvc2002-db3b", "fvc2004-db2b"})
        for (int finger = 101; finger <= 110; ++finger) {
            Person p;
            p.id = std::string(set).substr(3, 4) + "-" + std::to_string(finger);
            for (int n = 1; n <= 3; ++n) {
                const auto bytes = suite::readFile(root + set + "/352x288/" + std::to_string(finger) + "_"
                                                   + std::to_string(n) + ".pgm");
                if (!bytes)
                    continue;
                const auto t = Clock::now();
                std::string error;
                auto c = Matcher::capture(*bytes, &error);
                extractMs += msSince(t);
                ++extracted;
                if (c)
                    p.impressions.push_back(std::move(*c));
                else
                    unusable.push_back(std::string(set) + "/" + std::to_string(finger) + "_" + std::to_string(n));
            }
            if (p.impressions.size() == 3)
                people.push_back(std::move(p));
        }
    if (people.empty()) {
        std::fprintf(stderr, "vexasim_bench: no finger images under %s\n", root.c_str());
        return 1;
    }

    Biometrics bio(Line::Vexa01, 0x0155);
    bio.command(build::enterMaster(Line::Vexa01, 3, {}));
    for (const Person &p : people) {
        bio.place(p.impressions[0]);
        bio.command(build::enrolStep(Line::Vexa01, 0, 0, p.id, ""));
        bio.place(p.impressions[1]);
        bio.command(build::enrolStep(Line::Vexa01, 0, 2));   // "Different Finger": stored even if they disagree
    }
    int found = 0, wrong = 0;
    double identifyMs = 0;
    for (const Person &p : people) {
        bio.place(p.impressions[2]);
        const auto t = Clock::now();
        const auto replies = bio.command(build::identify(1));
        identifyMs += msSince(t);
        if (replies.empty() || replies[0].packet.param1 != result::Success)
            continue;
        const std::string &data = replies[0].packet.data;
        if (data.substr(0, data.find('\0')) == p.id)
            ++found;
        else
            ++wrong;
    }
    std::printf("capture (extraction of a placed image): %.1f ms per image over %d images\n", extractMs / extracted,
                extracted);
    std::printf("images without a usable finger (their finger left out):");
    for (const std::string &u : unusable)
        std::printf(" %s", u.c_str());
    std::printf("%s\n", unusable.empty() ? " none" : "");
    std::printf("identify among %zu users (%zu templates): %.1f ms per identification\n", bio.users().count(),
                2 * bio.users().count(), identifyMs / static_cast<double>(people.size()));
    std::printf("third impressions identified: %d of %zu, wrong user named: %d\n", found, people.size(), wrong);
    return 0;
}
