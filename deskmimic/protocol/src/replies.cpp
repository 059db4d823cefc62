#include "deskmimic/replies.h"

#include "deskmimic/commands.h"
#include "deskmimic/hex.h"

namespace deskmimic {

bool isCaptureNotice(const Reply &reply)
{
    return reply.ok && !reply.data.empty() && reply.data[0] == 'C';
}

std::optional<MatchResult> parseMatchResult(int code, std::string_view data)
{
    if (data.empty() || (data[0] != '0' && data[0] != '1'))
        return std::nullopt;
    MatchResult r;
    if (data[0] == '1' || code == exec::Verify || code == exec::VerifyExpand) {
        r.found = data[0] == '0';
        return r;
    }
    r.found = true;
    if (code == exec::IdentifyMaster) {
        // 0,IIII
        if (data.size() < 6 || data[1] != ',')
            return std::nullopt;
        r.master = '0';
        r.id = std::string(data.substr(2, 4));
        return r;
    }
    // 0,f,IIII
    if (data.size() < 8 || data[1] != ',' || data[3] != ',')
        return std::nullopt;
    r.master = data[2];
    r.id = std::string(data.substr(4, 4));
    return r;
}

std::optional<Packet> parsePacket(std::string_view data)
{
    if (data.size() < 2 || (data[0] != '0' && data[0] != '1') || data[1] != ',')
        return std::nullopt;
    return Packet{data[0] == '1', std::string(data.substr(2))};
}

std::optional<UploadedTemplate> parseUploadedTemplate(std::string_view data)
{
    if (data.size() < 2 || data[1] != ',')
        return std::nullopt;
    return UploadedTemplate{data[0] == '1', std::string(data.substr(2))};
}

std::optional<ModuleImage> parseImage(std::string_view data)
{
    if (data.size() < 2 || (data[0] != '0' && data[0] != '1') || data[1] != ',')
        return std::nullopt;
    ModuleImage img;
    img.small = data[0] == '1';
    img.width = img.small ? 176 : 352;
    img.height = img.small ? 144 : 288;
    const std::size_t pixels = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
    std::string_view hex = data.substr(2);
    if (hex.size() != 2 * pixels)
        return std::nullopt;
    auto bytes = fromHex(hex);
    if (!bytes)
        return std::nullopt;
    img.pixels = std::move(*bytes);
    return img;
}

std::vector<std::string> userInfoEntries(std::string_view data)
{
    std::vector<std::string> out;
    if (data.size() < 4)
        return out;
    int n = 0;
    for (char c : data.substr(0, 4)) {
        if (c < '0' || c > '9')
            return out;
        n = n * 10 + (c - '0');
    }
    for (int k = 0; k < n; ++k) {
        std::size_t at = 4 + 6 * static_cast<std::size_t>(k);
        if (at + 6 > data.size())
            break;
        std::string entry(1, data[at + 1]);
        entry += " : ";
        entry += data.substr(at + 2, 4);
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::string> readValueText(int code, std::string_view data)
{
    auto need = [&](std::size_t n) { return data.size() >= n; };
    auto text = [&](std::size_t n) -> std::optional<std::string> {
        if (!need(n))
            return std::nullopt;
        return std::string(data.substr(0, n));
    };
    auto onOff = [&]() -> std::optional<std::string> {
        if (!need(1))
            return std::nullopt;
        return std::string(data[0] == '0' ? "OFF" : "ON");
    };
    switch (code) {
    case read::Sensor:
    case read::Flash:
        if (!need(1))
            return std::nullopt;
        return std::string(data[0] == '0' ? "GOOD" : "BAD");
    case read::Wiegand:
    case read::Encryption:
        return onOff();
    case read::Time:
        if (!need(6))
            return std::nullopt;
        return std::string(data.substr(0, 2)) + ":" + std::string(data.substr(2, 2)) + ":" + std::string(data.substr(4, 2));
    case read::Date:
        if (!need(8))
            return std::nullopt;
        return std::string(data.substr(0, 4)) + "-" + std::string(data.substr(4, 2)) + "-" + std::string(data.substr(6, 2));
    case read::ImageSize:
        if (!need(1))
            return std::nullopt;
        return std::string(data[0] == '0' ? "288*352" : "144*176");
    case read::GpioDirection:
        if (!need(1))
            return std::nullopt;
        return std::string(data[0] == '0' ? "IN" : "OUT");
    case read::Version:
    case read::LogTerm:
    case read::UserCount:
    case read::LogCount:
    case read::MinutiaCount:
        return text(4);
    case read::VendorId:
        return text(3);
    case read::MaxData:
    case read::GpioValue:
    case read::MatchingLevel:
        return text(1);
    default:
        return std::nullopt;
    }
}

} // namespace deskmimic
