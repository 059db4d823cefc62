#include "vantabiocapture/arguments.h"
#include "vantabiocapture/registration.h"

#include <gtest/gtest.h>

using vbc::Target;

TEST(Arguments, FolderGetsItsSeparatorAndDefaultsToTheProgramFolder)
{
    struct Case {
        std::vector<std::string> args;
        std::string folder;
        std::optional<std::string> id;
    } cases[] = {
        {{}, "/opt/vanta/", std::nullopt},
        {{"/data/Digitais"}, "/data/Digitais/", std::nullopt},
        {{"/data/Digitais/"}, "/data/Digitais/", std::nullopt},
        {{"Digitais", "12345"}, "Digitais/", "12345"},
        {{"/d", ""}, "/d/", ""},
        {{"", "7"}, "/opt/vanta/", "7"},  // an empty folder is the program's, not the root
    };
    for (const auto &c : cases) {
        vbc::Arguments a = vbc::parseArguments(c.args, "/opt/vanta");
        EXPECT_EQ(a.folder, c.folder);
        EXPECT_EQ(a.id, c.id);
    }
}

TEST(Arguments, IdArgumentAcceptedOnlyAsAWholeNumberThatFitsTheField)
{
    const std::optional<std::string> no;
    struct Case {
        const char *argument;
        std::optional<std::string> vexa10, vexa01, suprema;
    } cases[] = {
        {"12345", "12345", "12345", "12345"},
        {"0", "0", "0", "0"},
        {"9999999999", no, "9999999999", "9999999999"},  // ten digits: the Vexa10 field holds nine
        {"999999999", "999999999", "999999999", "999999999"},
        {"10000000000", no, no, no},
        {"99999999999999999999999", no, no, no},
        {"-1", no, no, no},
        {"12a", no, no, no},
        {"", no, no, no},
        {" ", no, no, no},
        {"1 2", no, no, no},
        {" 42 ", "42", "42", "42"},
        {"+7", "7", "7", "7"},
        {"0000012345", "12345", "12345", "12345"},
        {"$1F", no, no, no},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(vbc::acceptedId(c.argument, Target::Vexa10), c.vexa10);
        EXPECT_EQ(vbc::acceptedId(c.argument, Target::Vexa01), c.vexa01);
        EXPECT_EQ(vbc::acceptedId(c.argument, Target::Suprema), c.suprema);
    }
}

TEST(Arguments, FieldIdIsTheTrimmedDigits)
{
    EXPECT_EQ(vbc::fieldId("  123  "), "123");
    EXPECT_EQ(vbc::fieldId("   "), "");
    EXPECT_EQ(vbc::fieldId(""), "");
}

namespace {

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string templ(std::size_t size, int seed)
{
    std::string s;
    for (std::size_t i = 0; i < size; ++i)
        s.push_back(static_cast<char>(seed + i * 3));
    return s;
}

vbc::Bytes asBytes(const std::string &s)
{
    return vbc::Bytes(s.begin(), s.end());
}

} // namespace

TEST(Registration, Vexa01LayoutByteForByte)
{
    const std::string first = templ(404, 1), second = templ(404, 100);
    auto file = vbc::buildRegistration(Target::Vexa01, "12345", asBytes(first), asBytes(second),
                                       {2026, 12, 13, 9, 5, 7});
    ASSERT_TRUE(file);
    std::string expected = bytes({0x00, '1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 0})  // 11-byte ID field
                           + std::string(16, '\0') + first + second
                           + bytes({0x14, 26, 12, 13, 9, 5, 7, 0x00});
    EXPECT_EQ(file->size(), 1u + 11 + 16 + 808 + 8);
    EXPECT_EQ(*file, expected);
}

TEST(Registration, Vexa10LayoutByteForByte)
{
    const std::string first = templ(400, 9), second = templ(400, 77);
    auto file = vbc::buildRegistration(Target::Vexa10, "12345", asBytes(first), asBytes(second),
                                       {2026, 12, 13, 9, 5, 7});
    ASSERT_TRUE(file);
    std::string expected = bytes({0x00, '1', '2', '3', '4', '5', 0, 0, 0, 0, 0})  // 10-byte ID field, no trailer
                           + std::string(16, '\0') + first + second;
    EXPECT_EQ(*file, expected);
}

TEST(Registration, TrailerDateFieldsAreBinaryBytes)
{
    auto file = vbc::buildRegistration(Target::Vexa01, "9999999999", {1}, {2}, {2031, 1, 2, 23, 59, 58});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->substr(1, 11), std::string("9999999999") + '\0');
    EXPECT_EQ(file->substr(file->size() - 8), bytes({0x14, 31, 1, 2, 23, 59, 58, 0}));
}

TEST(Registration, BothTemplatesTakeTheSizeOfTheSecond)
{
    // A shorter first template is padded with zeros, never read past its end;
    // a longer one is cut.
    auto padded = vbc::buildRegistration(Target::Vexa10, "1", {1, 2}, {7, 8, 9, 10}, {});
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->substr(27), bytes({1, 2, 0, 0, 7, 8, 9, 10}));
    auto cut = vbc::buildRegistration(Target::Vexa10, "1", {1, 2, 3, 4, 5, 6}, {7, 8}, {});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->substr(27), bytes({1, 2, 7, 8}));
}

TEST(Registration, RefusesWhatDoesNotFitItsFields)
{
    EXPECT_FALSE(vbc::buildRegistration(Target::Vexa10, "12345678901", {1}, {1}, {}));
    EXPECT_TRUE(vbc::buildRegistration(Target::Vexa10, "1234567890", {1}, {1}, {}));
    EXPECT_FALSE(vbc::buildRegistration(Target::Vexa01, "123456789012", {1}, {1}, {}));
    EXPECT_FALSE(vbc::buildRegistration(Target::Vexa01, "", {1}, {1}, {}));
    EXPECT_FALSE(vbc::buildRegistration(Target::Vexa01, "12a", {1}, {1}, {}));
    EXPECT_FALSE(vbc::buildRegistration(Target::Suprema, "1", {1}, {1}, {}));
    EXPECT_EQ(vbc::registrationPath("/d/", "12345"), "/d/12345.rec");
}
