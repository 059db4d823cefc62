#include "paramedit/q2form.h"

namespace paramedit::q2 {

std::string channelControl(std::string_view base, int channel)
{
    return std::string(base) + std::to_string(channel);
}

Controls defaults()
{
    Controls c;
    c.set(kModel, kEthernetModel);
    c.set(kCollector, 1);
    c.set(kPc, 99);
    c.set(kSerialPort, 0);
    c.set(kBaud, 0);
    c.setText(kCollectorIp, "192.168.0.230");
    c.setText(kPcIp, "192.168.0.119");
    c.setText(kGateway, "0.0.0.0");
    c.setText(kMask, "255.255.255.0");
    c.set(kCollectorPort, 2051);
    c.set(kPcPort, 2050);

    for (int ch = 1; ch <= 2; ++ch) {
        c.set(channelControl(kReader, ch), -1);
        c.set(channelControl(kInterface, ch), 1);
        c.set(channelControl(kDigits, ch), 0);
        c.set(channelControl(kCheckCalc, ch), 0);
        c.set(channelControl(kCheckDiscard, ch), 0);
        c.set(channelControl(kBarcode, ch), 0);
        c.set(channelControl(kDirection, ch), -1);
        c.set(channelControl(kIdentification, ch), 0);
        c.set(channelControl(kTime, ch), 5);
    }
    c.set(kReader3, kReader3None);
    c.set(kVendor3, 0);
    c.set(kDigits3Bio, 0);
    c.set(kDigits3, 0);
    c.set(kDirection3, -1);
    c.set(kIdentification3, 0);
    c.set(kMode3, 1);
    c.set(kTime3, 5);
    c.set(kKeypadState, -1);
    c.set(kKeypadDigits, 0);
    c.set(kKeypadDirection, -1);
    c.set(kKeypadIdentification, 0);
    c.set(kKeypadTime, 5);

    c.set(kRecordsPerCard, 4);
    c.set(kPercentCards, 100);
    c.set(kMemory, 0);
    for (auto name : {kTotalCards, kTotalSchedules, kTotalBells, kTotalMessages})
        c.setText(name, "100");
    c.set(kOverwrite, 0);

    c.set(kHoursEnabled, 0);
    c.setText(kHoursStart, "00:00");
    c.setText(kHoursEnd, "23:59");
    c.set(kSummerEnabled, 0);
    for (auto name : {kSummerStartDay, kSummerStartMonth, kSummerEndDay, kSummerEndMonth})
        c.set(name, 1);
    c.set(kDownloadEnabled, 0);
    c.set(kDownloadDays, 7);
    c.setText(kDownloadHour, "00");
    c.setText(kDownloadMinute, "00");

    c.set(kPresentation, 0);
    c.setText(kLine1, "");
    c.setText(kLine2, "");
    c.set(kGreeting, 1);
    c.set(kGeneralMessage, 0);
    c.set(kCardLookup, 0);
    c.setText(kPassword, "472915");
    c.setText(kMasterCard, "8051736294");
    c.set(kNoBreak, 1);
    c.set(kOperationMode, 0);
    c.set(kOnlineReturn, 0);
    c.set(kBarrier, 0);
    c.set(kServerWait, 2);
    c.set(kInput1, 0);
    c.set(kButtonTime1, 0);
    c.set(kInput2, 0);
    c.set(kButtonTime2, 0);
    c.set(kTurnstile, 0);
    c.set(kEncryption, 0);
    c.setText(kEncryptionKey, "");
    c.set(kRelayTime, 2);

    for (int k = 1; k <= 10; ++k)
        c.set(std::string(kSendMessage) + std::to_string(k), 0);
    for (auto name : kEvents)
        c.set(name, 0);
    return c;
}

} // namespace paramedit::q2
