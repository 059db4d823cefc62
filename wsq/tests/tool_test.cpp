// wsqtool: its commands, and its errors (one line, a non-zero status and no
// file written).
#include <gtest/gtest.h>

#include <suite/fileio.h>
#include <suite/pgm.h>

#include <wsq/wsq.h>

#include <filesystem>
#include <sstream>

#include "cli.h"
#include "process.h"
#include "test_images.h"

namespace fs = std::filesystem;

namespace {

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("wsqtool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        image = wsqtest::ridges(100, 80);
        ASSERT_TRUE(suite::writeFileAtomic(path("in.pgm"), suite::encodePgm(image)));
        ASSERT_TRUE(suite::writeFileAtomic(path("in.raw"), std::string(image.pixels.begin(), image.pixels.end())));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string &name) const { return (dir / name).string(); }

    int run(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return wsqtool::run(args, out, err);
    }

    fs::path dir;
    suite::GreyImage image;
    std::ostringstream out, err;
};

TEST_F(Tool, EncodeDecodeAndInfo)
{
    ASSERT_EQ(run({"encode", path("in.pgm"), path("a.wsq")}), 0) << err.str();
    EXPECT_NE(out.str().find("100x80"), std::string::npos);
    ASSERT_EQ(run({"encode", path("in.raw"), path("b.wsq"), "--size", "100x80", "--q", "2", "--ppi", "1000"}), 0)
        << err.str();
    ASSERT_EQ(run({"encode", path("in.pgm"), path("c.wsq"), "--ratio", "5"}), 0) << err.str();
    EXPECT_NE(out.str().find("ratio"), std::string::npos);

    ASSERT_EQ(run({"info", path("b.wsq")}), 0) << err.str();
    EXPECT_NE(out.str().find("width 100\nheight 80\nppi 1000\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  PIX_WIDTH 100\n"), std::string::npos) << out.str();

    ASSERT_EQ(run({"decode", path("a.wsq"), path("a.pgm")}), 0) << err.str();
    const auto pgm = suite::parsePgm(*suite::readFile(path("a.pgm")));
    ASSERT_TRUE(pgm);
    EXPECT_EQ(pgm->width, 100);
    EXPECT_EQ(pgm->height, 80);
    EXPECT_GT(wsqtest::psnr(image, *pgm), 25.0);

    ASSERT_EQ(run({"decode", path("b.wsq"), path("b.RAW")}), 0) << err.str();
    EXPECT_EQ(suite::readFile(path("b.RAW"))->size(), 8000u);
    EXPECT_TRUE(err.str().empty());
}

TEST_F(Tool, ErrorsAreOneLineWithNothingWritten)
{
    ASSERT_TRUE(suite::writeFileAtomic(path("keep.wsq"), "old contents"));
    ASSERT_TRUE(suite::writeFileAtomic(path("bad.wsq"), std::string("\xFF\xA0\xFF\xA2\x00", 5)));
    const struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{}, 2, "usage"},
        {{"squash", path("in.pgm")}, 2, "unknown command"},
        {{"encode", path("in.pgm")}, 2, "input image and an output"},
        {{"encode", path("in.raw"), path("out.wsq")}, 2, "--size"},
        {{"encode", path("in.raw"), path("out.wsq"), "--size", "99x80"}, 1, "8000 bytes, not 7920"},
        {{"encode", path("in.raw"), path("out.wsq"), "--size", "100by80"}, 2, "WIDTHxHEIGHT"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--size", "10x10"}, 1, "not the 10x10"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--q", "abc"}, 2, "positive number"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--bitrate", "-1"}, 2, "positive number"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--bitrate", "inf"}, 2, "positive number"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--q", "1", "--ratio", "5"}, 2, "only one of"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--ppi", "0"}, 2, "--ppi"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--q"}, 2, "needs a value"},
        {{"encode", path("in.pgm"), path("out.wsq"), "--fast"}, 2, "unknown option"},
        {{"encode", path("missing.pgm"), path("out.wsq")}, 1, "cannot read"},
        {{"encode", path("keep.wsq"), path("out.wsq")}, 1, "not a binary PGM"},
        {{"encode", path("in.pgm"), path("no/such/folder/out.wsq")}, 1, "cannot write"},
        {{"decode", path("in.pgm"), path("out.pgm")}, 1, "cannot be decoded"},
        {{"decode", path("bad.wsq"), path("keep.wsq")}, 1, "cannot be decoded"},
        {{"decode", path("a.wsq"), path("out.pgm"), "--q", "1"}, 2, "no encoding options"},
        {{"info", path("bad.wsq")}, 1, "not a readable WSQ file"},
        {{"info"}, 2, "one WSQ file"},
    };
    for (const auto &c : cases) {
        std::string cmdline;
        for (const auto &a : c.args)
            cmdline += a + " ";
        SCOPED_TRACE(cmdline);
        EXPECT_EQ(run(c.args), c.status);
        const std::string e = err.str();
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
        if (!c.args.empty())
            EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        EXPECT_FALSE(fs::exists(path("out.wsq")));
        EXPECT_FALSE(fs::exists(path("out.pgm")));
        EXPECT_EQ(*suite::readFile(path("keep.wsq")), "old contents");
    }
    // No temporary files left behind either.
    int files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 4);
}

TEST_F(Tool, TheProgramReportsThroughItsExitStatus)
{
    const std::string tool = std::string(SUITE_BIN_DIR) + "/wsqtool";
    auto ok = suitetest::spawn({tool, "encode", path("in.pgm"), path("x.wsq"), "--bitrate", "1.5"});
    EXPECT_EQ(suitetest::waitExit(ok, std::chrono::seconds(60)), 0);
    EXPECT_TRUE(wsq::decode(*suite::readFile(path("x.wsq"))));
    auto bad = suitetest::spawn({tool, "decode", path("in.pgm"), path("y.pgm")});
    const auto line = suitetest::readLineStartingWith(bad, "wsqtool: ", std::chrono::seconds(60));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("cannot be decoded"), std::string::npos);
    EXPECT_EQ(suitetest::waitExit(bad, std::chrono::seconds(60)), 1);
    EXPECT_FALSE(fs::exists(path("y.pgm")));
}

} // namespace
