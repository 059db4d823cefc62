// The model rules of both editors and the memory estimate.
#include "paramedit/autonomy.h"
#include "paramedit/q1form.h"
#include "paramedit/q1rules.h"
#include "paramedit/q2form.h"
#include "paramedit/q2rules.h"

#include <gtest/gtest.h>

using namespace paramedit;

TEST(Autonomy, Figures)
{
    struct Case {
        AutonomyInput in;
        long long records;
        const char *days;
    } cases[] = {
        // 262144 - 2400 - 11900 - 400 - 3300 - 256 = 243888 bytes free.
        {{256, 100, 100, 100, 100, 100, 4}, 18760, "46,90"},
        // 17 + 50 + 15 + 2 = 84 pages, (2047 - 84) * 19.
        {{512, 100, 100, 100, 100, 100, 4}, 37297, "93,24"},
        {{128, 100, 100, 100, 100, 100, 4}, 8678, "21,70"},
        {{128, 1, 1, 1, 1, 100, 1}, 10048, "10048,00"},
        // One card at less than 100 %: no records a day, no figure.
        {{256, 1, 100, 100, 100, 50, 4}, 18943, ""},
        {{512, 10000, 250, 250, 250, 100, 6}, (2047 - (1667 + 125 + 36 + 4)) * 19, "0,07"},
    };
    for (const auto &c : cases) {
        Autonomy a = estimateAutonomy(c.in);
        EXPECT_EQ(a.records, c.records) << c.in.memoryKb << " " << c.in.cards;
        EXPECT_EQ(formatDays(a.days, ','), c.days) << c.in.memoryKb << " " << c.in.cards;
    }
    EXPECT_EQ(formatDays(estimateAutonomy({}).days, '.'), "46.90");
}

TEST(Autonomy, TotalsAreLimitedAsTyped)
{
    struct Case {
        const char *in;
        long max;
        const char *out;
    } cases[] = {{"10001", 10000, "10000"}, {"251", 250, "250"}, {"0", 250, "1"}, {"", 250, ""},
                 {"37", 250, "37"}, {"99999999999999999999", 250, "99999999999999999999"}};
    for (const auto &c : cases)
        EXPECT_EQ(q2::limitTotal(c.in, c.max), c.out) << c.in;
}

TEST(QIIRules, DefaultsSelect256AndEstimate)
{
    Controls c = q2::defaults();
    Effects e = q2::applyRules(c, ',');
    EXPECT_EQ(c.number(q2::kMemory), 1);
    EXPECT_EQ(c.text(q2::kCapacityRecords), "18760");
    EXPECT_EQ(c.text(q2::kCapacityDays), "46,90");
    EXPECT_EQ(e.visible(q2::kEthernetPanel), true);
    EXPECT_EQ(e.visible(q2::kSerialPanel), false);
    EXPECT_EQ(e.visible(q2::kRelayTime), false);
    EXPECT_EQ(e.visible("btnEnviarEventos"), true);

    // An empty total leaves the figures as they were.
    c.setText(q2::kTotalCards, "");
    c.setText(q2::kCapacityRecords, "keep");
    q2::estimate(c, ',');
    EXPECT_EQ(c.text(q2::kCapacityRecords), "keep");

    c = q2::defaults();
    c.set(q2::kModel, q2::kSerialModel);
    e = q2::applyRules(c, '.');
    EXPECT_EQ(e.visible(q2::kSerialPanel), true);
    EXPECT_EQ(e.visible(q2::kEthernetPanel), false);
    EXPECT_EQ(c.text(q2::kCapacityDays), "46.90");
}

TEST(QIIRules, LocalChannelByReaderAndDirection)
{
    // Barcode with entry and exit leaves the identification free.
    Controls c = q2::defaults();
    c.set("rgTipoLeitor1", 1);
    c.set("rgSentido1", 2);
    c.set("rgIdentificacao1", 1);
    Effects e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled("rgIdentificacao1"), true);
    EXPECT_EQ(e.visible("rgIdentificacao1"), true);
    EXPECT_EQ(c.number("rgIdentificacao1"), 1);
    EXPECT_EQ(e.visible("rgSentido1", 3), true);
    EXPECT_EQ(e.visible("rgInterface1"), false);
    EXPECT_EQ(e.visible("rgPadraoBarras1"), true);

    // Proximity then forces it to "Manual" and hides "Saída e Entrada".
    c.set("rgTipoLeitor1", 2);
    c.set("rgIdentificacao1", 0);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(c.number("rgIdentificacao1"), 1);
    EXPECT_EQ(e.enabled("rgIdentificacao1"), false);
    EXPECT_EQ(e.visible("rgSentido1", 3), false);
    EXPECT_EQ(e.visible("rgInterface1"), true);
    EXPECT_EQ(e.visible("chkCalculoDV1"), false);

    // "Saída e Entrada" chosen under barcode becomes "Entrada e Saída" under
    // proximity and under none.
    for (long reader : {2L, 0L}) {
        c.set("rgTipoLeitor1", 1);
        c.set("rgSentido1", 3);
        q2::applyRules(c, ',');
        EXPECT_EQ(c.number("rgSentido1"), 3);
        c.set("rgTipoLeitor1", reader);
        q2::applyRules(c, ',');
        EXPECT_EQ(c.number("rgSentido1"), 2) << reader;
    }

    struct Case {
        long reader;
        long direction;
        long identification;   // forced, or -1 when free
        bool shown;
        bool enabled;
    } cases[] = {
        {1, 0, 0, true, false}, {1, 1, 0, true, false}, {1, 3, -1, true, true}, {1, 4, 0, false, false},
        {1, -1, 0, false, false}, {3, 0, 0, true, false}, {3, 2, -1, true, true}, {2, 1, 0, true, false},
        {2, 2, 1, true, false}, {2, 4, 0, false, false}, {0, 2, -1, false, false},
    };
    for (const auto &k : cases) {
        Controls ctl = q2::defaults();
        ctl.set("rgTipoLeitor2", k.reader);
        ctl.set("rgSentido2", k.direction);
        ctl.set("rgIdentificacao2", 1);
        Effects ef = q2::applyRules(ctl, ',');
        if (k.identification >= 0)
            EXPECT_EQ(ctl.number("rgIdentificacao2"), k.identification) << k.reader << "/" << k.direction;
        EXPECT_EQ(ef.visible("rgIdentificacao2"), k.shown) << k.reader << "/" << k.direction;
        EXPECT_EQ(ef.enabled("rgIdentificacao2"), k.enabled) << k.reader << "/" << k.direction;
    }
}

TEST(QIIRules, CheckDigitDiscardFollowsTheCalculation)
{
    Controls c = q2::defaults();
    c.set("rgTipoLeitor1", 1);
    c.set("chkCalculoDV1", 1);
    c.set("chkDescarteDV1", 1);
    Effects e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled("chkDescarteDV1"), true);
    EXPECT_EQ(c.number("chkDescarteDV1"), 1);
    c.set("chkCalculoDV1", 0);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled("chkDescarteDV1"), false);
    EXPECT_EQ(c.number("chkDescarteDV1"), 0);
}

TEST(QIIRules, ChannelThreeKeypadAndInputs)
{
    Controls c = q2::defaults();
    Effects e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q2::kVendor3), false);
    EXPECT_EQ(e.visible(q2::kDigits3Bio), true);
    EXPECT_EQ(e.visible(q2::kDigits3), false);

    // Halvard reads four digits and does not let them change.
    c.set(q2::kReader3, q2::kReader3Bio);
    c.set(q2::kVendor3, 1);
    c.set(q2::kDigits3Bio, 7);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(c.number(q2::kDigits3Bio), 4);
    EXPECT_EQ(e.enabled(q2::kDigits3Bio), false);
    c.set(q2::kVendor3, 2);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q2::kDigits3Bio), true);

    // A Wiegand reader shows the sixteen-digit list instead.
    c.set(q2::kReader3, 3);
    c.set(q2::kDirection3, 2);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.visible(q2::kDigits3), true);
    EXPECT_EQ(e.visible(q2::kDigits3Bio), false);
    EXPECT_EQ(e.visible(q2::kVendor3), false);
    EXPECT_EQ(c.number(q2::kIdentification3), 1);
    c.set(q2::kDirection3, 3);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.visible(q2::kIdentification3), false);

    // Keypad: the third direction ("Irrelevante") is manual.
    c.set(q2::kKeypadState, 1);
    c.set(q2::kKeypadDirection, 2);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(c.number(q2::kKeypadIdentification), 1);
    EXPECT_EQ(e.enabled(q2::kKeypadDigits), true);
    c.set(q2::kKeypadState, 0);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q2::kKeypadDigits), false);
    EXPECT_EQ(e.enabled(q2::kKeypadTime), false);

    // "Botoeira" on input 2 enables only the second push-button time.
    c.set(q2::kInput2, 2);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q2::kButtonTime2), true);
    EXPECT_EQ(e.enabled(q2::kButtonTime1), false);

    // Schedule boxes.
    c.set(q2::kSummerEnabled, 1);
    e = q2::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q2::kSummerEndMonth), true);
    EXPECT_EQ(e.enabled(q2::kDownloadDays), false);
    EXPECT_EQ(e.enabled(q2::kHoursGroup), false);
}

TEST(QIRules, FamiliesPanelsAndMemory)
{
    struct Case {
        long model;
        std::string_view panel;
        bool ethernet;
        long memory;   // forced choice, -1 free
    } cases[] = {
        {0, "pgcBarras", false, 0}, {1, "pgcBarras", false, 1}, {2, "pgcBarras", true, 0}, {3, "pgcBarras", true, 1},
        {4, "pgcProx", false, 0},   {7, "pgcProx", true, 1},    {8, "pgcBio", false, 0},   {11, "pgcBio", true, 1},
        {12, "pgcLumo", false, -1}, {13, "pgcLumo", true, -1},
    };
    for (const auto &k : cases) {
        Controls c = q1::defaults();
        c.set(q1::kModel, k.model);
        c.set(q1::kMemory, 2);
        Effects e = q1::applyRules(c, ',');
        for (auto p : q1::kFamilyPanels)
            EXPECT_EQ(e.visible(p), p == k.panel) << k.model << " " << p;
        EXPECT_EQ(e.visible(q1::kEthernetPanel), k.ethernet) << k.model;
        EXPECT_EQ(e.visible(q1::kSerialPanel), !k.ethernet) << k.model;
        EXPECT_EQ(c.number(q1::kMemory), k.memory < 0 ? 2 : k.memory) << k.model;
        EXPECT_EQ(e.enabled(q1::kMemory), k.memory < 0) << k.model;
    }
    // The 256 KB models estimate on 256 KB.
    Controls c = q1::defaults();
    c.set(q1::kModel, 3);
    q1::applyRules(c, ',');
    EXPECT_EQ(c.text(q1::kCapacityRecords), "18760");
}

TEST(QIRules, OnLineModeGreysTheMemoryTab)
{
    Controls c = q1::defaults();
    c.set(q1::kDownloadEnabled, 1);
    Effects e = q1::applyRules(c, ',');
    EXPECT_EQ(e.enabled(q1::kMemoryTab), true);
    EXPECT_EQ(e.enabled(q1::kDownloadDays), true);
    c.set(q1::kOperationMode, 1);
    e = q1::applyRules(c, ',');
    for (auto name : {q1::kMemoryTab, q1::kDownloadGroup, q1::kGeneralMessage, q1::kGreeting, q1::kCardLookup,
                      q1::kMasterCard, q1::kRelayTime, q1::kDownloadDays})
        EXPECT_EQ(e.enabled(name), false) << name;
}

TEST(QIRules, ChannelStatesAndLumoReaders)
{
    using namespace q1;
    Controls c = defaults();
    c.set(kModel, 1);
    c.set(control(kState, 'B', 1), 1);
    c.set(control(kDirection, 'B', 1), 1);   // "Saída"
    c.set(control(kIdentification, 'B', 1), 1);
    c.set(control(kCheckDiscard, 'B', 1), 1);
    Effects e = applyRules(c, ',');
    EXPECT_EQ(c.number(control(kIdentification, 'B', 1)), 0);
    EXPECT_EQ(e.enabled(control(kIdentification, 'B', 1)), false);
    EXPECT_EQ(e.enabled(control(kDigits, 'B', 1)), true);
    EXPECT_EQ(c.number(control(kCheckDiscard, 'B', 1)), 0);   // no calculation, no discard
    c.set(control(kDirection, 'B', 1), 3);                     // "Entrada e Saída"
    e = applyRules(c, ',');
    EXPECT_EQ(e.enabled(control(kIdentification, 'B', 1)), true);
    EXPECT_EQ(e.enabled(control(kDigits, 'B', 2)), false);

    // Bio: a disabled reader leaves the keypad's state free.
    c = defaults();
    c.set(kModel, 8);
    e = applyRules(c, ',');
    EXPECT_EQ(e.enabled(control(kDigits, 'I', 3)), false);
    EXPECT_EQ(e.enabled(kKeypadState), true);
    EXPECT_EQ(e.visible(kKeypadDirection, 3), false);
    c.set(control(kState, 'I', 3), 1);
    e = applyRules(c, ',');
    EXPECT_EQ(e.enabled(control(kDigits, 'I', 3)), true);
    EXPECT_EQ(e.enabled(control(kMode, 'I', 3)), false);

    // Lumo channel 3.
    struct Case {
        long reader;
        long mode;
        bool digitsFixed;
        bool sixteen;
    } cases[] = {{1, 0, true, false}, {1, 1, false, false}, {2, 1, true, false}, {3, 1, false, true}};
    for (const auto &k : cases) {
        c = defaults();
        c.set(control(kReader, 'L', 3), k.reader);
        c.set(control(kMode, 'L', 3), k.mode);
        c.set(control(kDigits, 'L', 3, "Bio"), 9);
        c.set(control(kInterface, 'L', 3), 0);
        e = applyRules(c, ',');
        std::string digits = k.sixteen ? control(kDigits, 'L', 3) : control(kDigits, 'L', 3, "Bio");
        EXPECT_EQ(e.visible(control(kDigits, 'L', 3)), k.sixteen) << k.reader;
        EXPECT_EQ(e.visible(control(kInterface, 'L', 3)), k.sixteen) << k.reader;
        EXPECT_EQ(e.visible(control(kMode, 'L', 3)), !k.sixteen) << k.reader;
        EXPECT_EQ(e.enabled(digits), !k.digitsFixed) << k.reader;
        if (k.digitsFixed)
            EXPECT_EQ(c.number(digits), 4) << k.reader;
        if (k.sixteen) {
            EXPECT_EQ(c.number(control(kInterface, 'L', 3)), 1);
            EXPECT_EQ(e.enabled(control(kInterface, 'L', 3), 0), false);
        }
    }
    // Lumo keypad: "Irrelevante" hides the identification.
    c = defaults();
    c.set(kKeypadState, 1);
    c.set(kKeypadDirection, 3);
    e = applyRules(c, ',');
    EXPECT_EQ(e.visible(kKeypadIdentification), false);
    c.set(kKeypadDirection, 2);
    e = applyRules(c, ',');
    EXPECT_EQ(c.number(kKeypadIdentification), 1);
    EXPECT_EQ(e.visible(kKeypadIdentification), true);
}
