#include "cli.h"

#include <wsq/wsq.h>

#include <suite/fileio.h>
#include <suite/pgm.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace wsqtool {

namespace {

struct Failure {
    int status;
    std::string message;
};

bool endsWithRaw(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (auto &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".raw";
}

std::optional<double> positiveNumber(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno || *end || !std::isfinite(v) || !(v > 0))
        return std::nullopt;
    return v;
}

std::optional<int> wholeNumber(const std::string &text, int lo, int hi)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int v = std::atoi(text.c_str());
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

struct Options {
    std::vector<std::string> files;
    std::optional<double> bitRate, q, ratio;
    int ppi = 500;
    int width = 0, height = 0;
};

Options parse(const std::vector<std::string> &args, std::size_t from)
{
    Options o;
    auto value = [&](std::size_t &i) -> const std::string & {
        if (i + 1 >= args.size())
            throw Failure{2, args[i] + " needs a value"};
        return args[++i];
    };
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--bitrate" || a == "--q" || a == "--ratio") {
            const std::string &v = value(i);
            const auto n = positiveNumber(v);
            if (!n)
                throw Failure{2, a + " takes a positive number, not \"" + v + "\""};
            (a == "--bitrate" ? o.bitRate : a == "--q" ? o.q : o.ratio) = *n;
        } else if (a == "--ppi") {
            const std::string &v = value(i);
            const auto n = wholeNumber(v, 1, 65535);
            if (!n)
                throw Failure{2, "--ppi takes a whole number from 1 to 65535, not \"" + v + "\""};
            o.ppi = *n;
        } else if (a == "--size") {
            const std::string &v = value(i);
            const auto x = v.find_first_of("xX");
            const auto w = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(0, x), 1, 65535);
            const auto h = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(x + 1), 1, 65535);
            if (!w || !h)
                throw Failure{2, "--size takes WIDTHxHEIGHT (for example 260x300), not \"" + v + "\""};
            o.width = *w;
            o.height = *h;
        } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0) {
            throw Failure{2, "unknown option " + a};
        } else {
            o.files.push_back(a);
        }
    }
    return o;
}

std::string readOrFail(const std::string &path)
{
    std::string why;
    auto bytes = suite::readFile(path, &why);
    if (!bytes)
        throw Failure{1, "cannot read " + path + (why.empty() ? "" : ": " + why)};
    return std::move(*bytes);
}

void writeOrFail(const std::string &path, const std::string &bytes)
{
    std::string why;
    if (!suite::writeFileAtomic(path, bytes, &why))
        throw Failure{1, "cannot write " + path + (why.empty() ? "" : ": " + why)};
}

suite::GreyImage readImage(const std::string &path, const Options &o)
{
    const std::string bytes = readOrFail(path);
    if (endsWithRaw(path)) {
        if (o.width == 0)
            throw Failure{2, "a raw image needs --size WIDTHxHEIGHT"};
        const std::size_t want = std::size_t(o.width) * std::size_t(o.height);
        if (bytes.size() != want)
            throw Failure{1, path + " has " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(want) +
                                 " for " + std::to_string(o.width) + "x" + std::to_string(o.height)};
        return suite::GreyImage{o.width, o.height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    }
    std::string why;
    auto img = suite::parsePgm(bytes, &why);
    if (!img)
        throw Failure{1, path + " is not a binary PGM image: " + why};
    if (o.width && (img->width != o.width || img->height != o.height))
        throw Failure{1, path + " is " + std::to_string(img->width) + "x" + std::to_string(img->height) +
                             ", not the " + std::to_string(o.width) + "x" + std::to_string(o.height) + " given"};
    return std::move(*img);
}

int encode(const Options &o, std::ostream &out)
{
    if (o.files.size() != 2)
        throw Failure{2, "encode takes an input image and an output file"};
    const int modes = int(o.bitRate.has_value()) + int(o.q.has_value()) + int(o.ratio.has_value());
    if (modes > 1)
        throw Failure{2, "give only one of --bitrate, --q and --ratio"};
    const suite::GreyImage img = readImage(o.files[0], o);
    std::string error;
    std::string bytes;
    char line[160];
    if (o.ratio) {
        auto r = wsq::encodeForRatio(img, *o.ratio, o.ppi, wsq::kMaxRatioRounds, &error);
        if (!r)
            throw Failure{1, "cannot encode " + o.files[0] + ": " + error};
        bytes = std::move(r->bytes);
        std::snprintf(line, sizeof line, "ratio %.2f with q %.4g after %d round%s%s", r->ratio, r->q, r->rounds,
                      r->rounds == 1 ? "" : "s", r->reached ? "" : " (the range was not reached)");
    } else {
        wsq::EncodeParams p = o.q ? wsq::byQuality(*o.q) : wsq::byBitRate(o.bitRate.value_or(0.75));
        p.ppi = o.ppi;
        auto r = wsq::encode(img, p, &error);
        if (!r)
            throw Failure{1, "cannot encode " + o.files[0] + ": " + error};
        bytes = std::move(*r);
        std::snprintf(line, sizeof line, "%.3f bits per pixel",
                      8.0 * double(bytes.size()) / double(img.pixels.size()));
    }
    writeOrFail(o.files[1], bytes);
    out << o.files[1] << ": " << img.width << "x" << img.height << ", " << bytes.size() << " bytes, " << line << "\n";
    return 0;
}

int decode(const Options &o, std::ostream &out)
{
    if (o.files.size() != 2)
        throw Failure{2, "decode takes a WSQ file and an output image"};
    const std::string bytes = readOrFail(o.files[0]);
    std::string error;
    auto img = wsq::decode(bytes, nullptr, &error);
    if (!img)
        throw Failure{1, o.files[0] + " cannot be decoded: " + error};
    if (endsWithRaw(o.files[1]))
        writeOrFail(o.files[1], std::string(img->pixels.begin(), img->pixels.end()));
    else
        writeOrFail(o.files[1], suite::encodePgm(*img));
    out << o.files[1] << ": " << img->width << "x" << img->height << "\n";
    return 0;
}

int info(const Options &o, std::ostream &out)
{
    if (o.files.size() != 1)
        throw Failure{2, "info takes one WSQ file"};
    const std::string bytes = readOrFail(o.files[0]);
    std::string error;
    auto i = wsq::readInfo(bytes, &error);
    if (!i)
        throw Failure{1, o.files[0] + " is not a readable WSQ file: " + error};
    out << "width " << i->width << "\n";
    out << "height " << i->height << "\n";
    out << "ppi " << (i->ppi > 0 ? std::to_string(i->ppi) : std::string("unknown")) << "\n";
    out << "filters " << i->lowpassTaps << "/" << i->highpassTaps << " taps\n";
    out << "comments " << i->comments.size() << "\n";
    for (std::size_t n = 0; n < i->comments.size(); ++n) {
        out << "comment " << n + 1 << ":\n";
        const std::string &c = i->comments[n];
        std::size_t p = 0;
        while (p < c.size()) {
            std::size_t e = c.find('\n', p);
            if (e == std::string::npos)
                e = c.size();
            std::string l = c.substr(p, e - p);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            out << "  " << l << "\n";
            p = e + 1;
        }
    }
    return 0;
}

} // namespace

std::string usage()
{
    return "usage: wsqtool encode IN OUT.wsq [--bitrate B | --q Q | --ratio R] [--ppi N] [--size WxH]\n"
           "       wsqtool decode IN.wsq OUT\n"
           "       wsqtool info IN.wsq\n"
           "Images are binary PGM files, or raw bytes when the name ends in .raw (encoding\n"
           "raw bytes needs --size). Without a choice, encode aims at 0.75 bits per pixel.\n";
}

int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            (args.empty() ? err : out) << usage();
            return args.empty() ? 2 : 0;
        }
        const std::string &cmd = args[0];
        const Options o = parse(args, 1);
        if (cmd == "encode")
            return encode(o, out);
        if (o.bitRate || o.q || o.ratio || o.width)
            throw Failure{2, cmd + " takes no encoding options"};
        if (cmd == "decode")
            return decode(o, out);
        if (cmd == "info")
            return info(o, out);
        throw Failure{2, "unknown command \"" + cmd + "\" (encode, decode or info)"};
    } catch (const Failure &f) {
        err << "wsqtool: " << f.message << "\n";
        return f.status;
    }
}

} // namespace wsqtool
