// The two parameter lines, their INI copy and the address rule.
#include "paramedit/inicopy.h"
#include "paramedit/ipaddress.h"
#include "paramedit/q1form.h"
#include "paramedit/q1line.h"
#include "paramedit/q2form.h"
#include "paramedit/q2line.h"

#include "vantacomm/paramfile.h"

#include "suite/cp1252.h"
#include "suite/text.h"

#include <gtest/gtest.h>

using namespace paramedit;

namespace {

const std::string kDefaultQ2 = "1;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;";

std::string built2(const Controls &c)
{
    auto b = q2::buildLine(c);
    EXPECT_TRUE(b.ok()) << b.error;
    return b.line;
}

std::string built1(const Controls &c)
{
    auto b = q1::buildLine(c);
    EXPECT_TRUE(b.ok()) << b.error;
    return b.line;
}

std::string field(const std::string &line, std::size_t n)
{
    auto f = suite::splitFields(line);
    return n >= 1 && n <= f.size() ? std::string(f[n - 1]) : "<none>";
}

} // namespace

TEST(IpAddress, OctetsAreTrimmedAndLoseLeadingZeros)
{
    struct Case {
        const char *in;
        const char *out;   // nullptr: refused
    } cases[] = {
        {"192.168.0  .230", "192.168.0.230"},
        {"192.168.000.001", "192.168.0.1"},
        {" 10. 0 . 0.  7", "10.0.0.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"192.168.   .1", nullptr},
        {"192.168.0", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1.2.3.x", nullptr},
        {"1234.1.1.1", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        auto got = normaliseIp(c.in);
        if (c.out)
            EXPECT_EQ(got.value_or("<refused>"), c.out) << c.in;
        else
            EXPECT_FALSE(got) << c.in;
    }
}

TEST(QIILine, DefaultsGiveTheDocumentedLine)
{
    EXPECT_EQ(built2(q2::defaults()), kDefaultQ2);
}

TEST(QIILine, SerialModelWritesZeroInTheUnusedLinkFields)
{
    Controls c = q2::defaults();
    c.set(q2::kModel, q2::kSerialModel);
    c.set(q2::kSerialPort, 2);
    c.set(q2::kBaud, 4);
    c.set(q2::kCollector, 17);
    c.set(q2::kPc, 3);
    EXPECT_EQ(built2(c), "17;3;20;3;115200;0;0;0;0;0;");

    // Read back, the zeros change nothing: the Ethernet fields keep theirs.
    Controls back = q2::defaults();
    back.setText(q2::kGateway, "10.0.0.1");
    ASSERT_EQ(q2::applyLine("17;3;20;3;115200;0;0;0;0;0;", back), "");
    EXPECT_EQ(back.number(q2::kModel), q2::kSerialModel);
    EXPECT_EQ(back.number(q2::kSerialPort), 2);
    EXPECT_EQ(back.number(q2::kBaud), 4);
    EXPECT_EQ(back.text(q2::kGateway), "10.0.0.1");
    EXPECT_EQ(built2(back), "17;3;20;3;115200;0;0;0;0;0;");
}

TEST(QIILine, OutOfRangeFieldsAreClamped)
{
    struct Case {
        const char *line;
        std::string_view control;
        long expected;
    } cases[] = {
        {"0;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kCollector, 1},
        {"300;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kCollector, 1},
        {"255;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kCollector, 255},
        {"1;0;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kPc, 99},
        {"1;150;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kPc, 99},
        {"1;300;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kPc, 99},
        {"1;42;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kPc, 42},
        {"1;2;19;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kModel, q2::kEthernetModel},
        {"1;2;22;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kModel, q2::kEthernetModel},
        {"1;2;21;1.1.1.1;80;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kCollectorPort, 1000},
        {"1;2;21;1.1.1.1;99999;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", q2::kCollectorPort, 65535},
        {"1;2;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;5;0;", q2::kPcPort, 1000},
        {"1;2;20;0;9600;0;0;0;0;0;", q2::kSerialPort, 0},
        {"1;2;20;-4;9600;0;0;0;0;0;", q2::kSerialPort, 0},
        {"1;2;20;12;9600;0;0;0;0;0;", q2::kSerialPort, 11},
        {"1;2;20;13;9600;0;0;0;0;0;", q2::kSerialPort, 5},   // beyond the list: unchanged
        {"1;2;20;1;4800;0;0;0;0;0;", q2::kBaud, 3},          // not a listed rate: unchanged
        {"1;2;20;1;57600;0;0;0;0;0;", q2::kBaud, 3},
        {"1;2;20;1;19200;0;0;0;0;0;", q2::kBaud, 1},
    };
    for (const auto &c : cases) {
        Controls ctl = q2::defaults();
        ctl.set(q2::kSerialPort, 5);
        ctl.set(q2::kBaud, 3);
        ASSERT_EQ(q2::applyLine(c.line, ctl), "") << c.line;
        EXPECT_EQ(ctl.number(c.control), c.expected) << c.line;
    }
}

TEST(QIILine, ReaderCodeOfChannelThreeRoundTrips)
{
    struct Case {
        long code;
        long reader;
        long vendor;
    } cases[] = {{0, 0, 0}, {3, 1, 1}, {5, 1, 2}, {6, 1, 3}, {7, 2, 0},
                 {9, 3, 0}, {10, 4, 0}, {12, 5, 0}, {14, 6, 0}, {15, 7, 0}};
    for (const auto &c : cases) {
        Controls ctl = q2::defaults();
        std::string line = "1;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;"
                           + std::to_string(c.code) + ";";
        ASSERT_EQ(q2::applyLine(line, ctl), "");
        EXPECT_EQ(ctl.number(q2::kReader3), c.reader) << c.code;
        if (c.reader == q2::kReader3Bio)
            EXPECT_EQ(ctl.number(q2::kVendor3), c.vendor) << c.code;
        EXPECT_EQ(built2(ctl), line);
    }
    // Unknown codes leave the choice as it was.
    Controls ctl = q2::defaults();
    ctl.set(q2::kReader3, 4);
    ASSERT_EQ(q2::applyLine("1;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;8;", ctl), "");
    EXPECT_EQ(ctl.number(q2::kReader3), 4);
    // "Biometria" with no vendor has no code of its own: the line says no
    // reader and stays readable.
    ctl.set(q2::kReader3, q2::kReader3Bio);
    ctl.set(q2::kVendor3, 0);
    EXPECT_EQ(field(built2(ctl), 10), "0");
}

TEST(QIILine, AFieldThatIsNotANumberChangesNothingAndIsNamed)
{
    struct Case {
        const char *line;
        const char *named;
    } cases[] = {
        {"x;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", "campo 1"},
        {"1;;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", "campo 2"},
        {"1;99;21;1.1.1.1;20x;0.0.0.0;0.0.0.0;1.1.1.2;2050;0;", "campo 5"},
        {"1;99;21;1.1.1.1;2051;0.0.0.0;0.0.0.0;1.1.1.2;2050;", "campo 10"},
        {"1;99;20;COM1;9600;0;0;0;0;0;", "campo 4"},
        {"", "campo 1"},
    };
    for (const auto &c : cases) {
        Controls ctl = q2::defaults();
        ctl.set(q2::kCollector, 77);
        std::string error = q2::applyLine(c.line, ctl);
        EXPECT_NE(error.find(c.named), std::string::npos) << c.line << " -> " << error;
        EXPECT_EQ(ctl.number(q2::kCollector), 77) << c.line;
    }
    // The serial model skips fields 6 to 9, whatever they hold.
    Controls ctl = q2::defaults();
    EXPECT_EQ(q2::applyLine("1;99;20;1;9600;a;b;c;d;0;", ctl), "");
}

TEST(QIILine, AnAddressWithAnEmptyOctetIsNotBuilt)
{
    Controls c = q2::defaults();
    c.setText(q2::kMask, "255.255.   .0");
    auto b = q2::buildLine(c);
    EXPECT_FALSE(b.ok());
    EXPECT_TRUE(b.line.empty());
    EXPECT_NE(b.error.find("Máscara de sub-rede:"), std::string::npos) << b.error;
    c.setText(q2::kMask, "255.255.255  .  0");
    c.setText(q2::kCollectorIp, "010.001.002.003");
    EXPECT_EQ(built2(c), "1;99;21;10.1.2.3;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;");
}

// Both lines report the first address that is not valid, by its caption and
// as it was typed; a later one does not replace it.
TEST(BothLines, TheFirstInvalidAddressIsNamedAsTyped)
{
    Controls c2 = q2::defaults();
    Controls c1 = q1::defaults();
    c1.set(q1::kModel, 13);   // an Ethernet model
    for (Controls *c : {&c2, &c1}) {
        c->setText(q2::kGateway, "10.0.x.1");
        c->setText(q2::kPcIp, "1.2.3");
    }
    const std::string expected = "O endereço do campo \"Endereço IP do Gateway:\" não é válido: \"10.0.x.1\".";
    EXPECT_EQ(q2::buildLine(c2).error, expected);
    EXPECT_EQ(q1::buildLine(c1).error, expected);

    std::string error = "earlier";
    EXPECT_EQ(addressField("1.2.3", "Máscara de sub-rede:", error), "");
    EXPECT_EQ(error, "earlier");
    EXPECT_EQ(addressField(" 1.02.3.4", "Máscara de sub-rede:", error), "1.2.3.4");
}

TEST(IniCopy, HoldsTheSixtyFiveKeysInOrderFilledByPosition)
{
    suite::IniDocument doc;
    fillIniCopy(doc, kDefaultQ2);
    auto keys = doc.keys("parametros");
    ASSERT_EQ(keys.size(), 65u);
    EXPECT_EQ(suite::cp1252::toUtf8(keys[0]), "1- Número do Coletor");
    EXPECT_EQ(suite::cp1252::toUtf8(keys[64]), "65- Modo de operação do coletor");
    // The channel-3 reader code goes to the key named after channel 1.
    EXPECT_EQ(doc.value("parametros", "10- Tipo de leitor do canal 1").value_or("?"), "0");
    EXPECT_EQ(doc.value("parametros", "4- Porta Serial ou Ip do Coletor").value_or("?"), "192.168.0.230");
    for (std::size_t k = 10; k < 65; ++k)
        EXPECT_EQ(doc.value("parametros", keys[k]).value_or("<missing>"), "") << k + 1;
    // The model key keeps its trailing blank in the file.
    std::string bytes = doc.serialize();
    EXPECT_NE(bytes.find("\r\n3- Modelo do coletor =21\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(0, 14), "[parametros]\r\n");
    EXPECT_NE(bytes.find(suite::cp1252::fromUtf8("1- Número do Coletor=1\r\n")), std::string::npos);
}

TEST(IniCopy, OverwritesItsKeysAndKeepsTheRest)
{
    auto doc = suite::IniDocument::parse(
        suite::cp1252::fromUtf8("[outra]\r\nx=1\r\n[PARAMETROS]\r\n2- NÚMERO do computador=5\r\nextra=y\r\n"));
    fillIniCopy(doc, "7;8;21;");
    EXPECT_EQ(doc.value("outra", "x").value_or("?"), "1");
    EXPECT_EQ(doc.value("parametros", "extra").value_or("?"), "y");
    EXPECT_EQ(doc.value("parametros", suite::cp1252::fromUtf8("2- Número do Computador")).value_or("?"), "8");
    EXPECT_EQ(doc.keys("parametros").size(), 66u);
}

// ---- the 65-field line

TEST(QILine, DefaultLineIsTheWholeTableAndTheCollectorProgramReadsIt)
{
    std::string line = built1(q1::defaults());
    EXPECT_EQ(line,
              "1;99;14;192.168.0.1;2051;0.0.0.0;255.255.255.0;192.168.0.99;2050;"
              "0;0;0;0;0;0;0;0;0;"
              "0;0;0;0;0;0;0;0;0;"
              "0;0;1;0;0;0;0;115200;0;"
              "0;00:00;23:59;0;05/11;25/02;0;8;00:00;0;"
              "0;                ;                ;1;472915;4071826350284716;1;"
              "131072;100;100;100;100;0;0;0;0;0;2;0;");
    EXPECT_EQ(suite::splitFields(line).size(), 65u);
    auto parsed = vantacomm::params::parseLine(line, 2026);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
}

TEST(QILine, EveryModelWritesALineTheCollectorProgramReadsBack)
{
    for (long model = 0; model < q1::kModelCount; ++model) {
        Controls c = q1::defaults();
        c.set(q1::kModel, model);
        for (int ch = 1; ch <= 3; ++ch)
            for (char f : {'B', 'P'})
                c.set(q1::control(q1::kState, f, ch), 1);
        c.set(q1::control(q1::kState, 'I', 3), 1);
        c.set(q1::control(q1::kReader, 'L', 1), 1);
        c.set(q1::control(q1::kReader, 'L', 2), 2);
        c.set(q1::control(q1::kReader, 'L', 3), 1);
        std::string line = built1(c);
        ASSERT_EQ(suite::splitFields(line).size(), 65u) << model;
        EXPECT_EQ(field(line, 3), std::to_string(model + 1));
        auto parsed = vantacomm::params::parseLine(line, 2026);
        EXPECT_TRUE(parsed.ok()) << model << ": " << parsed.error;

        Controls back = q1::defaults();
        ASSERT_EQ(q1::applyLine(line, back, 2026), "") << model;
        EXPECT_EQ(built1(back), line) << model;
    }
}

TEST(QILine, ChannelFieldsOfEachFamily)
{
    struct Case {
        const char *what;
        long model;
        std::function<void(Controls &)> set;
        std::size_t first;
        const char *fields;   // nine fields from `first`
    };
    using namespace q1;
    const Case cases[] = {
        {"Barras channel 1", 0,
         [](Controls &c) {
             c.set(control(kState, 'B', 1), 1);
             c.set(control(kDigits, 'B', 1), 8);
             c.set(control(kBarcode, 'B', 1), 2);
             c.set(control(kCheckCalc, 'B', 1), 1);
             c.set(control(kCheckDiscard, 'B', 1), 1);
             c.set(control(kIdentification, 'B', 1), 1);
             c.set(control(kDirection, 'B', 1), 3);   // "Entrada e Saída"
         },
         10, "1;8;2;1;1;0;1;0;2;"},
        {"Barras channel 2, exit then entry", 1,
         [](Controls &c) { c.set(control(kDirection, 'B', 2), 2); }, 19, "0;0;0;0;0;0;0;0;3;"},
        {"Barras channel 3", 2,
         [](Controls &c) {
             c.set(control(kState, 'B', 3), 1);
             c.set(control(kDigits, 'B', 3), 16);
             c.set(control(kDirection, 'B', 3), 2);
         },
         28, "1;16;0;0;0;0;0;9600;2;"},
        {"Prox channel 2", 5,
         [](Controls &c) {
             c.set(control(kState, 'P', 2), 1);
             c.set(control(kDigits, 'P', 2), 5);
             c.set(control(kDirection, 'P', 2), 1);
         },
         19, "2;5;0;0;0;0;0;0;1;"},
        {"Prox channel 3", 6, [](Controls &c) { c.set(control(kState, 'P', 3), 1); }, 28, "2;0;0;0;0;0;0;9600;0;"},
        {"Bio channel 1 is unused", 8, [](Controls &c) { c.set(control(kState, 'B', 1), 1); }, 10,
         "0;0;0;0;0;0;0;0;0;"},
        {"Bio channel 3", 9,
         [](Controls &c) {
             c.set(control(kState, 'I', 3), 1);
             c.set(control(kDigits, 'I', 3), 10);
             c.set(control(kMode, 'I', 3), 0);
             c.set(control(kRate, 'I', 3), 0);
             c.set(control(kDirection, 'I', 3), 2);
         },
         28, "3;10;0;0;0;0;0;38400;2;"},
        {"Lumo channel 1 barcode, irrelevant", 12,
         [](Controls &c) {
             c.set(control(kReader, 'L', 1), 1);
             c.set(control(kDigits, 'L', 1), 3);
             c.set(control(kBarcode, 'L', 1), 1);
             c.set(control(kCheckCalc, 'L', 1), 1);
             c.set(control(kDirection, 'L', 1), 4);
         },
         10, "1;3;1;1;0;0;0;0;4;"},
        {"Lumo channel 2 proximity on Magstripe", 13,
         [](Controls &c) {
             c.set(control(kReader, 'L', 2), 2);
             c.set(control(kInterface, 'L', 2), 0);
             c.set(control(kDigits, 'L', 2), 12);
             c.set(control(kIdentification, 'L', 2), 1);
             c.set(control(kDirection, 'L', 2), 2);
         },
         19, "2;12;0;0;0;0;1;0;2;"},
        {"Lumo channel 2 proximity on Wiegand 26", 13,
         [](Controls &c) {
             c.set(control(kReader, 'L', 2), 2);
             c.set(control(kInterface, 'L', 2), 1);
         },
         19, "7;0;0;0;0;0;0;0;0;"},
        {"Lumo channel 3 Prox Wiegand keeps nine fields", 13,
         [](Controls &c) {
             c.set(control(kReader, 'L', 3), kLumoProxWiegand);
             c.set(control(kDigits, 'L', 3), 14);
             c.set(control(kDirection, 'L', 3), 3);
         },
         28, "7;14;1;0;0;0;0;115200;4;"},
        {"Lumo channel 3 Halvard always reads four digits", 12,
         [](Controls &c) {
             c.set(control(kReader, 'L', 3), kLumoHalvard);
             c.set(control(kDigits, 'L', 3, "Bio"), 9);
             c.set(control(kRate, 'L', 3), 1);
         },
         28, "3;4;1;0;0;0;0;57600;0;"},
        {"Lumo channel 3 Kelvane", 12,
         [](Controls &c) {
             c.set(control(kReader, 'L', 3), 1);
             c.set(control(kDigits, 'L', 3, "Bio"), 6);
             c.set(control(kDirection, 'L', 3), 1);
         },
         28, "5;6;1;0;0;0;0;115200;1;"},
    };
    for (const auto &c : cases) {
        Controls ctl = q1::defaults();
        ctl.set(kModel, c.model);
        c.set(ctl);
        std::string line = built1(ctl);
        std::string nine;
        for (std::size_t n = c.first; n < c.first + 9; ++n)
            nine += field(line, n) + ";";
        EXPECT_EQ(nine, c.fields) << c.what;
        if (c.first == 28)
            EXPECT_EQ(field(line, 37), "0") << c.what << ": field 37 is the operation-hours flag";
        Controls back = q1::defaults();
        ASSERT_EQ(q1::applyLine(line, back, 2026), "") << c.what;
        EXPECT_EQ(built1(back), line) << c.what;
    }
}

TEST(QILine, ReadingClampsAndDefaults)
{
    std::string base = built1(q1::defaults());
    auto with = [&](std::size_t n, const std::string &value) {
        auto f = suite::splitFields(base);
        std::string out;
        for (std::size_t i = 0; i < f.size(); ++i)
            out += (i + 1 == n ? value : std::string(f[i])) + ";";
        return out;
    };
    struct Case {
        std::size_t field;
        const char *value;
        std::string_view control;
        long expected;
    } cases[] = {
        {1, "0", q1::kCollector, 1},
        {1, "100", q1::kCollector, 1},
        {1, "99", q1::kCollector, 99},
        {2, "0", q1::kPc, 99},
        {2, "100", q1::kPc, 99},
        {3, "14", q1::kModel, 13},
        {3, "12", q1::kModel, 11},
        {54, "262144", q1::kMemory, 1},
        {54, "524288", q1::kMemory, 2},
        {54, "525311", q1::kMemory, 2},
        {54, "525312", q1::kMemory, 0},
        {54, "131072", q1::kMemory, 0},
        {54, "7", q1::kMemory, 0},
        {44, "1", q1::kDownloadDays, 0},
        {44, "10", q1::kDownloadDays, 9},
        {5, "1", q1::kCollectorPort, 1024},
        {59, "300", q1::kGeneralMessage, 255},
        {64, "0", q1::kRelayTime, 1},
        {64, "61", q1::kRelayTime, 60},
    };
    for (const auto &c : cases) {
        Controls ctl = q1::defaults();
        std::string line = with(c.field, c.value);
        ASSERT_EQ(q1::applyLine(line, ctl, 2026), "") << c.field << "=" << c.value;
        EXPECT_EQ(ctl.number(c.control), c.expected) << c.field << "=" << c.value;
    }
    // Field 3 outside the fourteen models opens the first one (serial).
    std::string serial = "1;99;1;2;57600;0;0;0;0;" + base.substr(base.find(";0;0;0;0;0;0;0;0;0;") + 1);
    for (const char *code : {"0", "15", "-3", "1"}) {
        Controls ctl = q1::defaults();
        std::string line = serial;
        line.replace(5, 1, code);
        ASSERT_EQ(q1::applyLine(line, ctl, 2026), "") << line;
        EXPECT_EQ(ctl.number(q1::kModel), 0) << code;
        EXPECT_EQ(ctl.number(q1::kBaud), 1) << code;
    }

    // A serial line with a rate of 9600 reads back as 115200.
    Controls ctl = q1::defaults();
    ctl.set(q1::kBaud, 0);
    ASSERT_EQ(q1::applyLine("1;99;1;2;9600;0;0;0;0;" + base.substr(base.find(";0;0;0;0;0;0;0;0;0;") + 1), ctl, 2026),
              "");
    EXPECT_EQ(ctl.number(q1::kBaud), 2);
    EXPECT_EQ(ctl.number(q1::kSerialPort), 1);
    EXPECT_EQ(field(built1(ctl), 5), "115200");

    // An empty master card is read, and written, as 4071826350284716.
    ctl = q1::defaults();
    ASSERT_EQ(q1::applyLine(with(52, ""), ctl, 2026), "");
    EXPECT_EQ(ctl.text(q1::kMasterCard), "4071826350284716");
    ctl.setText(q1::kMasterCard, "");
    EXPECT_EQ(field(built1(ctl), 52), "4071826350284716");
    ctl.setText(q1::kMasterCard, "123");
    EXPECT_EQ(field(built1(ctl), 52), "123");

    // Times and dates are written with two digits each.
    ASSERT_EQ(q1::applyLine(with(41, "5/3"), ctl, 2026), "");
    EXPECT_EQ(ctl.text(q1::kSummerStart), "05/03");
}

TEST(QILine, FieldsThatDoNotConvertAreNamedAndChangeNothing)
{
    std::string base = built1(q1::defaults());
    auto with = [&](std::size_t n, const std::string &value) {
        auto f = suite::splitFields(base);
        std::string out;
        for (std::size_t i = 0; i < f.size(); ++i)
            out += (i + 1 == n ? value : std::string(f[i])) + ";";
        return out;
    };
    struct Case {
        std::size_t field;
        const char *value;
    } cases[] = {{1, "a"}, {5, ""}, {38, "25:00"}, {41, "31/02"}, {42, "x"}, {45, "1200"}, {55, "cem"},
                 {61, "?"}, {65, ""}};
    for (const auto &c : cases) {
        Controls ctl = q1::defaults();
        ctl.set(q1::kCollector, 42);
        std::string error = q1::applyLine(with(c.field, c.value), ctl, 2026);
        EXPECT_NE(error.find("campo " + std::to_string(c.field) + " "), std::string::npos)
            << c.field << ": " << error;
        EXPECT_EQ(ctl.number(q1::kCollector), 42) << c.field;
    }
    // A ten-field line of the other editor is not a whole table.
    Controls ctl = q1::defaults();
    EXPECT_NE(q1::applyLine(kDefaultQ2, ctl, 2026), "");
}
