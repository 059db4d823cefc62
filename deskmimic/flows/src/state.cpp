#include "deskmimic/state.h"

#include "deskmimic/commands.h"
#include "deskmimic/replies.h"

namespace deskmimic {

const std::vector<StateItem> &stateItems()
{
    static const std::vector<StateItem> items = {
        {"Version", CommandType::Read, read::Version, "Check Version"},
        {"Sensor", CommandType::Read, read::Sensor, "Check Sensor"},
        {"Flash Memory", CommandType::Read, read::Flash, "Check Flash Memory"},
        {"Master", CommandType::Exec, exec::CheckMaster, "Check Master"},
        {"User Count", CommandType::Read, read::UserCount, "Check User Count"},
        {"Log Count", CommandType::Read, read::LogCount, "Check Log Count"},
        {"Time", CommandType::Read, read::Time, "Check Time"},
        {"Date", CommandType::Read, read::Date, "Check Date"},
        {"Log Term", CommandType::Read, read::LogTerm, "Check Log Term"},
        {"Image Size", CommandType::Read, read::ImageSize, "Check Image Size"},
        {"Encryption", CommandType::Read, read::Encryption, "Check Encryption"},
        {"Wiegand ON/OFF", CommandType::Read, read::Wiegand, "Check Wiegand"},
        {"Wiegand Vender ID", CommandType::Read, read::VendorId, "Check Vender ID"},
        {"GPIO Direction", CommandType::Read, read::GpioDirection, "Check GPIO Direction"},
        {"GPIO Value", CommandType::Read, read::GpioValue, "Check GPIO Value"},
        {"Minutia Count", CommandType::Read, read::MinutiaCount, "Check Minutia Count"},
        {"Security Level", CommandType::Read, read::MatchingLevel, "Check Matching Level"},
        {"Maximum Data per user", CommandType::Read, read::MaxData, "Check Maximum Data"},
    };
    return items;
}

const StateItem *stateItemFor(const Reply &reply)
{
    for (const StateItem &item : stateItems())
        if (static_cast<int>(item.type) == reply.type && item.code == reply.code)
            return &item;
    return nullptr;
}

std::string stateRequest(const StateItem &item, int gpioPort)
{
    if (item.type == CommandType::Read && (item.code == read::GpioDirection || item.code == read::GpioValue))
        return readGpio(item.code, gpioPort);
    return requestBody(item.type, item.code);
}

StateAnswer stateAnswer(const StateItem &item, const Reply &reply)
{
    const bool master = item.type == CommandType::Exec;
    if (!reply.ok)
        return {master ? std::optional<std::string>("NO") : std::nullopt, "No Good : Code " + reply.error};
    std::optional<std::string> text;
    if (master)
        text = !reply.data.empty() && reply.data[0] == '0' ? "YES" : "NO";
    else
        text = readValueText(item.code, reply.data);
    if (!text)
        return {std::nullopt, std::string(item.check) + " : the reply is too short"};
    return {text, std::string(item.check) + " : Success"};
}

} // namespace deskmimic
