#include "paramedit/q2line.h"

#include "paramedit/ipaddress.h"
#include "paramedit/linefields.h"
#include "paramedit/q2form.h"

#include <algorithm>

namespace paramedit::q2 {
namespace {

long clampTo(long v, long lo, long hi)
{
    return std::clamp(v, lo, hi);
}

long readerCode(const Controls &c)
{
    long reader = c.number(kReader3);
    if (reader == kReader3Bio) {
        long vendor = c.number(kVendor3);
        return vendor >= 0 && vendor < static_cast<long>(kVendorCodes.size()) ? kVendorCodes[vendor] : 0;
    }
    return reader >= 0 && reader < static_cast<long>(kReader3Codes.size()) ? kReader3Codes[reader] : 0;
}

} // namespace

Built buildLine(const Controls &c)
{
    Built out;
    auto field = [&](const std::string &v) { out.line += v + ";"; };
    field(std::to_string(c.number(kCollector)));
    field(std::to_string(c.number(kPc)));
    bool serial = c.number(kModel) == kSerialModel;
    field(serial ? "20" : "21");
    if (serial) {
        field(std::to_string(c.number(kSerialPort) + 1));
        long baud = c.number(kBaud);
        field(std::to_string(baud >= 0 && baud < 5 ? kBaudRates[baud] : kBaudRates[0]));
        for (int i = 0; i < 4; ++i)
            field("0");
    } else {
        auto ip = [&](std::string_view control, std::string_view caption) {
            return addressField(c.text(control), caption, out.error);
        };
        field(ip(kCollectorIp, "Endereço IP do Coletor:"));
        field(std::to_string(c.number(kCollectorPort)));
        field(ip(kGateway, "Endereço IP do Gateway:"));
        field(ip(kMask, "Máscara de sub-rede:"));
        field(ip(kPcIp, "Endereço IP do Computador:"));
        field(std::to_string(c.number(kPcPort)));
    }
    field(std::to_string(readerCode(c)));
    if (!out.ok())
        out.line.clear();
    return out;
}

std::string applyLine(std::string_view line, Controls &c)
{
    LineFields f(line);
    auto collector = f.integer(1);
    auto pc = f.integer(2);
    auto model = f.integer(3);
    if (f.failed())
        return f.error();
    // Outside 20 and 21 the line opens as the Ethernet model.
    bool serial = *model == 20;
    std::optional<std::int64_t> port, baud, collectorPort, pcPort;
    if (serial) {
        port = f.integer(4);
        baud = f.integer(5);
    } else {
        collectorPort = f.integer(5);
        pcPort = f.integer(9);
    }
    auto reader = f.integer(10);
    if (f.failed())
        return f.error();

    Controls next = c;
    next.set(kCollector, *collector >= 1 && *collector <= 255 ? *collector : 1);
    // The PC number holds 1 to 99 and limits the value further.
    next.set(kPc, clampTo(*pc >= 1 && *pc <= 255 ? static_cast<long>(*pc) : 99, 1, 99));
    next.set(kModel, serial ? kSerialModel : kEthernetModel);
    if (serial) {
        if (*port < 1)
            next.set(kSerialPort, 0);
        else if (*port <= 12)
            next.set(kSerialPort, static_cast<long>(*port - 1));
        auto b = std::find(kBaudRates.begin(), kBaudRates.end(), *baud);
        if (b != kBaudRates.end())
            next.set(kBaud, static_cast<long>(b - kBaudRates.begin()));
    } else {
        next.setText(kCollectorIp, std::string(f.text(4)));
        next.setText(kGateway, std::string(f.text(6)));
        next.setText(kMask, std::string(f.text(7)));
        next.setText(kPcIp, std::string(f.text(8)));
        next.set(kCollectorPort, static_cast<long>(std::clamp<std::int64_t>(*collectorPort, 1000, 65535)));
        next.set(kPcPort, static_cast<long>(std::clamp<std::int64_t>(*pcPort, 1000, 65535)));
    }
    switch (*reader) {
    case 0: next.set(kReader3, kReader3None); break;
    case 3: next.set(kReader3, kReader3Bio); next.set(kVendor3, 1); break;
    case 5: next.set(kReader3, kReader3Bio); next.set(kVendor3, 2); break;
    case 6: next.set(kReader3, kReader3Bio); next.set(kVendor3, 3); break;
    default: {
        auto it = std::find(kReader3Codes.begin(), kReader3Codes.end(), *reader);
        if (*reader > 0 && it != kReader3Codes.end())
            next.set(kReader3, static_cast<long>(it - kReader3Codes.begin()));
    }
    }
    c = std::move(next);
    return {};
}

} // namespace paramedit::q2
