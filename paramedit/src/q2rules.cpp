#include "paramedit/q2rules.h"

#include "channelrules.h"
#include "paramedit/autonomy.h"
#include "paramedit/q2form.h"

#include "suite/text.h"

namespace paramedit {
namespace {

// Choices of the local channels.
enum Reader12 { None12 = 0, Barcode = 1, Proximity = 2, Magnetic = 3 };
// Directions of channels 1 and 2: "Entrada", "Saída", "Entrada e Saída",
// "Saída e Entrada", "Irrelevante".
constexpr long kEntryExit = 2, kExitEntry = 3;

} // namespace

void localChannelRules(Controls &c, Effects &e, const std::function<std::string(std::string_view)> &n)
{
    using namespace q2;
    long reader = c.number(n(kReader), -1);
    long direction = c.number(n(kDirection), -1);
    auto dropExitEntry = [&] {
        e.show(n(kDirection), false, kExitEntry);
        if (direction == kExitEntry) {
            direction = kEntryExit;
            c.set(n(kDirection), direction);
        }
    };
    auto identification = [&](bool shown, bool enabled, long forced) {
        e.show(n(kIdentification), shown);
        e.enable(n(kIdentification), enabled);
        if (forced >= 0)
            c.set(n(kIdentification), forced);
    };

    if (reader == Barcode || reader == Magnetic) {
        for (auto base : {kDigits, kCheckCalc, kBarcode, kDirection, kOutputs, kTime})
            e.both(n(base), true);
        e.show(n(kDirection), true, kExitEntry);
        e.enable(n(kDirection), true, kExitEntry);
        e.show(n(kInterface), false);
        bool calc = c.number(n(kCheckCalc)) != 0;
        e.show(n(kCheckDiscard), true);
        e.enable(n(kCheckDiscard), calc);
        if (!calc)
            c.set(n(kCheckDiscard), 0);
        if (direction == 0 || direction == 1)
            identification(true, false, 0);
        else if (direction == kEntryExit || direction == kExitEntry)
            identification(true, true, -1);
        else
            identification(false, false, 0);
        return;
    }
    if (reader == Proximity) {
        e.enable(n(kDigits), true);
        for (auto base : {kCheckCalc, kCheckDiscard}) {
            c.set(n(base), 0);
            e.both(n(base), false);
        }
        e.show(n(kBarcode), false);
        e.both(n(kInterface), true);
        e.enable(n(kDirection), true);
        dropExitEntry();
        if (direction == 0 || direction == 1)
            identification(true, false, 0);
        else if (direction == kEntryExit)
            identification(true, false, 1);
        else
            identification(false, false, 0);
        e.enable(n(kOutputs), true);
        e.enable(n(kTime), true);
        return;
    }
    // "Nenhum", and nothing chosen yet.
    for (auto base : {kDigits, kDirection, kOutputs, kTime})
        e.enable(n(base), false);
    for (auto base : {kCheckCalc, kCheckDiscard, kBarcode, kInterface, kIdentification})
        e.both(n(base), false);
    c.set(n(kCheckDiscard), 0);
    dropExitEntry();
}

// Identification of channel 3 and of the keypad by direction.
void identificationByDirection(Controls &c, Effects &e, std::string_view identificationName, long direction)
{
    if (direction == 0 || direction == 1) {
        c.set(identificationName, 0);
        e.both(identificationName, true);
        e.enable(identificationName, false);
    } else if (direction == 2) {
        c.set(identificationName, 1);
        e.show(identificationName, true);
        e.enable(identificationName, false);
    } else if (direction == 3) {
        e.both(identificationName, false);
    }
}

namespace q2 {
namespace {

void channel12(Controls &c, Effects &e, int ch)
{
    localChannelRules(c, e, [ch](std::string_view base) { return channelControl(base, ch); });
}

void channel3(Controls &c, Effects &e)
{
    long reader = c.number(kReader3);
    long direction = c.number(kDirection3, -1);
    if (reader == kReader3None) {
        c.set(kVendor3, 0);
        e.show(kVendor3, true);
        e.enable(kVendor3, false);
        for (auto name : {kDigits3Bio, kDigits3, kMode3, kDirection3, kTime3})
            e.enable(name, false);
        e.both(kIdentification3, false);
        e.show(kMode3, true);
        e.show(kDigits3Bio, true);
        e.show(kDigits3, false);
        return;
    }
    if (reader == kReader3Bio) {
        for (auto name : {kVendor3, kMode3, kDirection3})
            e.both(name, true);
        e.show(kIdentification3, true);
        e.enable(kIdentification3, true);
        e.show(kDigits3Bio, true);
        e.show(kDigits3, false);
        if (c.number(kVendor3) == 1) {   // Halvard reads four digits
            c.set(kDigits3Bio, 4);
            e.enable(kDigits3Bio, false);
        } else {
            e.enable(kDigits3Bio, true);
        }
    } else {
        e.both(kVendor3, false);
        e.both(kMode3, false);
        e.show(kDigits3Bio, false);
        e.both(kDigits3, true);
        e.enable(kDirection3, true);
        e.show(kIdentification3, true);
        e.enable(kIdentification3, true);
    }
    // Directions: "Entrada", "Saída", "Entrada e Saída", "Irrelevante".
    identificationByDirection(c, e, kIdentification3, direction);
    e.enable(kTime3, true);
}

void keypad(Controls &c, Effects &e)
{
    long state = c.number(kKeypadState, -1);
    if (state == 0) {
        for (auto name : {kKeypadDigits, kKeypadDirection, kKeypadTime})
            e.enable(name, false);
    } else if (state == 1) {
        for (auto name : {kKeypadDigits, kKeypadDirection, kKeypadTime})
            e.enable(name, true);
        e.show(kKeypadIdentification, true);
        // Directions: "Entrada", "Saída", "Irrelevante" (manual).
        long direction = c.number(kKeypadDirection, -1);
        if (direction == 0 || direction == 1) {
            c.set(kKeypadIdentification, 0);
            e.enable(kKeypadIdentification, false);
        } else if (direction == 2) {
            c.set(kKeypadIdentification, 1);
            e.enable(kKeypadIdentification, false);
        }
    }
}

} // namespace

std::string limitTotal(std::string_view text, long max)
{
    auto v = suite::parseInt(text);
    if (!v)
        return std::string(text);
    if (*v > max)
        return std::to_string(max);
    if (*v == 0)
        return "1";
    return std::string(text);
}

void estimate(Controls &c, char decimalSeparator)
{
    AutonomyInput in;
    static const long kSizes[] = {128, 256, 512};
    long memory = c.number(kMemory);
    in.memoryKb = memory >= 0 && memory < 3 ? kSizes[memory] : 128;
    struct Total {
        std::string_view name;
        long *into;
    } totals[] = {{kTotalCards, &in.cards}, {kTotalSchedules, &in.schedules}, {kTotalBells, &in.bells},
                  {kTotalMessages, &in.messages}};
    for (auto &t : totals) {
        auto v = suite::parseInt(c.text(t.name));
        if (!v || *v < 0 || *v > 1000000)
            return;
        *t.into = static_cast<long>(*v);
    }
    in.percentPerDay = c.number(kPercentCards, 100);
    in.recordsPerCard = c.number(kRecordsPerCard, 4);
    Autonomy a = estimateAutonomy(in);
    c.setText(kCapacityRecords, std::to_string(a.records));
    c.setText(kCapacityDays, formatDays(a.days, decimalSeparator));
}

Effects applyRules(Controls &c, char decimalSeparator)
{
    Effects e;
    bool serial = c.number(kModel) == kSerialModel;
    e.show(kSerialPanel, serial);
    e.show(kEthernetPanel, !serial);
    for (auto name : kSendButtons)
        e.show(name, true);
    e.show(kLinkMenu, true);
    e.show(kRelayTime, false);

    channel12(c, e, 1);
    channel12(c, e, 2);
    channel3(c, e);
    keypad(c, e);

    c.set(kMemory, 1);   // this model line has 256 KB
    estimate(c, decimalSeparator);

    bool summer = c.number(kSummerEnabled) != 0;
    for (auto name : {kSummerStartDay, kSummerStartMonth, kSummerEndDay, kSummerEndMonth})
        e.enable(name, summer);
    bool download = c.number(kDownloadEnabled) != 0;
    for (auto name : {kDownloadDays, kDownloadHour, kDownloadMinute})
        e.enable(name, download);
    bool hours = c.number(kHoursEnabled) != 0;
    e.enable(kHoursStart, hours);
    e.enable(kHoursEnd, hours);
    e.enable(kHoursGroup, false);

    for (auto name : {kLine1, kLine2, kAllocationGroup, kAutonomyGroup, kGeneralMessage, kGreeting, kCardLookup,
                      kMasterCard, kRelayTime})
        e.enable(name, true);
    e.enable(kButtonTime1, c.number(kInput1) == 2);
    e.enable(kButtonTime2, c.number(kInput2) == 2);
    return e;
}

} // namespace q2
} // namespace paramedit
