#include "sensa.h"

#include "biopelorin.h"
#include "deskmimic/commands.h"
#include "deskmimic/hex.h"
#include "deskmimic/records.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace sensasim {

using deskmimic::CommandType;
using deskmimic::hexPair;
namespace exec = deskmimic::exec;

namespace {

constexpr int kFeature = 9456;
constexpr int k9052 = 9052;
constexpr int k404 = 404;
constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr std::size_t kMaxDownloadTemplates = 9;


std::vector<std::string> split(std::string_view s)
{
    std::vector<std::string> out;
    if (s.empty())
        return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = s.find(',', start);
        out.emplace_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return out;
        start = comma + 1;
    }
}

std::optional<int> number(const std::string &s, int lo, int hi)
{
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::string digits(int value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

} // namespace

Image halfImage(const Image &full)
{
    Image half(static_cast<std::size_t>(kWidth / 2 * kHeight / 2));
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
            auto at = [&](int yy, int xx) { return full[static_cast<std::size_t>(yy * kWidth + xx)]; };
            int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) + at(2 * y + 1, 2 * x + 1);
            half[static_cast<std::size_t>(y * (kWidth / 2) + x)] = static_cast<std::uint8_t>(sum / 4);
        }
    return half;
}

SensaModule::SensaModule(Options options, FingerSource finger, WallClock wall)
    : m_options(std::move(options)), m_finger(std::move(finger)), m_wall(std::move(wall))
{
    if (m_options.templateBytes != k404 && m_options.templateBytes != 1172)
        m_options.templateBytes = k9052;
    AlgoInit();
}

int SensaModule::baud() const
{
    return deskmimic::baudForSpeedCode(m_settings.speedCode).value_or(9600);
}

std::int64_t SensaModule::now() const
{
    return (m_wall ? m_wall() : 0) + m_clockOffset;
}

std::string SensaModule::clockText(bool date) const
{
    std::time_t t = static_cast<std::time_t>(now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    if (date)
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    else
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::vector<Emission> SensaModule::receive(std::string_view bytes)
{
    Replies out;
    for (char c : bytes) {
        if (c == deskmimic::kStart) {
            m_buffer.assign(1, c);
            continue;
        }
        if (m_buffer.empty())
            continue;  // noise outside a message
        if (c != deskmimic::kEnd) {
            m_buffer += c;
            if (m_buffer.size() > 32768)
                m_buffer.clear();
            continue;
        }
        std::string message = std::move(m_buffer);
        m_buffer.clear();
        if (message.size() < 3 + 4) {
            if (m_trace)
                m_trace("short message dropped");
            continue;
        }
        std::string body = message.substr(1, message.size() - 3);
        char sum[3];
        std::snprintf(sum, sizeof sum, "%02X", deskmimic::checksum(body));
        if (message.compare(message.size() - 2, 2, sum) != 0) {
            if (m_trace)
                m_trace("checksum wrong, dropped: " + deskmimic::printable(message));
            continue;
        }
        handle(body, out);
    }
    return out;
}

std::string SensaModule::head() const
{
    return deskmimic::commandHead(static_cast<CommandType>(m_type), m_code);
}

void SensaModule::sendReply(Replies &out, const std::string &body, Micros delay)
{
    std::string frame = deskmimic::encodeFrame(body);
    if (m_options.badChecksum)
        frame.replace(frame.size() - 3, 2, frame.compare(frame.size() - 3, 2, "00") == 0 ? "01" : "00");
    if (m_options.doubleStart)
        frame.insert(frame.begin(), deskmimic::kStart);
    if (!m_options.split || frame.size() < 3) {
        out.push_back({delay, std::move(frame), false});
        return;
    }
    std::size_t third = frame.size() / 3;
    out.push_back({delay, frame.substr(0, third), false});
    out.push_back({2000, frame.substr(third, third), false});
    out.push_back({2000, frame.substr(2 * third), false});
}

void SensaModule::ok(Replies &out, const std::string &data, Micros delay)
{
    std::string body = head() + ",OK";
    if (!data.empty())
        body += "," + data;
    sendReply(out, body, delay);
}

void SensaModule::fail(Replies &out, const std::string &code, Micros delay)
{
    sendReply(out, head() + ",NG," + code, delay);
}

void SensaModule::handle(const std::string &body, Replies &out)
{
    m_type = hexPair(body.substr(0, 2));
    m_code = hexPair(body.size() >= 4 ? std::string_view(body).substr(2, 2) : std::string_view{});
    if (m_type < 0 || m_type > 2 || m_code < 0 || (body.size() > 4 && body[4] != ',')) {
        if (m_trace)
            m_trace("not a command: " + deskmimic::printable(body));
        return;
    }
    if (m_trace)
        m_trace("request " + deskmimic::printable(body));
    std::string rest = body.size() > 5 ? body.substr(5) : std::string();
    if (std::find(m_options.silent.begin(), m_options.silent.end(), body.substr(0, 4)) != m_options.silent.end())
        return;
    if (auto it = m_options.ngCodes.find(body.substr(0, 4)); it != m_options.ngCodes.end()) {
        fail(out, it->second);
        return;
    }
    bool raw = m_type == 2 && (m_code == exec::DownloadUser || m_code == exec::TemplateMatching);
    auto args = raw ? std::vector<std::string>{} : split(rest);
    switch (m_type) {
    case 0: handleRead(m_code, args, out); break;
    case 1: handleWrite(m_code, args, out); break;
    default: handleExec(m_code, rest, args, out); break;
    }
}

void SensaModule::handleRead(int code, const std::vector<std::string> &args, Replies &out)
{
    namespace r = deskmimic::read;
    auto port = [&]() -> int { return args.size() == 1 ? number(args[0], 0, 1).value_or(-1) : -1; };
    auto &s = m_settings;
    switch (code) {
    case r::Sensor: ok(out, m_finger ? "0" : "1"); break;
    case r::Flash: ok(out, "0"); break;
    case r::Wiegand: ok(out, s.wiegand ? "1" : "0"); break;
    case r::Time: ok(out, clockText(false)); break;
    case r::Date: ok(out, clockText(true)); break;
    case r::ImageSize: ok(out, std::string(1, s.imageSize)); break;
    case r::Version: ok(out, m_options.version); break;
    case r::LogTerm: ok(out, digits(s.logTerm, 4)); break;
    case r::UserCount: ok(out, digits(static_cast<int>(m_users.size()) % 10000, 4)); break;
    case r::MaxData: ok(out, std::to_string(s.maxData)); break;
    case r::LogCount: ok(out, digits(static_cast<int>(m_logs.size()) % 10000, 4)); break;
    case r::VendorId: ok(out, digits(s.vendorId, 3)); break;
    case r::GpioDirection:
    case r::GpioValue: {
        int p = port();
        if (p < 0)
            return fail(out, ng::BadArgument);
        ok(out, std::to_string(code == r::GpioDirection ? s.gpioDirection[p] : s.gpioValue[p]));
        break;
    }
    case r::MinutiaCount: {
        int count = 0;
        if (m_last)
            count = m_last->feature[0];  // the 9052-byte header starts with the count
        ok(out, digits(count, 4));
        break;
    }
    case r::MatchingLevel: ok(out, std::to_string(s.level)); break;
    case r::Encryption: ok(out, s.encryption ? "1" : "0"); break;
    default: fail(out, ng::Unknown);
    }
}

void SensaModule::handleWrite(int code, const std::vector<std::string> &args, Replies &out)
{
    namespace w = deskmimic::write;
    auto &s = m_settings;
    auto one = [&](int lo, int hi, int width = 0) -> std::optional<int> {
        if (args.size() != 1 || (width && static_cast<int>(args[0].size()) != width))
            return std::nullopt;
        return number(args[0], lo, hi);
    };
    switch (code) {
    case w::Wiegand:
        if (auto v = one(0, 1)) { s.wiegand = *v; return ok(out); }
        break;
    case w::Speed:
        if (auto v = one(3, 9, 1)) {
            ok(out);  // still at the old speed; the next request comes at the new one
            s.speedCode = static_cast<char>('0' + *v);
            return;
        }
        break;
    case w::Time:
        if (auto v = one(0, 235959, 6)) {
            int h = *v / 10000, m = *v / 100 % 100, sec = *v % 100;
            if (m > 59 || sec > 59)
                break;
            std::int64_t t = now();
            std::int64_t day = t - ((t % 86400) + 86400) % 86400;
            m_clockOffset += day + h * 3600 + m * 60 + sec - t;
            return ok(out);
        }
        break;
    case w::Date:
        if (args.size() == 1 && (args[0].size() == 8 || args[0].size() == 6)) {
            auto v = number(args[0], 0, 99991231);
            if (!v)
                break;
            int year = static_cast<int>(args[0].size() == 8 ? *v / 10000 : 2000 + *v / 10000);
            int month = *v / 100 % 100, dayOfMonth = *v % 100;
            if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31)
                break;
            std::int64_t t = now();
            std::int64_t secondsOfDay = ((t % 86400) + 86400) % 86400;
            std::tm tm{};
            tm.tm_year = year - 1900;
            tm.tm_mon = month - 1;
            tm.tm_mday = dayOfMonth;
            m_clockOffset += static_cast<std::int64_t>(timegm(&tm)) + secondsOfDay - t;
            return ok(out);
        }
        break;
    case w::ImageSize:
        if (auto v = one(0, 1)) { s.imageSize = static_cast<char>('0' + *v); return ok(out); }
        break;
    case w::LogTerm:
        if (auto v = one(0, 9999, 4)) { s.logTerm = *v; return ok(out); }
        break;
    case w::MaxData:
        if (auto v = one(0, 9, 1)) { s.maxData = *v; return ok(out); }
        break;
    case w::VendorId:
        if (auto v = one(0, 255, 3)) { s.vendorId = *v; return ok(out); }
        break;
    case w::GpioDirection:
    case w::GpioValue:
        if (args.size() == 2) {
            auto p = number(args[0], 0, 1);
            auto v = number(args[1], 0, 1);
            if (p && v) {
                (code == w::GpioDirection ? s.gpioDirection : s.gpioValue)[*p] = *v;
                return ok(out);
            }
        }
        break;
    case w::MatchingLevel:
        if (auto v = one(1, 7, 1)) { s.level = *v; return ok(out); }
        break;
    case w::Encryption:
        if (auto v = one(0, 1)) { s.encryption = *v; return ok(out); }
        break;
    default:
        return fail(out, ng::Unknown);
    }
    fail(out, ng::BadArgument);
}

std::optional<SensaModule::Capture> SensaModule::capture()
{
    if (!m_finger)
        return std::nullopt;
    auto image = m_finger();
    if (!image || image->size() != static_cast<std::size_t>(kWidth * kHeight))
        return std::nullopt;
    Capture c;
    c.image = std::move(*image);
    c.feature.assign(kFeature, 0);
    if (ExtractFt(c.image.data(), c.feature.data()) <= 0)
        return std::nullopt;
    m_last = c;
    return c;
}

std::vector<std::uint8_t> SensaModule::templateOf(const std::vector<std::uint8_t> &feature) const
{
    if (m_options.templateBytes == k9052)
        return {feature.begin(), feature.begin() + k9052};
    std::vector<std::uint8_t> t(feature.begin() + k9052, feature.end());
    t.resize(static_cast<std::size_t>(m_options.templateBytes), 0);  // 1172: the 404 bytes, then zeros
    return t;
}

bool SensaModule::matches(const std::vector<std::uint8_t> &stored, const std::vector<std::uint8_t> &live) const
{
    if (stored.size() == k9052 && live.size() == k9052) {
        PutSecurityLevel9052vs9052(static_cast<short>(m_settings.level));
        return CompareFt9052vs9052(stored.data(), live.data()) > 0;
    }
    if (stored.size() < k404 || live.size() < k404)
        return false;
    PutSecurityLevel404vs404(static_cast<short>(m_settings.level));
    return CompareFt404vs404(stored.data(), live.data()) > 0;
}

std::optional<std::string> SensaModule::find(const std::vector<std::uint8_t> &live, const std::vector<std::string> &ids,
                                             bool mastersOnly) const
{
    std::vector<std::uint8_t> t = templateOf(live);
    for (const auto &[id, user] : m_users) {
        if (mastersOnly && user.master != '0')
            continue;
        if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        for (const auto &tmpl : user.templates)
            if (matches(tmpl.bytes, t))
                return id;
    }
    return std::nullopt;
}

void SensaModule::matchReply(int code, const std::vector<std::string> &ids, bool mastersOnly, bool resultOnly,
                             Replies &out)
{
    auto c = capture();
    Micros delay = m_options.captureDelay;
    if (!c) {
        log(2, code, "0000", ng::NoFinger);
        return fail(out, ng::NoFinger, delay);
    }
    if (m_options.captureNotice) {
        ok(out, "C", delay);
        delay = 0;
    }
    delay += m_options.matchDelay;
    auto found = find(c->feature, ids, mastersOnly);
    log(2, code, found ? *found : (ids.size() == 1 ? ids[0] : "0000"), found ? "30" : "31");
    if (!found)
        return ok(out, "1", delay);
    if (resultOnly)
        return ok(out, "0", delay);
    if (mastersOnly)
        return ok(out, "0," + *found, delay);
    ok(out, "0," + std::string(1, m_users.at(*found).master) + "," + *found, delay);
}

std::string SensaModule::record(const std::string &id, const User &u, const Template &t) const
{
    return deskmimic::buildRecord(u.master, id, t.index, t.bytes.data(), t.bytes.size());
}

void SensaModule::startUpload(int code, std::vector<std::string> packets, Replies &out)
{
    if (packets.empty()) {
        m_uploadCode = -1;
        return fail(out, ng::NoUser);
    }
    m_uploadCode = code;
    m_packets = std::move(packets);
    m_nextPacket = 0;
    nextPacket(out);
}

void SensaModule::nextPacket(Replies &out)
{
    if (m_uploadCode != m_code || m_nextPacket >= m_packets.size())
        return fail(out, ng::Unknown);
    bool last = m_nextPacket + 1 == m_packets.size();
    ok(out, std::string(last ? "0," : "1,") + m_packets[m_nextPacket++]);
    if (last)
        m_uploadCode = -1;
}

void SensaModule::log(int type, int code, const std::string &id, const std::string &result)
{
    if (!deskmimic::logName(code))
        return;
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02X%02X", type, code);
    std::string id4 = id.substr(0, 4);
    id4.resize(4, '0');
    m_logs.push_back(clockText(true) + clockText(false) + id4 + tail + result.substr(0, 2));
}

bool SensaModule::addUser(const std::string &id, char master, const std::vector<Image> &images, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    if (id.size() != 4 || images.empty())
        return fail("an ID of four characters and at least one image");
    std::vector<std::uint8_t> feature(kFeature, 0);
    if (images.size() >= 3) {
        std::vector<std::uint8_t> f1(kFeature), f2(kFeature), f3(kFeature);
        int r = Enroll_SingleTemplate(images[0].data(), images[1].data(), images[2].data(), f1.data(), f2.data(),
                                      f3.data(), feature.data());
        if (r < 1 || r > 3)
            return fail("the three impressions of " + id + " do not enrol");
    } else if (ExtractFt(images[0].data(), feature.data()) <= 0) {
        return fail("no fingerprint found in the image of " + id);
    }
    User &u = m_users[id];
    u.master = master;
    u.templates.push_back({static_cast<char>("0123456789ABCDEF"[(u.templates.size() + 1) % 16]), templateOf(feature)});
    return true;
}

void SensaModule::handleExec(int code, const std::string &rest, const std::vector<std::string> &args, Replies &out)
{
    auto idArg = [&]() -> std::optional<std::string> {
        if (args.size() != 1 || args[0].size() != 4)
            return std::nullopt;
        return args[0];
    };
    switch (code) {
    case exec::LoadDefault:
        m_settings = Settings{};
        log(2, code, "0000", "30");
        return ok(out);
    case exec::ResetSystem:
        m_captures.clear();
        m_uploadCode = -1;
        log(2, code, "0000", "30");
        return ok(out);
    case exec::CheckMaster: {
        bool any = std::any_of(m_users.begin(), m_users.end(), [](const auto &u) { return u.second.master == '0'; });
        log(2, code, "0000", "30");
        return ok(out, any ? "0" : "1");
    }
    case exec::StartCapture: {
        auto c = capture();
        if (!c) {
            log(2, code, "0000", ng::NoFinger);
            return fail(out, ng::NoFinger, m_options.captureDelay);
        }
        if (m_captures.size() == 3)
            m_captures.erase(m_captures.begin());
        m_captures.push_back(std::move(*c));
        log(2, code, "0000", "30");
        return ok(out, {}, m_options.captureDelay);
    }
    case exec::Register:
    case exec::Update: {
        std::string id;
        char master = '1';
        if (code == exec::Register) {
            if (args.size() != 2 || (args[0] != "0" && args[0] != "1") || !deskmimic::isFileSafeId(args[1]))
                return fail(out, ng::BadArgument);
            master = args[0][0];
            id = args[1];
        } else {
            auto i = idArg();
            if (!i)
                return fail(out, ng::BadArgument);
            id = *i;
            if (!m_users.count(id))
                return fail(out, ng::NoUser);
        }
        if (m_captures.size() < 3)
            return fail(out, ng::NoFinger);
        auto it = m_users.find(id);
        if (code == exec::Register && it != m_users.end()
            && it->second.templates.size() >= static_cast<std::size_t>(std::max(1, m_settings.maxData))) {
            log(2, code, id, ng::Full);
            return fail(out, ng::Full);
        }
        std::vector<std::uint8_t> fused(kFeature), f1(kFeature), f2(kFeature), f3(kFeature);
        int r = Enroll_SingleTemplate(m_captures[0].image.data(), m_captures[1].image.data(), m_captures[2].image.data(),
                                      f1.data(), f2.data(), f3.data(), fused.data());
        m_captures.clear();
        if (r < 1 || r > 3) {
            log(2, code, id, ng::NotMatched);
            return fail(out, ng::NotMatched);
        }
        User &u = m_users[id];
        if (code == exec::Register) {
            u.master = master;
            u.templates.push_back({static_cast<char>("0123456789ABCDEF"[(u.templates.size() + 1) % 16]), templateOf(fused)});
        } else {
            u.templates.assign(1, Template{'1', templateOf(fused)});
        }
        log(2, code, id, "30");
        return ok(out);
    }
    case exec::Delete: {
        auto id = idArg();
        if (!id)
            return fail(out, ng::BadArgument);
        if (!m_users.erase(*id)) {
            log(2, code, *id, ng::NoUser);
            return fail(out, ng::NoUser);
        }
        log(2, code, *id, "30");
        return ok(out);
    }
    case exec::DeleteAll:
        m_users.clear();
        log(2, code, "0000", "30");
        return ok(out);
    case exec::Identify:
    case exec::IdentifyExpand:
        return matchReply(code, {}, false, false, out);
    case exec::Verify:
    case exec::VerifyExpand: {
        auto id = idArg();
        if (!id)
            return fail(out, ng::BadArgument);
        if (!m_users.count(*id))
            return fail(out, ng::NoUser);
        return matchReply(code, {*id}, false, true, out);
    }
    case exec::IdentifyMaster:
        return matchReply(code, {}, true, false, out);
    case exec::VerifyGroup:
    case exec::VerifyGroupExpand: {
        auto n = args.empty() ? std::nullopt : number(args[0], 1, 9);
        if (!n || args.size() != static_cast<std::size_t>(*n) + 1)
            return fail(out, ng::BadArgument);
        std::vector<std::string> ids(args.begin() + 1, args.end());
        return matchReply(code, ids, false, false, out);
    }
    case exec::VerifyAsterisk:
    case exec::VerifyAsteriskExpand: {
        auto id = idArg();
        if (!id)
            return fail(out, ng::BadArgument);
        std::string prefix = id->substr(0, id->find('*'));
        std::vector<std::string> ids;
        for (const auto &[uid, u] : m_users)
            if (uid.compare(0, prefix.size(), prefix) == 0)
                ids.push_back(uid);
        if (ids.empty())
            return fail(out, ng::NoUser);
        return matchReply(code, ids, false, false, out);
    }
    case exec::UserInfo: {
        std::string data = digits(static_cast<int>(m_users.size()) % 10000, 4);
        for (const auto &[id, u] : m_users)
            data += "," + std::string(1, u.master) + id;
        return ok(out, data);
    }
    case exec::LatestLog:
        if (m_logs.empty())
            return fail(out, ng::NoUser);
        return ok(out, m_logs.back());
    case exec::DataCount: {
        auto id = idArg();
        if (!id)
            return fail(out, ng::BadArgument);
        auto it = m_users.find(*id);
        return ok(out, std::to_string(it == m_users.end() ? 0 : it->second.templates.size() % 10));
    }
    case exec::TemplateMatching: {
        auto t = deskmimic::fromHex(std::string_view(rest).substr(std::min<std::size_t>(rest.size(), 18), 2 * k404));
        if (rest.size() < 18 + 2 * k404 || !t)
            return fail(out, ng::BadArgument);
        auto c = capture();
        if (!c)
            return fail(out, ng::NoFinger, m_options.captureDelay);
        Micros delay = m_options.captureDelay;
        if (m_options.captureNotice) {
            ok(out, "C", delay);
            delay = 0;
        }
        std::vector<std::uint8_t> live(c->feature.begin() + k9052, c->feature.end());
        PutSecurityLevel404vs404(static_cast<short>(m_settings.level));
        if (CompareFt404vs404(t->data(), live.data()) > 0)
            return ok(out, {}, delay + m_options.matchDelay);
        return fail(out, ng::NotMatched, delay + m_options.matchDelay);
    }
    case exec::SleepOn:
        return ok(out);
    case exec::UploadUser:
    case exec::UploadUserCompatible:
        if (!args.empty() && args[0] == "OK")
            return nextPacket(out);
        {
            auto id = idArg();
            auto it = id ? m_users.find(*id) : m_users.end();
            std::vector<std::string> packets;
            if (it != m_users.end())
                for (const auto &t : it->second.templates)
                    packets.push_back(record(it->first, it->second, t));
            log(2, exec::UploadUser, id.value_or("0000"), packets.empty() ? ng::NoUser : "30");
            return startUpload(code, std::move(packets), out);
        }
    case exec::UploadAllUsers:
    case exec::UploadAllUsersCompatible: {
        if (!args.empty() && args[0] == "OK")
            return nextPacket(out);
        std::vector<std::string> packets;
        for (const auto &[id, u] : m_users)
            for (const auto &t : u.templates)
                packets.push_back(record(id, u, t));
        log(2, exec::UploadAllUsers, "0000", packets.empty() ? ng::NoUser : "30");
        return startUpload(code, std::move(packets), out);
    }
    case exec::DownloadUser: {
        std::string error;
        auto r = deskmimic::parseRecord(rest, recordSize(), &error);
        if (!r) {
            if (m_trace)
                m_trace("download refused: " + error);
            log(2, code, rest.size() >= 7 ? rest.substr(3, 4) : "0000", ng::BadArgument);
            return fail(out, ng::BadArgument);
        }
        User &u = m_users[r->id];
        u.master = r->master;
        auto same = std::find_if(u.templates.begin(), u.templates.end(), [&](const Template &t) { return t.index == r->index; });
        if (same != u.templates.end()) {
            same->bytes = r->templ;
        } else if (u.templates.size() >= kMaxDownloadTemplates) {
            log(2, code, r->id, ng::Full);
            return fail(out, ng::Full);
        } else {
            u.templates.push_back({r->index, r->templ});
        }
        log(2, code, r->id, "30");
        return ok(out);
    }
    case exec::UploadLog: {
        if (!args.empty() && args[0] == "OK")
            return nextPacket(out);
        return startUpload(code, m_logs, out);
    }
    case exec::SendImage: {
        if (!m_last)
            return fail(out, ng::NoFinger);
        bool small = m_settings.imageSize == '1';
        Image img = small ? halfImage(m_last->image) : m_last->image;
        log(2, code, "0000", "30");
        return ok(out, std::string(small ? "1," : "0,") + deskmimic::toHex(img.data(), img.size()));
    }
    case exec::WriteLogs:
        return ok(out);
    case exec::CaptureUpload:
    case exec::CaptureUploadExpand: {
        auto c = capture();
        Micros delay = m_options.captureDelay;
        if (!c)
            return fail(out, ng::NoFinger, delay);
        if (m_options.captureNotice) {
            ok(out, "C", delay);
            delay = 0;
        }
        auto t = templateOf(c->feature);
        if (m_settings.encryption)
            for (auto &b : t)
                b ^= 0xA5;
        return ok(out, std::string(m_settings.encryption ? "1," : "0,") + deskmimic::toHex(t.data(), t.size()),
                  delay + m_options.matchDelay);
    }
    default:
        return fail(out, ng::Unknown);
    }
}

} // namespace sensasim
