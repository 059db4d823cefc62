#include "suite/comport.h"
#include "suite/fileerror.h"
#include "suite/fileio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace suite;
namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("fileio_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileIo, FailedWriteLeavesEarlierFileAndNoTemporary)
{
    std::string path = (dir / "tabcar5.txt").string();
    ASSERT_TRUE(writeFileAtomic(path, "old\r\n"));
    // A folder where the file should be: the rename fails, nothing is lost.
    std::string blocked = (dir / "blocked").string();
    fs::create_directories(fs::path(blocked) / "inner");
    std::string error;
    EXPECT_FALSE(writeFileAtomic(blocked, "new", &error));
    EXPECT_NE(error.find("blocked"), std::string::npos);
    EXPECT_EQ(readFile(path), "old\r\n");
    EXPECT_FALSE(writeFileAtomic((dir / "no" / "such" / "f.txt").string(), "x", &error));

    int entries = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 2);  // tabcar5.txt and blocked/, no temporaries
}

TEST_F(FileIo, PathParts)
{
    EXPECT_TRUE(hasFolderPart("C:\\Vanta\\verfir.txt"));
    EXPECT_TRUE(hasFolderPart("/tmp/verfir.txt"));
    EXPECT_TRUE(hasFolderPart("c:verfir.txt"));
    EXPECT_FALSE(hasFolderPart("verfir.txt"));
    EXPECT_EQ(joinPath("/opt/vanta", "info.txt"), "/opt/vanta/info.txt");
    EXPECT_EQ(joinPath("/opt/vanta/", "info.txt"), "/opt/vanta/info.txt");
    EXPECT_EQ(folderOf("/opt/vanta/info.txt"), "/opt/vanta");
}

TEST_F(FileIo, ComPortFollowsDosdevicesLink)
{
    EXPECT_EQ(serialDevicePath(dir.string(), 1), "/dev/ttyS0");
    fs::create_directories(dir / "dosdevices");
    fs::create_symlink("/dev/pts/99", dir / "dosdevices" / "com3");
    EXPECT_EQ(serialDevicePath(dir.string(), 3), (dir / "dosdevices" / "com3").string());
    EXPECT_EQ(serialDevicePath(dir.string(), 4), "/dev/ttyS3");
}

TEST_F(FileIo, ProbeNamesTheFolderAndLeavesNothingBehind)
{
    std::string good = (dir / "Coletas" / "1312260009011m.txt").string();
    fs::create_directories(dir / "Coletas");
    FileError e;
    EXPECT_TRUE(probeWritable(good, e));
    EXPECT_TRUE(fs::is_empty(dir / "Coletas"));

    // A folder that is gone, and a file standing where the folder should be.
    for (const fs::path &where : {dir / "gone", dir / "plain"}) {
        if (where.filename() == "plain")
            ASSERT_TRUE(writeFileAtomic(where.string(), "x"));
        EXPECT_FALSE(probeWritable((where / "f.txt").string(), e)) << where;
        EXPECT_EQ(e.action, FileAction::CreateIn);
        EXPECT_EQ(e.path, where.string());
        std::string text;
        EXPECT_FALSE(probeWritable((where / "f.txt").string(), &text));
        EXPECT_NE(text.find(where.string()), std::string::npos);
    }
}

TEST(FileErrorText, PortugueseWithTheFileName)
{
    struct Case {
        FileError error;
        const char *text;
    } cases[] = {
        {{FileAction::Create, "C:/Coletas/a.txt", EACCES},
         "Não foi possível criar o arquivo \"C:/Coletas/a.txt\": Permissão negada."},
        {{FileAction::Open, "tabcar5.txt", ENOENT},
         "Não foi possível abrir o arquivo \"tabcar5.txt\": Arquivo ou pasta não encontrado."},
        {{FileAction::Write, "x", ENOSPC}, "Não foi possível gravar o arquivo \"x\": Não há espaço livre no disco."},
        {{FileAction::CreateIn, "/srv/Coletas", EROFS},
         "Não é possível gravar arquivos na pasta \"/srv/Coletas\": Disco somente para leitura."},
        {{FileAction::Replace, "y", 9999}, "Não foi possível substituir o arquivo \"y\": Erro do sistema 9999."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileErrorText(c.error), c.text);
    // The English wording stays as the module tools have always shown it.
    EXPECT_EQ(fileErrorTextEnglish({FileAction::Create, "a", ENOENT}), "Cannot create \"a\": No such file or directory");
}
