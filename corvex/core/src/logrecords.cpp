#include "corvex/logrecords.h"

#include <cstdint>
#include <cstdio>

namespace corvex {

namespace {

constexpr const char *kOperations[] = {
    "Enrollment",        "Delete Record",     "Verification",   "Identification",
    "Min Verification",  "Min Identification", "Instant Matching", "Enter Master Mode",
    "Set Master",        "Reset Master",      "Delete All",     "Change FP",
    "Change Password",   "Add Fingerprint",   "Instant Verify", "Instant Identify",
};

unsigned byteAt(std::string_view r, std::size_t i) { return static_cast<unsigned char>(r[i]); }

std::uint32_t be32(std::string_view r, std::size_t at)
{
    return static_cast<std::uint32_t>(byteAt(r, at)) << 24 | static_cast<std::uint32_t>(byteAt(r, at + 1)) << 16
           | static_cast<std::uint32_t>(byteAt(r, at + 2)) << 8 | byteAt(r, at + 3);
}

int be16(std::string_view r, std::size_t at) { return static_cast<int>(byteAt(r, at) << 8 | byteAt(r, at + 1)); }

int bcd(std::string_view r, std::size_t i) { return static_cast<int>((byteAt(r, i) >> 4) * 10 + (byteAt(r, i) & 15)); }

// A text field from `from` up to the zero byte, the field's last byte
// standing for its end.
std::string text(std::string_view r, std::size_t from, std::size_t endByte)
{
    std::string s;
    for (std::size_t i = from; i < endByte && r[i] != '\0'; ++i)
        s.push_back(r[i]);
    return s;
}

std::string operation(unsigned code, unsigned last)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%-19s\t", code <= last ? kOperations[code] : "");
    return buf;
}

} // namespace

const char *logOperationName(unsigned code) { return code < 16 ? kOperations[code] : ""; }

std::string formatLogRecord(std::string_view r)
{
    if (r.size() < kLogRecordSize)
        return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "0x%-8X\t", static_cast<unsigned>(be32(r, 0)));
    std::string line = buf;
    switch (byteAt(r, 4)) {
    case 0:
        line += "COMMAND\t";
        line += operation(byteAt(r, 5), 10);
        std::snprintf(buf, sizeof buf, "%11s \t", text(r, 6, 15).c_str());
        line += buf;
        std::snprintf(buf, sizeof buf, "\t%d", be16(r, 16));
        line += buf;
        break;
    case 1:
        line += "ERROR \t";
        line += text(r, 5, 27);
        break;
    case 2:
        line += "COMMAND\t";
        line += operation(byteAt(r, 5), 15);
        std::snprintf(buf, sizeof buf, "\t%d", be16(r, 6));
        line += buf;
        std::snprintf(buf, sizeof buf, "\t%04d-%02d-%02d %02d:%02d:%02d", bcd(r, 8) * 100 + bcd(r, 9), bcd(r, 10),
                      bcd(r, 11), bcd(r, 12), bcd(r, 13), bcd(r, 14));
        line += buf;
        std::snprintf(buf, sizeof buf, "%11s \t", text(r, 16, 26).c_str());
        line += buf;
        break;
    default: line += "COMMAND\t"; break;
    }
    return line;
}

std::string formatLogFile(std::string_view records)
{
    std::string out;
    for (std::size_t at = 0; at + kLogRecordSize <= records.size(); at += kLogRecordSize) {
        out += formatLogRecord(records.substr(at, kLogRecordSize));
        out += "\r\n";
    }
    return out;
}

} // namespace corvex
