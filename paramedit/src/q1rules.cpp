#include "paramedit/q1rules.h"

#include "channelrules.h"
#include "paramedit/q1form.h"
#include "paramedit/q2rules.h"

namespace paramedit::q1 {
namespace {

void enableAll(Effects &e, std::initializer_list<std::string> names, bool on)
{
    for (const auto &n : names)
        e.enable(n, on);
}

// A Barras or Prox channel: " Estado de operação " decides.
void stateChannel(Controls &c, Effects &e, char l, int ch)
{
    bool on = c.number(control(kState, l, ch)) == 1;
    enableAll(e, {control(kDigits, l, ch), control(kDirection, l, ch)}, on);
    if (l != 'B' || ch == 3)
        return;
    std::string calc = control(kCheckCalc, l, ch), discard = control(kCheckDiscard, l, ch);
    std::string identification = control(kIdentification, l, ch);
    enableAll(e, {calc, control(kBarcode, l, ch), identification}, on);
    bool discardOn = on && c.number(calc) != 0;
    e.enable(discard, discardOn);
    if (!discardOn)
        c.set(discard, 0);
    if (!on)
        return;
    // Buttons "Entrada", "Saída", "Saída e Entrada", "Entrada e Saída".
    long direction = c.number(control(kDirection, l, ch));
    if (direction == 0 || direction == 1) {
        c.set(identification, 0);
        e.enable(identification, false);
    }
}

void keypad(Controls &c, Effects &e, Family fam)
{
    bool on = c.number(kKeypadState) == 1;
    enableAll(e, {std::string(kKeypadDigits), std::string(kKeypadDirection)}, on);
    bool lumo = fam == Family::Lumo;
    e.show(kKeypadDirection, lumo, 3);   // "Irrelevante"
    if (!lumo && c.number(kKeypadDirection) == 3)
        c.set(kKeypadDirection, 0);
    e.show(kKeypadIdentification, lumo);
    if (lumo) {
        e.enable(kKeypadIdentification, on);
        if (on)
            identificationByDirection(c, e, kKeypadIdentification, c.number(kKeypadDirection));
    }
}

void bio3(Controls &c, Effects &e)
{
    bool on = c.number(control(kState, 'I', 3)) == 1;
    enableAll(e, {control(kDigits, 'I', 3), control(kDirection, 'I', 3)}, on);
    e.enable(control(kMode, 'I', 3), false);
    if (!on)
        e.enable(kKeypadState, true);
}

void lumo3(Controls &c, Effects &e)
{
    long reader = c.number(control(kReader, 'L', 3));
    std::string digitsBio = control(kDigits, 'L', 3, "Bio"), digits16 = control(kDigits, 'L', 3);
    std::string mode = control(kMode, 'L', 3), direction = control(kDirection, 'L', 3);
    std::string identification = control(kIdentification, 'L', 3), rate = control(kRate, 'L', 3);
    std::string iface = control(kInterface, 'L', 3);
    bool prox = reader == kLumoProxWiegand;
    e.show(iface, prox);
    e.show(digits16, prox);
    e.show(digitsBio, !prox);
    e.show(mode, !prox);
    e.show(rate, !prox);
    if (reader == 0) {
        enableAll(e, {digitsBio, digits16, mode, direction, identification}, false);
        return;
    }
    e.enable(direction, true);
    e.enable(identification, true);
    e.show(identification, true);
    if (prox) {
        c.set(iface, 1);
        e.enable(iface, true);
        e.enable(iface, false, 0);   // "Magstripe (ABA TRACK II)"
        e.enable(digits16, true);
    } else {
        e.enable(mode, true);
        bool fixed = reader == kLumoHalvard || c.number(mode) == 0;   // Halvard, or Kelvane 1:1
        if (fixed)
            c.set(digitsBio, 4);
        e.enable(digitsBio, !fixed);
    }
    identificationByDirection(c, e, identification, c.number(direction));
}

} // namespace

Effects applyRules(Controls &c, char decimalSeparator)
{
    Effects e;
    long model = c.number(kModel);
    bool ethernet = isEthernet(model);
    e.show(kEthernetPanel, ethernet);
    e.show(kSerialPanel, !ethernet);
    Family fam = family(model);
    for (std::size_t i = 0; i < kFamilyPanels.size(); ++i)
        e.show(kFamilyPanels[i], static_cast<std::size_t>(fam) == i);

    switch (fam) {
    case Family::Barras:
    case Family::Prox: {
        char l = fam == Family::Barras ? 'B' : 'P';
        for (int ch = 1; ch <= 3; ++ch)
            stateChannel(c, e, l, ch);
        break;
    }
    case Family::Bio:
        bio3(c, e);
        break;
    case Family::Lumo:
        for (int ch = 1; ch <= 2; ++ch)
            localChannelRules(c, e, [ch](std::string_view base) { return control(base, 'L', ch); });
        lumo3(c, e);
        break;
    }
    keypad(c, e, fam);

    long fixed = fixedMemoryKb(model);
    if (fixed)
        c.set(kMemory, fixed == 128 ? 0 : 1);
    e.enable(kMemory, fixed == 0);
    q2::estimate(c, decimalSeparator);

    bool offline = c.number(kOperationMode) == 0;
    e.enable(kMemoryTab, offline);
    for (auto name : {kDownloadGroup, kGeneralMessage, kGreeting, kCardLookup, kMasterCard, kRelayTime})
        e.enable(name, offline);
    bool download = offline && c.number(kDownloadEnabled) != 0;
    e.enable(kDownloadDays, download);
    e.enable(kDownloadTime, download);

    bool hours = c.number(kHoursEnabled) != 0;
    e.enable(kHoursStart, hours);
    e.enable(kHoursEnd, hours);
    bool summer = c.number(kSummerEnabled) != 0;
    e.enable(kSummerStart, summer);
    e.enable(kSummerEnd, summer);
    bool presentation = c.number(kPresentation) != 0;
    e.enable(kLine1, presentation);
    e.enable(kLine2, presentation);
    return e;
}

} // namespace paramedit::q1
