// The data of OK replies, command by command: what follows "OK," read by
// its fixed layout. Every reader checks lengths and digits and gives nullopt
// for data that does not have the layout.
#pragma once

#include "deskmimic/frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

// An identification or verification may first answer "captured" (data
// starting "C"); the result follows in a second reply.
bool isCaptureNotice(const Reply &reply);

// Identify (08, 25), verify group (17, 28), verify asterisk ID (18, 27):
// result, ",", master flag, ",", ID. Identify master (16): result, ",", ID.
// Verify (09, 26): the result alone. Not found needs only the result.
struct MatchResult {
    bool found = false;
    char master = '1';   // '0' master; always '0' for identify master
    std::string id;      // four characters when found
};
std::optional<MatchResult> parseMatchResult(int execCode, std::string_view data);

// Multi-packet uploads (19, 20, 22, 31, 32): more flag, ",", the item.
struct Packet {
    bool more = false;
    std::string item;   // a user record or a 24-character log record
};
std::optional<Packet> parsePacket(std::string_view data);

// Capture and upload (29, 30): flag ("1" encrypted), ",", the template in hex.
struct UploadedTemplate {
    bool encrypted = false;
    std::string hex;
};
std::optional<UploadedTemplate> parseUploadedTemplate(std::string_view data);

// "Send Image" (23): size flag ("0" 352 x 288, "1" 176 x 144), ",", the
// image row after row as two hex digits a pixel; exactly that many.
struct ModuleImage {
    bool small = false;
    int width = 0;    // 352 or 176 pixels a row
    int height = 0;   // 288 or 144 rows
    std::vector<std::uint8_t> pixels;
};
std::optional<ModuleImage> parseImage(std::string_view data);

// Information of all users (10): a four-digit count n, then n entries
// ",fIIII"; listed as "%c : %c%c%c%c" (master flag, ID). A count beyond the
// entries present lists the entries there are.
std::vector<std::string> userInfoEntries(std::string_view data);

// READ replies shown as text: the characters the State window shows for
// each item ("GOOD"/"BAD", "ON"/"OFF", "hh:mm:ss", ...); nullopt when the
// data is too short for the item.
std::optional<std::string> readValueText(int readCode, std::string_view data);

} // namespace deskmimic
