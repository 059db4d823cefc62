#include "suite/cp1252.h"
#include "suite/fileio.h"
#include "suite/ini.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace suite;

namespace {

// A parameter file as the Windows tools write it: Windows-1252 names, CRLF.
const std::string kWindowsFile = cp1252::fromUtf8(
    "[Identificação]\r\n"
    "1- Número do Coletor=5\r\n"
    "2- Número do Computador=1\r\n"
    "\r\n"
    "[funções]\r\n"
    "114- Mensagem 0 Linha1=ENTRADA         \r\n"
    "; a comment stays\r\n"
    "115- Mensagem 0 Linha2=\"  quoted  \"\r\n");

std::string w(const char *utf8) { return cp1252::fromUtf8(utf8); }

} // namespace

TEST(Ini, ReadsWindowsFileWithoutRegardToCase)
{
    auto doc = IniDocument::parse(kWindowsFile);
    EXPECT_EQ(doc.value(w("IDENTIFICAÇÃO"), w("1- NÚMERO DO COLETOR")), "5");
    EXPECT_EQ(doc.value(w("funções"), w("114- Mensagem 0 Linha1")), "ENTRADA");
    EXPECT_EQ(doc.value(w("funções"), w("115- Mensagem 0 Linha2")), "  quoted  ");
    EXPECT_EQ(doc.value(w("funções"), "missing"), std::nullopt);
    EXPECT_EQ(doc.readString("nosection", "k", "dflt"), "dflt");
    EXPECT_EQ(doc.keys(w("Identificação")).size(), 2u);
}

TEST(Ini, UnchangedFileRoundTripsByteForByte)
{
    EXPECT_EQ(IniDocument::parse(kWindowsFile).serialize(), kWindowsFile);
    // LF files are read too, and written back with CRLF.
    EXPECT_EQ(IniDocument::parse("[a]\nk=v\n").serialize(), "[a]\r\nk=v\r\n");
}

TEST(Ini, WritesKeepOrderAndSpelling)
{
    auto doc = IniDocument::parse(kWindowsFile);
    doc.setValue(w("identificação"), w("1- número do coletor"), "7");      // existing: spelling kept
    doc.setValue(w("Identificação"), w("3- Modelo do Coletor"), "4");      // new: end of its section
    doc.setValue("Nova", "k", "v");                                         // new section at the end
    EXPECT_EQ(doc.serialize(), cp1252::fromUtf8(
        "[Identificação]\r\n"
        "1- Número do Coletor=7\r\n"
        "2- Número do Computador=1\r\n"
        "3- Modelo do Coletor=4\r\n"
        "\r\n"
        "[funções]\r\n"
        "114- Mensagem 0 Linha1=ENTRADA         \r\n"
        "; a comment stays\r\n"
        "115- Mensagem 0 Linha2=\"  quoted  \"\r\n"
        "\r\n"
        "[Nova]\r\n"
        "k=v\r\n"));
}

TEST(Ini, ANewKeyIsWrittenAsGivenAndFoundTrimmed)
{
    IniDocument doc;
    doc.setValue("parametros", "3- Modelo do coletor ", "21");
    EXPECT_EQ(doc.serialize(), "[parametros]\r\n3- Modelo do coletor =21\r\n");
    EXPECT_EQ(doc.value("parametros", "3- modelo do coletor"), "21");
    doc.setValue("parametros", "3- Modelo do coletor", "20");
    EXPECT_EQ(doc.keys("parametros").size(), 1u);
}

TEST(Ini, FirstOfDuplicateSectionsAndKeysWins)
{
    auto doc = IniDocument::parse("[s]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\nj=4\r\n");
    EXPECT_EQ(doc.value("s", "k"), "1");
    EXPECT_EQ(doc.value("s", "j"), std::nullopt);
    doc.setValue("s", "K", "9");
    EXPECT_EQ(doc.serialize(), "[s]\r\nk=9\r\nk=2\r\n[S]\r\nk=3\r\nj=4\r\n");
}

TEST(Ini, FileIsWrittenThroughAndSeesOutsideChanges)
{
    auto dir = std::filesystem::temp_directory_path() / ("ini_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "Config5.ini").string();

    IniFile ini(path);
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readInteger("Config", "Baud", 9600), 9600);
    ASSERT_TRUE(ini.writeString("Config", "Baud", "19200"));
    EXPECT_EQ(readFile(path), "[Config]\r\nBaud=19200\r\n");

    ASSERT_TRUE(writeFileAtomic(path, "[config]\r\nbaud=38400\r\n"));
    EXPECT_EQ(ini.readInteger("CONFIG", "BAUD", 0), 38400);
    std::filesystem::remove_all(dir);
}
