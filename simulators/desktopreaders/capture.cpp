#include "capture.h"

#include "biopelorin.h"

#include <algorithm>
#include <cstdlib>

namespace standin {

std::chrono::milliseconds captureTimeout()
{
    const char *v = std::getenv("READER_CAPTURE_TIMEOUT_MS");
    if (v && *v) {
        char *end = nullptr;
        long ms = std::strtol(v, &end, 10);
        if (end && *end == '\0' && ms >= 0 && ms <= 600000)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::seconds(10);
}

Capture captureFinger(ReaderWindow *window, Bytes &image, std::chrono::milliseconds timeout, bool keepOpen)
{
    if (OpenPelorinDevice() != 1)
        return Capture::NoReader;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes frame(kImageSize, 0);
    Capture result = Capture::NoFinger;
    do {
        int r = GetPelorinImage(frame.data());
        if (r < 0) {
            result = Capture::TransferFailed;
            break;
        }
        if (window && window->show)
            window->show(window->context, frame.data(), kWidth, kHeight);
        if (r >= 2) {
            image = frame;
            result = Capture::Accepted;
            break;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    if (!keepOpen)
        ClosePelorinDevice();
    return result;
}

bool extract(const Bytes &image, Bytes &feature)
{
    static const bool ready = AlgoInit() == 1;
    (void)ready;
    if (image.size() != static_cast<std::size_t>(kImageSize))
        return false;
    feature.assign(kFeatureSize, 0);
    return ExtractFt(image.data(), feature.data()) == 1;
}

Bytes shortTemplate(const Bytes &feature)
{
    if (feature.size() != static_cast<std::size_t>(kFeatureSize))
        return {};
    return Bytes(feature.begin() + kShortTemplateOffset, feature.end());
}

int minutiaCount(const Bytes &feature)
{
    Bytes t = shortTemplate(feature);
    if (t.size() < 4)
        return 0;
    return static_cast<int>(t[0] | t[1] << 8 | t[2] << 16 | static_cast<std::uint32_t>(t[3]) << 24);
}

Bytes form400(const Bytes &feature)
{
    Bytes t = shortTemplate(feature);
    if (t.empty())
        return {};
    t.resize(400);
    return t;
}

Bytes form384(const Bytes &feature)
{
    Bytes t = shortTemplate(feature);
    if (t.empty())
        return {};
    t.resize(384);
    const std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(minutiaCount(feature)), 95);
    for (int i = 0; i < 4; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    return t;
}

} // namespace standin
