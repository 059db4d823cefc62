#include "paramedit/q2form.h"
#include "vantaconfig2/requests.h"
#include "vantaconfig2/valuecoding.h"

#include <gtest/gtest.h>

using namespace vantaconfig2;
using namespace paramedit::q2;

namespace {

Form blankForm()
{
    return Form{paramedit::q2::defaults(), {}};
}

} // namespace

TEST(RequestLists, EveryTabInOrder)
{
    EXPECT_EQ(readList(Operation::Channel1).size(), 19u);
    EXPECT_EQ(readList(Operation::Channel2).size(), 19u);
    EXPECT_EQ(readList(Operation::Channel3).size(), 17u);
    EXPECT_EQ(readList(Operation::Keypad).size(), 15u);
    EXPECT_EQ(readList(Operation::Memory), (std::vector<int>{6, 23, 24, 25, 26, 173}));
    EXPECT_EQ(writeList(Operation::Memory), (std::vector<int>{622, 24, 25, 26, 173}));
    EXPECT_EQ(readList(Operation::Schedule), (std::vector<int>{74, 75, 170, 76, 171, 78, 79, 80, 172}));
    EXPECT_EQ(readList(Operation::Other), (std::vector<int>{81, 84, 85, 86, 87, 88, 89, 90, 91, 92, 96, 166, 281,
                                                            167, 282, 168, 169, 96, 82, 83}));
    EXPECT_EQ(readList(Operation::Functions).front(), 98);
    EXPECT_EQ(readList(Operation::Functions).size(), 20u);
    EXPECT_EQ(readList(Operation::Events), (std::vector<int>{283, 284, 285, 286}));
    EXPECT_EQ(readList(Operation::Channel3)[5], 142);
    EXPECT_EQ(readList(Operation::Keypad).back(), 165);
    EXPECT_EQ(writeList(Operation::Other), readList(Operation::Other));
}

TEST(ValueCoding, WritesEachKindOfControl)
{
    Form f = blankForm();
    f.controls.set("rgTipoLeitor2", 2);
    f.controls.set("rgInterface2", 5);
    f.controls.set("rgSentido2", 3);
    f.controls.set(kReader3, 6);   // "Wieg 26 bits EM"
    f.controls.set(kDirection3, 3);
    f.controls.set(kDigits3, 12);
    f.controls.set(kDigits3Bio, 4);
    f.controls.set(kKeypadDirection, 2);
    f.controls.set(kDownloadDays, 9);
    f.controls.set(kInput1, 2);
    f.controls.set(kButtonTime1, 9);
    f.controls.set(kInput2, 1);
    f.controls.set(kButtonTime2, 9);
    f.controls.set(kTurnstile, 1);
    f.controls.setText(kMasterCard, "8051736294");
    f.controls.setText(kLine1, "BOM DIA");
    f.controls.setText(kTotalCards, "2500");

    struct Case {
        int n;
        std::string value;
    };
    const Case cases[] = {
        {36, "0"},      // nothing chosen: no reader
        {46, "15"},     // "Proximidade" by "Wiegand 32 bits EM"
        {52, "3"},      {56, "14"},  {57, "12"},  {62, "4"},  {68, "4"},  {79, "10"},
        {281, "9"},     {282, "0"},  {168, "1"},  {169, "0"}, {88, "0000008051736294"},
        {82, "BOM DIA"}, {83, std::string(16, ' ')}, {622, "2500"}, {87, "472915"},
        {84, "1"},      {89, "1"},   {173, "0"},  {283, "0"}, {96, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(encodeValue(c.n, f), c.value);
    }

    // Channel 3 biometric readers: the vendor's code and the "1 a 10" list.
    f.controls.set(kReader3, kReader3Bio);
    f.controls.set(kVendor3, 2);
    EXPECT_EQ(encodeValue(56, f), "5");
    EXPECT_EQ(encodeValue(57, f), "4");
    f.controls.set(kVendor3, 0);
    EXPECT_EQ(encodeValue(56, f), "0");

    // A master card that is not a number cannot be written.
    f.controls.setText(kMasterCard, "80A1");
    EXPECT_FALSE(encodeValue(88, f));
}

TEST(ValueCoding, FunctionMessagesAreSplitAndPadded)
{
    Form f = blankForm();
    f.messages[0] = "ENTRADA";
    f.controls.set("chkEnviaMsg1", 1);
    f.messages[1] = "ALMOCO - BOM APETITE, VOLTE LOGO";
    f.controls.set("chkEnviaMsg2", 1);
    f.messages[2] = "NAO ENVIADA";   // box unchecked
    f.controls.set("chkEnviaMsg4", 1);   // checked but empty

    EXPECT_EQ(encodeValue(98, f), "ENTRADA" + std::string(9, ' '));
    EXPECT_EQ(encodeValue(99, f), std::string(16, ' '));
    EXPECT_EQ(encodeValue(100, f), "ALMOCO - BOM APE");
    EXPECT_EQ(encodeValue(101, f), "TITE, VOLTE LOGO");
    EXPECT_EQ(encodeValue(102, f), std::string(20, ' '));
    EXPECT_EQ(encodeValue(103, f), std::string(20, ' '));
    EXPECT_EQ(encodeValue(104, f), std::string(20, ' '));
    EXPECT_EQ(encodeValue(117, f), std::string(20, ' '));
}

TEST(ValueCoding, OutputTimes)
{
    Form f = blankForm();
    f.controls.set("chkSaida1_11", 1);
    f.controls.set("chkSaida1_34", 1);
    f.controls.set("spnedtTempo1", 7);
    f.controls.set("chkSaidaT_22", 1);
    f.controls.set(kKeypadTime, 1);   // not greater than "1": two seconds
    EXPECT_EQ(encodeValue(118, f), "7");
    EXPECT_EQ(encodeValue(129, f), "7");
    EXPECT_EQ(encodeValue(119, f), "0");
    EXPECT_EQ(encodeValue(159, f), "2");
    EXPECT_EQ(encodeValue(154, f), "0");
    // Text order, as the field's text is compared: "10" is greater than "1".
    f.controls.set(kKeypadTime, 10);
    EXPECT_EQ(encodeValue(159, f), "10");
}

TEST(ReadBack, RepliesSetTheirControls)
{
    Form f = blankForm();
    ReadBack rb;
    FormChange ch;
    EXPECT_EQ(rb.apply(36, "10", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.number("rgTipoLeitor1"), 2);
    EXPECT_EQ(ch.controls.number("rgInterface1"), 3);
    EXPECT_EQ(rb.apply(46, "13", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.number("rgTipoLeitor2"), 3);
    EXPECT_EQ(rb.apply(46, "4", f, ch), ReadBack::Result::Unchanged);
    EXPECT_EQ(rb.apply(62, "4", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.number(kDirection3), 3);
    EXPECT_EQ(rb.apply(68, "2", f, ch), ReadBack::Result::Unchanged);
    EXPECT_EQ(rb.apply(79, "8", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.number(kDownloadDays), 7);
    EXPECT_EQ(rb.apply(79, "11", f, ch), ReadBack::Result::Unchanged);
    EXPECT_EQ(rb.apply(168, "1", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.number(kTurnstile), 1);
    EXPECT_EQ(rb.apply(88, "0000008051736294", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.text(kMasterCard), "8051736294");
    EXPECT_EQ(rb.apply(82, "BEM VINDO       ", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.text(kLine1), "BEM VINDO");
    EXPECT_EQ(rb.apply(23, "3000", f, ch), ReadBack::Result::Applied);
    EXPECT_EQ(ch.controls.text(kTotalCards), "3000");

    // The memory choice moves only for 256 KB.
    FormChange mem;
    EXPECT_EQ(rb.apply(6, "131072", f, mem), ReadBack::Result::Unchanged);
    EXPECT_TRUE(mem.empty());
    EXPECT_EQ(rb.apply(6, "262144", f, mem), ReadBack::Result::Applied);
    EXPECT_EQ(mem.controls.number(kMemory), 1);

    // Numbers that do not convert change nothing.
    FormChange bad;
    EXPECT_EQ(rb.apply(85, "12a", f, bad), ReadBack::Result::NotANumber);
    EXPECT_EQ(rb.apply(118, "", f, bad), ReadBack::Result::NotANumber);
    EXPECT_TRUE(bad.empty());
}

TEST(ReadBack, ChannelThreeDigitsFollowTheReaderReadBefore)
{
    Form f = blankForm();
    ReadBack rb;
    FormChange ch;
    rb.apply(56, "12", f, ch);   // "Leitor serial": the "1 a 16" list
    rb.apply(57, "14", f, ch);
    EXPECT_EQ(ch.controls.number(kReader3), 5);
    EXPECT_EQ(ch.controls.number(kDigits3), 14);
    FormChange bio;
    rb.apply(56, "6", f, bio);
    rb.apply(57, "8", f, bio);
    EXPECT_EQ(bio.controls.number(kVendor3), 3);
    EXPECT_EQ(bio.controls.number(kDigits3Bio), 8);
    EXPECT_FALSE(bio.controls.numbers.count(std::string(kDigits3)));
}

TEST(ReadBack, FunctionLinesJoinIntoTheirRow)
{
    Form f = blankForm();
    f.messages[3] = "OLD";
    ReadBack rb;
    FormChange ch;
    rb.apply(104, "ALMOCO - BOM APE", f, ch);
    rb.apply(105, "TITE, VOLTE LOGO", f, ch);
    rb.apply(106, std::string(20, ' '), f, ch);
    rb.apply(107, std::string(20, ' '), f, ch);
    rb.apply(98, "ENTRADA         ", f, ch);
    rb.apply(99, "                ", f, ch);
    EXPECT_EQ(ch.messages[3], "ALMOCO - BOM APETITE, VOLTE LOGO");
    EXPECT_EQ(ch.messages[4], "");
    EXPECT_EQ(ch.messages[0], "ENTRADA");
}

TEST(FormChangeTest, ChangesWhatItTouchedOnly)
{
    Form form = blankForm();
    form.messages[2] = "old";
    const Form before = form;
    FormChange change;
    change.controls.set(kCollector, 7);
    change.controls.setText(kPassword, "123456");
    change.messages[3] = "three";
    change.messages[10] = "beyond the last row";
    change.messages[-1] = "before the first";
    applyChange(form, change);
    EXPECT_EQ(form.controls.number(kCollector), 7);
    EXPECT_EQ(form.controls.text(kPassword), "123456");
    EXPECT_EQ(form.controls.number(kPc), before.controls.number(kPc));
    EXPECT_EQ(form.messages[2], "old");
    EXPECT_EQ(form.messages[3], "three");
    for (std::size_t row : {0u, 1u, 4u, 9u})
        EXPECT_EQ(form.messages[row], "") << row;
}
