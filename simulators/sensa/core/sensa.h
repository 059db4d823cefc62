// A Sensa fingerprint module as its host sees it on the serial line: framed
// text commands in, framed replies out. It keeps users with their
// templates, an operation log, settings and two GPIO ports, captures from a
// finger image the shell supplies, and matches for real through the
// fingerprint library at its matching level. No I/O of its own: bytes in,
// replies out with the delay after which they go.
#pragma once

#include "deskmimic/frame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sensasim {

using Micros = std::int64_t;
using Image = std::vector<std::uint8_t>;  // 352 x 288, row after row

struct Emission {
    Micros delay = 0;  // after the request that caused it
    std::string bytes;
    bool drop = false;
};

struct Options {
    int templateBytes = 9052;        // 404, 9052 or 1172 (the record size follows)
    Micros captureDelay = 300'000;   // finger on the sensor until "captured"
    Micros matchDelay = 50'000;      // captured until the result
    bool captureNotice = true;       // the "C" reply before a result
    std::map<std::string, std::string> ngCodes;  // "TTKK" -> two-character error code
    std::vector<std::string> silent;             // "TTKK" of commands never answered
    // Faults on every reply: sent in three pieces 2 ms apart, with a wrong
    // checksum, with a second start byte in front.
    bool split = false;
    bool badChecksum = false;
    bool doubleStart = false;
    std::string version = "0401";
};

// Module error codes (two characters of an NG reply).
namespace ng {
inline constexpr const char *BadArgument = "01";
inline constexpr const char *NoUser = "02";
inline constexpr const char *Full = "03";
inline constexpr const char *NoFinger = "04";
inline constexpr const char *NotMatched = "05";
inline constexpr const char *Unknown = "09";
} // namespace ng

struct Template {
    char index = '1';
    std::vector<std::uint8_t> bytes;  // templateBytes long
};

struct User {
    char master = '1';
    std::vector<Template> templates;
};

struct Settings {
    char speedCode = '3';
    char imageSize = '0';   // '0' 352 x 288, '1' 176 x 144
    int logTerm = 100;
    int maxData = 1;
    int vendorId = 0;
    bool wiegand = false;
    int level = 3;
    bool encryption = false;
    int gpioDirection[2] = {0, 0};
    int gpioValue[2] = {0, 0};
};

class SensaModule {
public:
    using FingerSource = std::function<std::optional<Image>()>;
    using WallClock = std::function<std::int64_t()>;  // seconds since 1970, UTC

    SensaModule(Options options, FingerSource finger, WallClock wall = {});

    std::vector<Emission> receive(std::string_view bytes);

    // Users from images (three impressions fused, or one extracted).
    bool addUser(const std::string &id, char master, const std::vector<Image> &images, std::string *error = nullptr);

    int baud() const;
    std::size_t recordSize() const { return 18 + 2 * static_cast<std::size_t>(m_options.templateBytes); }
    const std::map<std::string, User> &users() const { return m_users; }
    const std::vector<std::string> &logs() const { return m_logs; }
    const Settings &settings() const { return m_settings; }
    void setTrace(std::function<void(const std::string &)> trace) { m_trace = std::move(trace); }

private:
    struct Capture {
        Image image;
        std::vector<std::uint8_t> feature;  // 9456 bytes
    };
    using Replies = std::vector<Emission>;

    void handle(const std::string &body, Replies &out);
    void handleRead(int code, const std::vector<std::string> &args, Replies &out);
    void handleWrite(int code, const std::vector<std::string> &args, Replies &out);
    void handleExec(int code, const std::string &rest, const std::vector<std::string> &args, Replies &out);

    std::string head() const;
    void sendReply(Replies &out, const std::string &body, Micros delay);
    void ok(Replies &out, const std::string &data = {}, Micros delay = 0);
    void fail(Replies &out, const std::string &code, Micros delay = 0);
    std::optional<Capture> capture();
    std::vector<std::uint8_t> templateOf(const std::vector<std::uint8_t> &feature) const;
    bool matches(const std::vector<std::uint8_t> &stored, const std::vector<std::uint8_t> &live) const;
    // The first user among `ids` (all when empty) with a template the live
    // finger matches; masters only when asked.
    std::optional<std::string> find(const std::vector<std::uint8_t> &live, const std::vector<std::string> &ids,
                                    bool mastersOnly) const;
    void matchReply(int code, const std::vector<std::string> &ids, bool mastersOnly, bool resultOnly, Replies &out);
    std::string record(const std::string &id, const User &u, const Template &t) const;
    void startUpload(int code, std::vector<std::string> packets, Replies &out);
    void nextPacket(Replies &out);
    void log(int type, int code, const std::string &id, const std::string &result);
    std::string clockText(bool date) const;
    std::int64_t now() const;

    Options m_options;
    FingerSource m_finger;
    WallClock m_wall;
    std::function<void(const std::string &)> m_trace;
    std::string m_buffer;
    Settings m_settings;
    std::map<std::string, User> m_users;
    std::vector<std::string> m_logs;
    std::vector<Capture> m_captures;  // of the current capture cycle
    std::optional<Capture> m_last;    // for "Send Image"
    std::int64_t m_clockOffset = 0;
    // The request being answered.
    int m_type = 0;
    int m_code = 0;
    // A multi-packet upload in progress.
    int m_uploadCode = -1;
    std::vector<std::string> m_packets;
    std::size_t m_nextPacket = 0;
};

// Half-size image (176 x 144) by averaging 2 x 2 blocks.
Image halfImage(const Image &full);

} // namespace sensasim
