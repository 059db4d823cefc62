#include "deskmimic/setting.h"

#include "deskmimic/commands.h"

#include <charconv>

namespace deskmimic {

namespace {

// A whole number typed in a field, or nullopt.
std::optional<int> number(const std::string &text)
{
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return std::nullopt;
    int v = 0;
    const char *first = text.data() + b;
    const char *last = text.data() + e + 1;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || p != last)
        return std::nullopt;
    return v;
}

std::optional<int> inRange(const std::string &text, int low, int high)
{
    auto v = number(text);
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

std::string one(int type, int code, const std::string &arg)
{
    return requestBody(static_cast<CommandType>(type), code, {arg});
}

} // namespace

std::optional<std::string> hwRequest(HwItem item, const HwValues &v)
{
    constexpr int W = static_cast<int>(CommandType::Write);
    switch (item) {
    case HwItem::Date: return writeDate(v.year, v.month, v.day);
    case HwItem::Time: return writeTime(v.hour, v.minute, v.second);
    case HwItem::Speed:
        if (v.speedCode < '3' || v.speedCode > '9')
            return std::nullopt;
        return one(W, write::Speed, std::string(1, v.speedCode));
    case HwItem::ImageSize: return one(W, write::ImageSize, v.smallImage ? "1" : "0");
    case HwItem::MaxData:
        if (auto n = inRange(v.maxData, 0, 9))
            return one(W, write::MaxData, std::to_string(*n));
        return std::nullopt;
    case HwItem::LogTerm:
        if (auto n = inRange(v.logTerm, 0, 9999))
            return writeLogTerm(*n);
        return std::nullopt;
    case HwItem::MatchingLevel:
        if (auto n = inRange(v.matchingLevel, 1, 7))
            return one(W, write::MatchingLevel, std::to_string(*n));
        return std::nullopt;
    case HwItem::Wiegand: return one(W, write::Wiegand, v.wiegandOn ? "1" : "0");
    case HwItem::VendorId:
        if (auto n = inRange(v.vendorId, 0, 255))
            return writeVendorId(*n);
        return std::nullopt;
    case HwItem::GpioDirection: return writeGpio(write::GpioDirection, v.gpioPort, v.gpioOut ? 1 : 0);
    case HwItem::GpioValue: return writeGpio(write::GpioValue, v.gpioPort, v.gpioValue ? 1 : 0);
    case HwItem::Encryption: return one(W, write::Encryption, v.encryptionOn ? "1" : "0");
    case HwItem::LoadDefault: return requestBody(CommandType::Exec, exec::LoadDefault);
    case HwItem::ResetSystem: return requestBody(CommandType::Exec, exec::ResetSystem);
    case HwItem::SleepOn: return requestBody(CommandType::Exec, exec::SleepOn);
    }
    return std::nullopt;
}

void SettingFlow::status(const std::string &text)
{
    if (m_events.status)
        m_events.status(text);
}

void SettingFlow::softwareLink(char port, char speedCode)
{
    std::string error;
    if (m_events.reopen && m_events.reopen(port, speedCode, &error)) {
        if (m_settings.setSoftwareLink(port, speedCode, &error))
            status("Set S/W CommSpeed : Success");
        else
            status("Set S/W CommSpeed : Success (" + error + ")");
    } else {
        status("Set S/W CommSpeed : Fail");
        // Back to the port that worked, so the program is not left without one.
        std::string again;
        if (m_events.reopen)
            m_events.reopen(m_settings.port(), m_settings.speedCode(), &again);
    }
}

void SettingFlow::setFingerprintSize(int choice)
{
    std::string error;
    if (choice < 0 || choice > 2 || !m_settings.setFpsize(static_cast<char>('0' + choice), &error))
        status("Set Fingerprint Size : Fail" + (error.empty() ? std::string() : " (" + error + ")"));
    else
        status("Set Fingerprint Size : Success");
}

SettingFlow::Sent SettingFlow::send(HwItem item, const HwValues &values)
{
    auto body = hwRequest(item, values);
    if (!body)
        return Sent::InvalidNumber;
    if (item == HwItem::Speed)
        m_sentSpeed = values.speedCode;
    if (item == HwItem::ImageSize)
        m_sentSmall = values.smallImage;
    return m_link.send(*body) ? Sent::Yes : Sent::Refused;
}

void SettingFlow::reopenAt(char speedCode)
{
    std::string error;
    if (m_events.reopen && !m_events.reopen(m_settings.port(), speedCode, &error))
        status("Set S/W CommSpeed : Fail");
}

void SettingFlow::onReply(const Reply &reply, Micros)
{
    std::string error;
    auto done = [&] {
        if (m_events.finished)
            m_events.finished();
    };
    if (!reply.ok) {
        status("No Good : Code " + reply.error);
        done();
        return;
    }
    if (reply.type == static_cast<int>(CommandType::Exec)) {
        switch (reply.code) {
        case exec::LoadDefault:
            status("Default : Success");
            if (!m_settings.resetModuleDefaults(&error))
                status("Default : Success (" + error + ")");
            reopenAt(m_settings.speedCode());
            break;
        case exec::ResetSystem: status("Reset : Success"); break;
        case exec::SleepOn: status("Set Sleep ON : Success"); break;
        default: break;
        }
        done();
        return;
    }
    if (reply.type != static_cast<int>(CommandType::Write)) {
        done();
        return;
    }
    switch (reply.code) {
    case write::Wiegand: status("Set Wiegand : Success"); break;
    case write::Speed:
        status("Set CommSpeed : Success");
        if (!m_settings.setModuleSpeed(m_sentSpeed, &error))
            status("Set CommSpeed : Success (" + error + ")");
        reopenAt(m_sentSpeed);
        break;
    case write::Time: status("Set Time : Success"); break;
    case write::Date: status("Set Date : Success"); break;
    case write::ImageSize:
        status("Set ImageSize : Success");
        if (m_events.smallImage)
            m_events.smallImage(m_sentSmall);
        break;
    case write::LogTerm: status("Set Logterm : Success"); break;
    case write::MaxData: status("Set Maximum Data per user : Success"); break;
    case write::VendorId: status("Set Vender ID : Success"); break;
    case write::GpioDirection: status("Set GPIO Direction : Success"); break;
    case write::GpioValue: status("Set GPIO Vaule : Success"); break;
    case write::MatchingLevel: status("Set Matching Level : Success"); break;
    case write::Encryption: status("Set Encryption : Success"); break;
    default: break;
    }
    done();
}

} // namespace deskmimic
