// The Setting window's operations: the PC's port and speed, the template
// size, and every setting written to the module with its check, its reply
// text and what follows it ("deskmim.ini" updated, the link reopened).
#pragma once

#include "deskmimic/link.h"
#include "deskmimic/settings.h"

#include <functional>
#include <optional>
#include <string>

namespace deskmimic {

enum class HwItem {
    Date, Time, Speed, ImageSize, MaxData, LogTerm, MatchingLevel, Wiegand, VendorId,
    GpioDirection, GpioValue, Encryption, LoadDefault, ResetSystem, SleepOn,
};

// What the H/W group's fields hold. Numbers typed by the operator arrive as
// text and are checked here.
struct HwValues {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    char speedCode = '3';       // '3' (9600) to '9' (115200)
    bool smallImage = false;    // "144*176"
    std::string maxData = "1";
    std::string logTerm = "100";
    std::string matchingLevel = "3";
    bool wiegandOn = false;
    std::string vendorId = "0";
    int gpioPort = 0;
    bool gpioOut = false;
    int gpioValue = 0;
    bool encryptionOn = false;
};

inline constexpr const char *kInvalidNumber = "Invalid Number";

// The body for an item, or nullopt when a number fails its check
// ("Invalid Number", nothing is sent).
std::optional<std::string> hwRequest(HwItem item, const HwValues &values);

class SettingFlow {
public:
    struct Events {
        std::function<void(const std::string &)> status;
        // Reopens the PC's port; false (with the reason) when it cannot.
        std::function<bool(char port, char speedCode, std::string *error)> reopen;
        // The module's image size was set (true: 144 x 176).
        std::function<void(bool small)> smallImage;
        std::function<void()> finished;
    };

    SettingFlow(Link &link, std::string workingFolder, Events events)
        : m_link(link), m_settings(workingFolder), m_events(std::move(events)) {}

    // "Start": reopen the PC's side at port '1'/'2' and a speed code.
    void softwareLink(char port, char speedCode);
    // "Set" of "Fingerprint\nSize": 0 "404", 1 "9052", 2 "1172".
    void setFingerprintSize(int choice);

    enum class Sent { Yes, InvalidNumber, Refused };
    // Sends the item's command; the buttons stay disabled until the reply.
    Sent send(HwItem item, const HwValues &values);
    void onReply(const Reply &reply, Micros now);

private:
    void status(const std::string &text);
    void reopenAt(char speedCode);

    Link &m_link;
    Settings m_settings;
    Events m_events;
    char m_sentSpeed = '3';
    bool m_sentSmall = false;
};

} // namespace deskmimic
