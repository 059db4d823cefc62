#include "deskmimic/commands.h"

#include <cstdio>

namespace deskmimic {

std::string requestBody(CommandType type, int code, const std::vector<std::string> &arguments)
{
    std::string body = commandHead(type, code);
    for (const auto &a : arguments) {
        body += ',';
        body += a;
    }
    return body;
}

std::string requestBodyRaw(CommandType type, int code, std::string_view raw)
{
    std::string body = commandHead(type, code);
    body += ',';
    body += raw;
    return body;
}

std::string readGpio(int code, int port)
{
    return requestBody(CommandType::Read, code, {std::to_string(port)});
}

std::string writeGpio(int code, int port, int value)
{
    return requestBody(CommandType::Write, code, {std::to_string(port), std::to_string(value)});
}

namespace {
std::string format(const char *fmt, int a, int b = 0, int c = 0)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}
} // namespace

std::string writeTime(int hour, int minute, int second)
{
    return requestBody(CommandType::Write, write::Time, {format("%02d%02d%02d", hour, minute, second)});
}

std::string writeDate(int year, int month, int day)
{
    return requestBody(CommandType::Write, write::Date, {format("%02d%02d%02d", year, month, day)});
}

std::string writeLogTerm(int term)
{
    return requestBody(CommandType::Write, write::LogTerm, {format("%04d", term)});
}

std::string writeVendorId(int id)
{
    return requestBody(CommandType::Write, write::VendorId, {format("%03d", id)});
}

std::string registerUser(char masterFlag, std::string_view id)
{
    return requestBody(CommandType::Exec, exec::Register, {std::string(1, masterFlag), std::string(id)});
}

std::string verifyGroup(const std::vector<std::string> &ids, bool expand)
{
    std::vector<std::string> args{std::to_string(ids.size() % 10)};
    args.insert(args.end(), ids.begin(), ids.end());
    return requestBody(CommandType::Exec, expand ? exec::VerifyGroupExpand : exec::VerifyGroup, args);
}

std::string downloadUser(std::string_view record)
{
    return requestBodyRaw(CommandType::Exec, exec::DownloadUser, record);
}

std::string templateMatching(std::string_view recordStart)
{
    return requestBodyRaw(CommandType::Exec, exec::TemplateMatching, recordStart.substr(0, 826));
}

namespace {
constexpr int kBauds[10] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
}

std::optional<int> baudForSpeedCode(char code)
{
    if (code < '0' || code > '9')
        return std::nullopt;
    return kBauds[code - '0'];
}

std::optional<char> speedCodeForBaud(int baud)
{
    for (int i = 0; i < 10; ++i)
        if (kBauds[i] == baud)
            return static_cast<char>('0' + i);
    return std::nullopt;
}

const char *typeName(int type)
{
    switch (type) {
    case 0: return "READ";
    case 1: return "WRITE";
    case 2: return "EXEC";
    default: return nullptr;
    }
}

const char *logName(int code)
{
    switch (code) {
    case 0: return "Load Default";
    case 1: return "Reset System";
    case 2: return "Check Master";
    case 3: return "Start Capture";
    case 4: return "Register Fingerprint";
    case 5: return "Delete Fingerprint";
    case 6: return "Delete All Fingerprint";
    case 7: return "Update Fingerprint";
    case 8: case 25: return "Identify User";
    case 9: case 26: return "Verify User";
    case 16: return "Identify Master";
    case 17: case 28: return "Verify Group";
    case 18: case 27: return "Verify Asterisk ID";
    case 19: return "Upload User";
    case 20: return "Upload All User";
    case 21: return "Download User";
    case 22: return "Upload Log";
    case 23: return "Send Image";
    default: return nullptr;
    }
}

bool mayAnnounceCapture(int code)
{
    return code == 8 || code == 9 || code == 13 || (code >= 16 && code <= 18) || (code >= 25 && code <= 30);
}

} // namespace deskmimic
