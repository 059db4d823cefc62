#include "fingerprint.h"

#include "biopelorin.h"
#include "suite/pgm.h"

#include <vector>

namespace vexasim {

namespace {

void initialise()
{
    static const bool done = [] {
        AlgoInit();
        return true;
    }();
    (void)done;
}

int minutiaCount(const std::string &templ404)
{
    if (templ404.size() < 4)
        return 0;
    return static_cast<unsigned char>(templ404[0]) | static_cast<unsigned char>(templ404[1]) << 8;
}

const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

} // namespace

std::optional<Capture> Matcher::capture(std::string_view pgm, std::string *error)
{
    std::string why;
    auto image = suite::parsePgm(pgm, &why);
    if (!image) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    initialise();
    const suite::GreyImage frame = suite::fitCentred(*image, GetImgWidth(), GetImgHeight());
    std::vector<unsigned char> feature(static_cast<std::size_t>(GetFeatSize()));
    if (ExtractFt(frame.pixels.data(), feature.data()) <= 0) {
        if (error)
            *error = "no finger found in the image";
        return std::nullopt;
    }
    Capture c;
    c.full.assign(reinterpret_cast<const char *>(feature.data()), kTemplate9052);
    c.templ.assign(reinterpret_cast<const char *>(feature.data()) + kTemplate9052, kTemplate404);
    c.quality = std::min(100, minutiaCount(c.templ));
    return c;
}

bool Matcher::matches(const std::string &stored, const Capture &live)
{
    if (stored.size() != kTemplate404 || live.full.size() != kTemplate9052)
        return false;
    initialise();
    return CompareFt404vs9052(bytes(stored), bytes(live.full)) > 0;
}

bool Matcher::matches(const std::string &a, const std::string &b)
{
    if (a.size() != kTemplate404 || b.size() != kTemplate404)
        return false;
    initialise();
    return CompareFt404vs404(bytes(a), bytes(b)) > 0;
}

std::string Matcher::toLine(corvex::Line line, const std::string &templ404)
{
    return templ404.substr(0, corvex::templateWidth(line));
}

std::optional<std::string> Matcher::fromLine(corvex::Line line, std::string_view bytes)
{
    const std::size_t width = corvex::templateWidth(line);
    if (bytes.size() < width)
        return std::nullopt;
    std::string t(bytes.substr(0, width));
    t.resize(kTemplate404, '\0');
    return t;
}

bool Finger::place(std::string_view pgm, std::string *error)
{
    auto c = Matcher::capture(pgm, error);
    if (!c)
        return false;
    m_capture = std::move(c);
    return true;
}

} // namespace vexasim
