// Settings files of the collectors and the rules that create and load them.
#include "quorix2/settings.h"

#include "suite/files.h"

#include <gtest/gtest.h>

using namespace quorix2;

namespace {

const std::string kFolder = "/prog";

std::string withPaths(const std::string &model, int layout, const std::string &cards)
{
    return "[configuracoes]\r\nmodelo da IHM=" + model + "\r\narquivo da tabela de parametros=/t/p.txt\r\n"
           "arquivo da tabela de cartoes=" + cards + "\r\nlayout dos arquivos=" + std::to_string(layout) + "\r\n";
}

} // namespace

TEST(SettingsFile, MissingKeysAreEmptyAndOddLayoutsReadAsZero)
{
    auto s = parseSettings("");
    EXPECT_EQ(s.model, "");
    EXPECT_EQ(s.parameterFile, "");
    EXPECT_EQ(s.layout, Layout::QuorixTandel);
    for (const char *layout : {"3", "-1", "x", ""}) {
        auto t = parseSettings(std::string("[CONFIGURACOES]\nLAYOUT DOS ARQUIVOS=") + layout + "\n");
        EXPECT_EQ(t.layout, Layout::QuorixTandel) << layout;
    }
    EXPECT_EQ(parseSettings("[configuracoes]\nlayout dos arquivos=2\n").layout, Layout::TamirLumo);
}

TEST(SettingsFile, WritesTheTenKeysAndKeepsTheRestOfTheFile)
{
    CollectorSettings s;
    s.model = "Vanta Q II";
    s.parameterFile = "/t/VQIItabpar3.txt";
    s.collectionFolder = "/dados/Coleções";
    s.layout = Layout::QuorixTandelII;
    std::string before = "; company of the fixed-width layout\r\n[configuracoes]\r\nEmpresa=7\r\n";
    std::string bytes = serializeSettings(s, before);
    EXPECT_NE(bytes.find("Empresa=7\r\n"), std::string::npos);
    EXPECT_EQ(bytes.rfind("; company of the fixed-width layout\r\n", 0), 0u);
    EXPECT_NE(bytes.find("layout dos arquivos=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("arquivo da tabela de jornadas=\r\n"), std::string::npos);
    // Windows-1252 on disk, UTF-8 in memory.
    EXPECT_NE(bytes.find("/dados/Cole\xE7\xF5" "es\r\n"), std::string::npos);
    int keys = 0;
    for (std::size_t p = 0; (p = bytes.find("=", p)) != std::string::npos; ++p)
        ++keys;
    EXPECT_EQ(keys, 11);
    EXPECT_EQ(parseSettings(bytes), s);
}

TEST(Registry, FirstStartCreatesConfig1WithTheInitialState)
{
    suite::MemoryFiles files;
    Registry r(files, kFolder);
    EXPECT_EQ(r.startUp(), 1);
    ASSERT_TRUE(files.files.count("/prog/Config1.ini"));
    auto s = parseSettings(files.files["/prog/Config1.ini"]);
    EXPECT_EQ(s, CollectorSettings{});
    EXPECT_EQ(s.model, "Vanta Q I");
    EXPECT_NE(files.files["/prog/Config1.ini"].find("modelo da IHM=Vanta Q I\r\n"), std::string::npos);
}

TEST(Registry, OnlyCollector7LoadedAtStartThenCopiedToCollector1)
{
    suite::MemoryFiles files;
    files.files["/prog/Config7.ini"] = withPaths("Vanta Q II", 2, "/t/c7.txt");
    Registry r(files, kFolder);
    EXPECT_EQ(r.startUp(), 7);
    EXPECT_EQ(r.current().cardFile, "/t/c7.txt");
    EXPECT_EQ(files.files.count("/prog/Config1.ini"), 0u);
    ASSERT_TRUE(r.prepare(1));
    auto one = parseSettings(files.files["/prog/Config1.ini"]);
    EXPECT_EQ(one.cardFile, "/t/c7.txt");
    EXPECT_EQ(one.model, "Vanta Q II");
    EXPECT_EQ(one.layout, Layout::TamirLumo);
}

TEST(Registry, NewCollectorKeepsModelAndLayoutWithEmptyPaths)
{
    suite::MemoryFiles files;
    files.files["/prog/Config1.ini"] = withPaths("Vanta Q II", 1, "/t/c1.txt");
    files.files["/prog/Config2.ini"] = withPaths("Vanta Q I", 0, "/t/c2.txt");
    Registry r(files, kFolder);
    r.startUp();
    r.collectorChanged(12);
    auto twelve = parseSettings(files.files["/prog/Config12.ini"]);
    EXPECT_EQ(twelve.model, "Vanta Q II");
    EXPECT_EQ(twelve.layout, Layout::QuorixTandelII);
    EXPECT_EQ(twelve.parameterFile, "");
    EXPECT_EQ(twelve.cardFile, "");
    EXPECT_EQ(r.current(), twelve);
    // An existing file is not loaded on the change, only before an operation.
    r.collectorChanged(2);
    EXPECT_EQ(r.current().cardFile, "");
    ASSERT_TRUE(r.prepare(2));
    EXPECT_EQ(r.current().cardFile, "/t/c2.txt");
}

TEST(Registry, AFailedWriteIsReported)
{
    suite::MemoryFiles files;
    files.failWrites["/prog/Config4.ini"] = true;
    Registry r(files, kFolder);
    std::string error;
    EXPECT_FALSE(r.prepare(4, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(r.collectorChanged(4, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Identity, OnlyWithTheFileAndEachNameEndsWithAStop)
{
    suite::MemoryFiles files;
    EXPECT_FALSE(readIdentity(files, kFolder));
    files.files["/prog/quorix.ini"] = "[Identificacao]\r\nMarca=Ponto\r\n";
    auto id = readIdentity(files, kFolder);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->brand, "Ponto.");
    EXPECT_EQ(id->legalName, Identity{}.legalName + ".");
}

TEST(Browse, WhereEachDialogStarts)
{
    suite::MemoryFiles files;
    Registry r(files, kFolder);
    CollectorSettings qi, qii;
    qii.model = "Vanta Q II";
    struct Case {
        SettingsField field;
        const CollectorSettings *settings;
        std::string value, folder, name, filter;
    } cases[] = {
        {SettingsField::ParameterFile, &qi, "", "/prog/Tabelas", "tabpar4", "Arquivo texto (*.txt)|*.txt"},
        {SettingsField::ParameterFile, &qii, "", "/prog/Tabelas", "VQIItabpar4", "Arquivo texto (*.txt)|*.txt"},
        {SettingsField::ParameterFile, &qi, "/x/mine.txt", "/x", "mine.txt", "Arquivo texto (*.txt)|*.txt"},
        {SettingsField::ParameterFile, &qii, "/x/mine.txt", "/prog/Tabelas", "VQIItabpar4", "Arquivo texto (*.txt)|*.txt"},
        {SettingsField::FunctionsFile, &qi, "", "/prog/Tabelas", "tabfun4", "Arquivo texto (*.ini)|*.ini"},
        {SettingsField::CardFile, &qi, "", "/prog/Tabelas", "tabcar4", "Arquivo texto (*.txt)|*.txt|Arquivo SI (*.gen)|*.gen"},
        {SettingsField::BellFile, &qi, "/y/b.gen", "/y", "b.gen", "Arquivo texto (*.txt)|*.txt|Arquivo SI (*.gen)|*.gen"},
        {SettingsField::MessageFile, &qi, "", "/prog/Tabelas", "tabmen4", "Arquivo texto (*.txt)|*.txt"},
        {SettingsField::FirmwareFile, &qi, "", "/prog", "", "Arquivo texto (*.hex)|*.hex"},
        {SettingsField::CollectionFolder, &qi, "", "/prog/Coletas", "", ""},
        {SettingsField::CollectionFolder, &qi, "/d/col", "/d/col", "", ""},
    };
    for (const auto &c : cases) {
        CollectorSettings s = *c.settings;
        fieldOf(s, c.field) = c.value;
        auto d = browseStart(c.field, s, 4, r);
        EXPECT_EQ(d.folder, c.folder) << static_cast<int>(c.field) << " " << c.value;
        EXPECT_EQ(d.name, c.name) << static_cast<int>(c.field) << " " << c.value;
        EXPECT_EQ(d.filter, c.filter) << static_cast<int>(c.field);
    }
    EXPECT_EQ(browseStart(SettingsField::CollectionFolder, qi, 4, r).title,
              "Local de armazenamento dos arquivos de coleta:");
}
