// The module's command set: request bodies for every READ, WRITE and EXEC
// command, the speed codes, and the names the log viewer gives commands.
#pragma once

#include "deskmimic/frame.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

namespace read {
enum Code : int {
    Sensor = 0, Flash = 1, Wiegand = 2, Time = 4, Date = 5, ImageSize = 6, Version = 7, LogTerm = 9,
    UserCount = 10, MaxData = 11, LogCount = 12, VendorId = 13, GpioDirection = 14, GpioValue = 15,
    MinutiaCount = 16, MatchingLevel = 17, Encryption = 18,
};
}
namespace write {
enum Code : int {
    Wiegand = 2, Speed = 3, Time = 4, Date = 5, ImageSize = 6, LogTerm = 9, MaxData = 11, VendorId = 13,
    GpioDirection = 14, GpioValue = 15, MatchingLevel = 17, Encryption = 18,
};
}
namespace exec {
enum Code : int {
    LoadDefault = 0, ResetSystem = 1, CheckMaster = 2, StartCapture = 3, Register = 4, Delete = 5,
    DeleteAll = 6, Update = 7, Identify = 8, Verify = 9, UserInfo = 10, LatestLog = 11, DataCount = 12,
    TemplateMatching = 13, SleepOn = 14, IdentifyMaster = 16, VerifyGroup = 17, VerifyAsterisk = 18,
    UploadUser = 19, UploadAllUsers = 20, DownloadUser = 21, UploadLog = 22, SendImage = 23,
    WriteLogs = 24, IdentifyExpand = 25, VerifyExpand = 26, VerifyAsteriskExpand = 27,
    VerifyGroupExpand = 28, CaptureUpload = 29, CaptureUploadExpand = 30, UploadUserCompatible = 31,
    UploadAllUsersCompatible = 32,
};
}

// "TTKK" alone or "TTKK,a,b,...".
std::string requestBody(CommandType type, int code, const std::vector<std::string> &arguments = {});
// A body with raw data after "TTKK," (template matching, download of a record).
std::string requestBodyRaw(CommandType type, int code, std::string_view raw);

// Bodies of the commands whose arguments have a format of their own.
std::string readGpio(int code, int port);                       // 000E,p / 000F,p
std::string writeGpio(int code, int port, int value);           // 010E,p,d / 010F,p,v
std::string writeTime(int hour, int minute, int second);        // 0104,hhmmss
std::string writeDate(int year, int month, int day);            // 0105,YYYYMMDD (or YYMMDD)
std::string writeLogTerm(int term);                              // 0109,%04d
std::string writeVendorId(int id);                               // 010D,%03d
std::string registerUser(char masterFlag, std::string_view id);  // 0204,f,IIII
// 0211,n,IIII,IIII... from IDs of four characters (n is one digit).
std::string verifyGroup(const std::vector<std::string> &ids, bool expand = false);
std::string downloadUser(std::string_view record);               // 0215,record
std::string templateMatching(std::string_view recordStart);      // 020D,first 826 characters

// Speed codes "0" to "9" and their baud rates; nullopt for anything else.
std::optional<int> baudForSpeedCode(char code);
std::optional<char> speedCodeForBaud(int baud);

// "READ", "WRITE", "EXEC" for types 0-2, else nullptr.
const char *typeName(int type);
// The log name of a command code, nullptr when the code has none.
const char *logName(int code);

// Whether an identification or verification may first answer "captured".
bool mayAnnounceCapture(int execCode);

} // namespace deskmimic
