#include "suite/comport.h"
#include "suite/fileio.h"

#include <gtest/gtest.h>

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
