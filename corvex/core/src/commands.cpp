#include "corvex/commands.h"

#include <array>

namespace corvex {

std::size_t idWidth(Line line) { return line == Line::Vexa01 ? 11 : 10; }
std::size_t templateWidth(Line line) { return line == Line::Vexa01 ? 404 : 400; }

namespace {

std::string textField(std::string_view text, std::size_t width)
{
    std::string f(width, '\0');
    const std::size_t n = text.size() < width ? text.size() : width - 1;
    f.replace(0, n, text.substr(0, n));
    return f;
}

Packet make(std::uint32_t command, std::uint32_t param1 = 0, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = param1;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

std::uint8_t bcd(int v) { return static_cast<std::uint8_t>(((v / 10) % 10) * 16 + v % 10); }

constexpr std::array<int, 6> kDialogSpeeds{115200, 57600, 38400, 19200, 14400, 9600};

} // namespace

std::string idField(Line line, std::string_view id) { return textField(id, idWidth(line)); }
std::string passwordField(std::string_view password) { return textField(password, kPasswordWidth); }

std::string templateField(Line line, std::string_view bytes)
{
    std::string f(bytes.substr(0, templateWidth(line)));
    f.resize(templateWidth(line), '\0');
    return f;
}

std::uint8_t speedCode(int baud)
{
    switch (baud) {
    case 115200: return 0;
    case 57600: return 1;
    case 38400: return 2;
    case 19200: return 3;
    case 14400: return 5;
    default: return 4;
    }
}

int dialogSpeed(int index)
{
    return index >= 0 && index < static_cast<int>(kDialogSpeeds.size()) ? kDialogSpeeds[static_cast<std::size_t>(index)]
                                                                        : 9600;
}

int dialogIndex(int baud)
{
    for (std::size_t i = 0; i < kDialogSpeeds.size(); ++i)
        if (kDialogSpeeds[i] == baud && baud != 14400)
            return static_cast<int>(i);
    return 4;
}

namespace build {

using namespace cmd;

Packet connect() { return make(Connect); }
Packet setBaud(int baud) { return make(SetBaud, 0, speedCode(baud)); }
Packet getFirmwareVersion() { return make(GetFirmwareVersion); }
Packet getDeviceInfo() { return make(GetDeviceInfo); }
Packet verifyByFingerprint(Line line, std::string_view id) { return make(Verify, 0, 0, idField(line, id)); }
Packet verifyByPassword(Line line, std::string_view id, std::string_view password)
{
    return make(Verify, 1, 0, idField(line, id) + passwordField(password));
}
Packet identify(std::uint32_t param1) { return make(Identify, param1); }
Packet instantMatching(std::uint32_t cipher, Line line, std::string_view templ)
{
    return make(InstantMatching, cipher, 0, templateField(line, templ));
}
Packet getTemplate(std::uint32_t cipher) { return make(GetTemplate, cipher); }
Packet cancel() { return make(Cancel); }
Packet instantVerify(Line line, std::string_view id, std::string_view templ)
{
    return make(InstantVerify, 0, 0, idField(line, id) + templateField(line, templ));
}
Packet instantIdentify(std::uint32_t param1, std::string_view templ)
{
    return make(InstantIdentify, param1, 0, templateField(Line::Vexa01, templ));
}
Packet secondScan(std::uint32_t authority) { return make(SecondScan, authority); }
Packet deleteUser(Line line, std::string_view id) { return make(DeleteUser, 0, 0, idField(line, id)); }
Packet deleteAll(std::uint32_t which) { return make(DeleteAll, which); }
Packet setMaster(Line line, bool master, std::string_view id) { return make(SetMaster, master ? 1 : 0, 0, idField(line, id)); }
Packet enterMasterFirst(Line line, std::uint32_t type, std::string_view credential)
{
    std::string data;
    if (type == 0)
        data = idField(line, credential);
    else if (type == 2)
        data = passwordField(credential);
    return make(EnterMasterFirst, 0, type, std::move(data));
}
Packet leaveMaster() { return make(LeaveMaster); }
Packet setDevicePassword(std::string_view password) { return make(SetDevicePassword, 0, 0, passwordField(password)); }
Packet getMasterListFirst() { return make(GetMasterListFirst); }
Packet readLogBlock(std::uint32_t block) { return make(ReadLogBlock, block); }
Packet readUserData(std::uint32_t address, std::uint32_t size) { return make(ReadUserData, address, size); }
Packet writeUserData(std::uint32_t address, std::string_view bytes)
{
    return make(WriteUserData, address, static_cast<std::uint32_t>(bytes.size()), std::string(bytes));
}
Packet eraseUserData() { return make(EraseUserData); }
Packet deleteMasterPassword() { return make(DeleteMasterPassword); }
Packet enterMaster(Line line, std::uint32_t type, std::string_view id, std::string_view secret)
{
    std::string data;
    switch (type) {
    case 0: data = idField(line, id); break;
    case 1: data = idField(line, id) + passwordField(secret); break;
    case 2: data = passwordField(secret); break;
    case 4:
    case 5: data = idField(line, id) + templateField(line, secret); break;
    default: break;
    }
    return make(EnterMaster, type, 0, std::move(data));
}
Packet fingerprintListPage(bool countOnly, std::uint32_t page) { return make(FingerprintListPage, countOnly ? 1 : 0, page); }
Packet masterListPage(std::uint32_t page) { return make(MasterListPage, 0, page); }
Packet getLog(std::uint32_t type, std::uint32_t value) { return make(GetLog, type, value); }
Packet enrolStep(Line line, std::uint32_t authority, std::uint32_t step, std::string_view id, std::string_view password)
{
    return make(Enrol, authority, step, step == 0 ? idField(line, id) + passwordField(password) : std::string());
}
Packet changeEntry(std::uint32_t code, std::uint32_t privilege, std::string data)
{
    return make(ChangeEntry, code, privilege, std::move(data));
}
Packet uploadRecord(std::uint32_t kind, std::string_view record) { return make(UploadRecord, kind, 0, std::string(record)); }
Packet downloadRecord(std::uint32_t how, std::uint32_t param2, Line line, std::string_view id)
{
    return make(DownloadRecord, how, param2, how == 0 ? idField(line, id) : std::string());
}
Packet deleteAllLog() { return make(DeleteAllLog); }
Packet setImageOption(int gain, int brightness, int contrast)
{
    return make(SetImageOption, 0,
                (static_cast<std::uint32_t>(gain & 0xFF) << 16) | (static_cast<std::uint32_t>(brightness & 0xFF) << 8)
                    | static_cast<std::uint32_t>(contrast & 0xFF));
}
Packet getImageOption() { return make(GetImageOption); }
Packet setSecurityLevel(int verification, int identification)
{
    return make(SetSecurityLevel, 0,
                (static_cast<std::uint32_t>(verification & 0xFFFF) << 16) | static_cast<std::uint32_t>(identification & 0xFFFF));
}
Packet getSecurityLevel() { return make(GetSecurityLevel); }
Packet setLatentOption(bool on) { return make(SetLatentOption, 0, on ? 1 : 0); }
Packet getLatentOption() { return make(GetLatentOption); }
Packet setLogOption(bool on) { return make(SetLogOption, 0, on ? 1 : 0); }
Packet getLogOption() { return make(GetLogOption); }
Packet setCapturePeriod(int period) { return make(SetCapturePeriod, 0, static_cast<std::uint32_t>(period)); }
Packet getCapturePeriod() { return make(GetCapturePeriod); }
Packet setSystemOption(std::uint32_t option, std::uint32_t value) { return make(SetSystemOption, option, value); }
Packet getSystemOption(std::uint32_t option) { return make(GetSystemOption, option); }
Packet saveSystemOptions() { return make(SaveSystemOptions); }
Packet setTemplateMode(std::uint32_t mode) { return make(SetTemplateMode, mode); }
Packet setDefaultOptions() { return make(SetDefaultOptions); }
Packet status() { return make(Status); }
Packet readImageBlock(std::uint32_t block) { return make(ReadImageBlock, 0, block); }
Packet firmwareBlock(std::uint32_t block, std::uint32_t lastBlock, std::uint32_t totalSize, std::string_view bytes)
{
    std::string data;
    data.reserve(4 + kFirmwareBlockSize);
    data.push_back(static_cast<char>(totalSize >> 24));
    data.push_back(static_cast<char>(totalSize >> 16));
    data.push_back(static_cast<char>(totalSize >> 8));
    data.push_back(static_cast<char>(totalSize));
    data.append(bytes.substr(0, kFirmwareBlockSize));
    data.resize(4 + kFirmwareBlockSize, '\0');
    return make(FirmwareBlock, 0, block * 256 + lastBlock, std::move(data));
}
Packet setTime(const CivilTime &t)
{
    std::string data{static_cast<char>(bcd(t.year / 100)), static_cast<char>(bcd(t.year % 100)),
                     static_cast<char>(bcd(t.month)),      static_cast<char>(bcd(t.day)),
                     static_cast<char>(bcd(t.hour)),       static_cast<char>(bcd(t.minute)),
                     static_cast<char>(bcd(t.second)),     '\0'};
    return make(SetTime, 0, 0, std::move(data));
}
Packet getTime() { return make(GetTime); }
Packet ioControl(std::uint32_t what, bool on) { return make(IoControl, what, on ? 1 : 0); }
Packet getImageQuality() { return make(GetImageQuality); }

} // namespace build

namespace mini {

MiniPacket connect() { return makeMini(cmd::Connect, 0, 0); }
MiniPacket setBaud(int baud) { return makeMini(cmd::SetBaud, speedCode(baud), 0); }
MiniPacket identify() { return makeMini(cmd::Identify, 0, 0); }
MiniPacket cancel() { return makeMini(cmd::Cancel, 0, 0); }
MiniPacket deleteUser() { return makeMini(cmd::DeleteUser, 0, 0); }
MiniPacket leaveMaster() { return makeMini(cmd::LeaveMaster, 0, 0); }
MiniPacket enterMaster() { return makeMini(cmd::EnterMaster, 0, 0); }
MiniPacket enrol(std::uint8_t scan) { return makeMini(cmd::Enrol, 0, scan); }
MiniPacket status() { return makeMini(cmd::Status, 0, 0); }

bool carries(std::uint8_t command)
{
    switch (command) {
    case 1: case 2: case 18: case 23: case 34: case 35: case 38: case 47: case 51: case 98:
        return true;
    default:
        return false;
    }
}

} // namespace mini

} // namespace corvex
