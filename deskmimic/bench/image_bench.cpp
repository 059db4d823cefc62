// The path of an image from the module to the picture file: a "Send Image"
// reply of a full (352 x 288) and a small (176 x 144) image read from its
// hex text, written whole as "captureI.bmp", and a small one re-framed for
// the Manage window. Median of many runs, one thread.
#include "deskmimic/frame.h"
#include "deskmimic/imagefile.h"
#include "deskmimic/replies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace deskmimic;

namespace {

std::string imageData(bool small)
{
    const int n = small ? 176 * 144 : 352 * 288;
    const char *digits = "0123456789ABCDEF";
    std::string out = small ? "1," : "0,";
    out.reserve(2 + 2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int v = (i * 7 + i / 352) & 255;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

template <typename F> double medianMicros(int runs, F &&f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::string tmpl = (std::filesystem::temp_directory_path() / "deskmimic-image-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const std::string folder = tmpl;
    int failures = 0;
    for (bool small : {false, true}) {
        const std::string data = imageData(small);
        std::optional<ModuleImage> img;
        double parse = medianMicros(runs, [&] { img = parseImage(data); });
        if (!img)
            return 1;
        double write = medianMicros(runs, [&] { failures += !writeImageFile(folder, kMainImageFile, *img); });
        std::printf("%s image: reply read %.0f us, BMP written whole %.0f us\n", small ? "small" : "full", parse, write);
        if (small) {
            double frame = medianMicros(runs, [&] { (void)reframeSmall(*img); });
            std::printf("small image re-framed for the Manage window: %.0f us\n", frame);
        }
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
