// Every command the tool sends to a module, as a packet ready for the line.
// Field widths in the data depend on the module line: an ID is 10 bytes on
// the Vexa10 line and 11 on the Vexa01 line, a template 400 or 404 bytes, a
// password always 16. Texts are written from the start of their field and
// ended by a zero byte (a text too long for its field is cut so the zero
// byte still fits); the rest of the field is zero.
#pragma once

#include "corvex/packet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

enum class Line { Vexa10, Vexa01 };

namespace cmd {

// Command codes.
enum Code : std::uint32_t {
    Connect = 1, SetBaud = 2, FirmwareReply = 3, GetFirmwareVersion = 4, GetDeviceInfo = 5,
    Verify = 17, Identify = 18, InstantMatching = 21, GetTemplate = 22, Cancel = 23,
    InstantVerify = 24, InstantIdentify = 25, FirstScanReply = 32, SecondScan = 33,
    DeleteUser = 34, DeleteAll = 35, SetMaster = 36, EnterMasterFirst = 37, LeaveMaster = 38,
    SetDevicePassword = 39, FingerprintListReply = 40, GetMasterListFirst = 41, ReadLogBlock = 42,
    ReadUserData = 43, WriteUserData = 44, EraseUserData = 45, DeleteMasterPassword = 46,
    EnterMaster = 47, FingerprintListPage = 48, MasterListPage = 49, GetLog = 50, Enrol = 51,
    ChangeEntry = 52, UploadRecord = 53, DownloadRecord = 54, DeleteAllLog = 55,
    SetImageOption = 64, GetImageOption = 65, SetSecurityLevel = 66, GetSecurityLevel = 67,
    SetLatentOption = 68, GetLatentOption = 69, SetDbInitOptionReply = 70, GetDbInitOptionReply = 71,
    SetLogOption = 72, GetLogOption = 73, SetCapturePeriod = 74, GetCapturePeriod = 75,
    SetSystemOption = 76, GetSystemOption = 77, SaveSystemOptions = 78, SetTemplateMode = 79,
    SetDefaultOptions = 80, FirmwareAck = 97, Status = 98, ReadImageBlock = 99, FirmwareBlock = 100,
    SetTime = 101, GetTime = 102, IoControl = 103, GetImageQuality = 104,
};

} // namespace cmd

std::size_t idWidth(Line line);
std::size_t templateWidth(Line line);
constexpr std::size_t kPasswordWidth = 16;
constexpr std::size_t kFirmwareBlockSize = 3072;

std::string idField(Line line, std::string_view id);
std::string passwordField(std::string_view password);
std::string templateField(Line line, std::string_view bytes);

// Speeds: the code that command 2 carries, and the serial dialog's list
// ("115200", "57600", "38400", "19200", "14400", "9600").
std::uint8_t speedCode(int baud);            // unknown speeds: 9600's code
int dialogSpeed(int index);                   // out of range: 9600
int dialogIndex(int baud);                    // unknown speeds: the "14400" entry

struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

namespace build {

Packet connect();
Packet setBaud(int baud);
Packet getFirmwareVersion();
Packet getDeviceInfo();
Packet verifyByFingerprint(Line line, std::string_view id);
Packet verifyByPassword(Line line, std::string_view id, std::string_view password);
Packet identify(std::uint32_t param1);
Packet instantMatching(std::uint32_t cipher, Line line, std::string_view templ);
Packet getTemplate(std::uint32_t cipher);
Packet cancel();
Packet instantVerify(Line line, std::string_view id, std::string_view templ);
Packet instantIdentify(std::uint32_t param1, std::string_view templ);
Packet secondScan(std::uint32_t authority);
Packet deleteUser(Line line, std::string_view id);
Packet deleteAll(std::uint32_t which);
Packet setMaster(Line line, bool master, std::string_view id);
// First master-mode protocol: type 0 with the ID, 2 with the device
// password, 3 without credential.
Packet enterMasterFirst(Line line, std::uint32_t type, std::string_view credential);
Packet leaveMaster();
Packet setDevicePassword(std::string_view password);
Packet getMasterListFirst();
Packet readLogBlock(std::uint32_t block);
Packet readUserData(std::uint32_t address, std::uint32_t size);
Packet writeUserData(std::uint32_t address, std::string_view bytes);
Packet eraseUserData();
Packet deleteMasterPassword();
// Authentication types 0 (ID), 1 (ID + password), 2 (password), 3 (none),
// 4 and 5 (ID + template).
Packet enterMaster(Line line, std::uint32_t type, std::string_view id, std::string_view secret = {});
Packet fingerprintListPage(bool countOnly, std::uint32_t page);
Packet masterListPage(std::uint32_t page);
Packet getLog(std::uint32_t type, std::uint32_t value);
Packet enrolStep(Line line, std::uint32_t authority, std::uint32_t step, std::string_view id = {},
                 std::string_view password = {});
Packet changeEntry(std::uint32_t code, std::uint32_t privilege, std::string data);
Packet uploadRecord(std::uint32_t kind, std::string_view record);
Packet downloadRecord(std::uint32_t how, std::uint32_t param2, Line line, std::string_view id = {});
Packet deleteAllLog();
Packet setImageOption(int gain, int brightness, int contrast);
Packet getImageOption();
Packet setSecurityLevel(int verification, int identification);
Packet getSecurityLevel();
Packet setLatentOption(bool on);
Packet getLatentOption();
Packet setLogOption(bool on);
Packet getLogOption();
Packet setCapturePeriod(int period);
Packet getCapturePeriod();
Packet setSystemOption(std::uint32_t option, std::uint32_t value);
Packet getSystemOption(std::uint32_t option);
Packet saveSystemOptions();
Packet setTemplateMode(std::uint32_t mode);
Packet setDefaultOptions();
Packet status();
Packet readImageBlock(std::uint32_t block);
// `bytes` is one block (at most 3072 bytes), padded with zero bytes.
Packet firmwareBlock(std::uint32_t block, std::uint32_t lastBlock, std::uint32_t totalSize, std::string_view bytes);
Packet setTime(const CivilTime &t);
Packet getTime();
Packet ioControl(std::uint32_t what, bool on);
Packet getImageQuality();

} // namespace build

// The Minimized frames.
namespace mini {

MiniPacket connect();
MiniPacket setBaud(int baud);
MiniPacket identify();
MiniPacket cancel();
MiniPacket deleteUser();
MiniPacket leaveMaster();
MiniPacket enterMaster();
MiniPacket enrol(std::uint8_t scan);
MiniPacket status();
// The commands whose replies the Minimized variant carries.
bool carries(std::uint8_t command);

} // namespace mini

} // namespace corvex
