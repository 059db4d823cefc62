#include "paramedit/q1form.h"

namespace paramedit::q1 {

const std::array<std::string_view, kModelCount> &modelTexts()
{
    static const std::array<std::string_view, kModelCount> texts = {
        "Vanta, Barras, Código de barras, Interface Serial RS-232, 128KB de Memória",
        "Vanta, Barras, Código de barras, Interface Serial RS-232, 256KB de Memória",
        "Vanta, Barras, Código de barras, Interface Ethernet TCP/IP, 128KB de Memória",
        "Vanta, Barras, Código de barras, Interface Ethernet TCP/IP, 256KB de Memória",
        "Vanta, Prox, Proximidade, Interface Serial RS-232, 128KB de Memória",
        "Vanta, Prox, Proximidade, Interface Serial RS-232, 256KB de Memória",
        "Vanta, Prox, Proximidade, Interface Ethernet TCP/IP, 128KB de Memória",
        "Vanta, Prox, Proximidade, Interface Ethernet TCP/IP, 256KB de Memória",
        "Vanta, Bio, Biometria da digital, Interface Serial RS-232, 128KB de Memória",
        "Vanta, Bio, Biometria da digital, Interface Serial RS-232, 256KB de Memória",
        "Vanta, Bio, Biometria da digital, Interface Ethernet TCP/IP, 128KB de Memória",
        "Vanta, Bio, Biometria da digital, Interface Ethernet TCP/IP, 256KB de Memória",
        "Vanta, Lumo, Barras/Proximidade/Biometria, Interface Serial RS-232",
        "Vanta, Lumo, Barras/Proximidade/Biometria, Interface Ethernet TCP/IP",
    };
    return texts;
}

Family family(long model)
{
    if (model < 0 || model >= 12)
        return Family::Lumo;
    return static_cast<Family>(model / 4);
}

bool isEthernet(long model)
{
    return model >= 12 ? model == 13 : (model % 4) >= 2;
}

long fixedMemoryKb(long model)
{
    if (model < 0 || model >= 12)
        return 0;
    return model % 2 == 0 ? 128 : 256;
}

std::string control(std::string_view base, char family, int channel, std::string_view suffix)
{
    return std::string(base) + family + std::to_string(channel) + std::string(suffix);
}

Controls defaults()
{
    Controls c;
    c.set(kModel, kDefaultModel);
    c.set(kCollector, 1);
    c.set(kPc, 99);
    c.set(kSerialPort, 0);
    c.set(kBaud, 2);
    c.setText(kCollectorIp, "192.168.0.1");
    c.setText(kPcIp, "192.168.0.99");
    c.setText(kGateway, "0.0.0.0");
    c.setText(kMask, "255.255.255.0");
    c.set(kCollectorPort, 2051);
    c.set(kPcPort, 2050);

    for (int ch = 1; ch <= 3; ++ch) {
        for (char f : {'B', 'P'}) {
            c.set(control(kState, f, ch), 0);
            c.set(control(kDigits, f, ch), 0);
            c.set(control(kDirection, f, ch), 0);
        }
    }
    for (int ch = 1; ch <= 2; ++ch) {
        c.set(control(kCheckCalc, 'B', ch), 0);
        c.set(control(kCheckDiscard, 'B', ch), 0);
        c.set(control(kBarcode, 'B', ch), 0);
        c.set(control(kIdentification, 'B', ch), 0);
        c.set(control(kReader, 'L', ch), 0);
        c.set(control(kInterface, 'L', ch), 0);
        c.set(control(kDigits, 'L', ch), 0);
        c.set(control(kCheckCalc, 'L', ch), 0);
        c.set(control(kCheckDiscard, 'L', ch), 0);
        c.set(control(kBarcode, 'L', ch), 0);
        c.set(control(kIdentification, 'L', ch), 0);
        c.set(control(kDirection, 'L', ch), 0);
    }
    c.set(control(kState, 'I', 3), 0);   // Bio: "Desabilitado"
    c.set(control(kDigits, 'I', 3), 0);
    c.set(control(kMode, 'I', 3), 1);
    c.set(control(kRate, 'I', 3), 2);
    c.set(control(kDirection, 'I', 3), 0);
    c.set(control(kReader, 'L', 3), 0);
    c.set(control(kDigits, 'L', 3, "Bio"), 0);
    c.set(control(kDigits, 'L', 3), 0);
    c.set(control(kMode, 'L', 3), 1);
    c.set(control(kRate, 'L', 3), 2);
    c.set(control(kDirection, 'L', 3), 0);
    c.set(control(kIdentification, 'L', 3), 0);
    c.set(control(kInterface, 'L', 3), 1);
    c.set(kKeypadState, 0);
    c.set(kKeypadDigits, 0);
    c.set(kKeypadDirection, 0);
    c.set(kKeypadIdentification, 0);

    c.set(kRecordsPerCard, 4);
    c.set(kPercentCards, 100);
    c.set(kMemory, 0);
    for (auto name : {kTotalCards, kTotalSchedules, kTotalBells, kTotalMessages})
        c.setText(name, "100");

    c.set(kHoursEnabled, 0);
    c.setText(kHoursStart, "00:00");
    c.setText(kHoursEnd, "23:59");
    c.set(kSummerEnabled, 0);
    c.setText(kSummerStart, "05/11");
    c.setText(kSummerEnd, "25/02");
    c.set(kDownloadEnabled, 0);
    c.set(kDownloadDays, 7);
    c.setText(kDownloadTime, "00:00");

    c.set(kPresentation, 0);
    c.setText(kLine1, "");
    c.setText(kLine2, "");
    c.set(kGreeting, 1);
    c.set(kNoBreak, 1);
    c.set(kGeneralMessage, 0);
    c.set(kCardLookup, 0);
    c.setText(kPassword, "472915");
    c.setText(kMasterCard, "");
    c.set(kRelayTime, 2);
    c.set(kOperationMode, 0);
    return c;
}

} // namespace paramedit::q1
