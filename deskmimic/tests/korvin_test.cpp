#include "deskmimic/korvin.h"
#include "deskmimic/records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace deskmimic;

namespace {
struct EnvGuard {
    explicit EnvGuard(const char *value)
    {
        if (value)
            ::setenv("KORVIN_LIBRARY", value, 1);
        else
            ::unsetenv("KORVIN_LIBRARY");
    }
    ~EnvGuard() { ::unsetenv("KORVIN_LIBRARY"); }
};

int check(RecordChecker &lib, std::string record)
{
    std::vector<char> buffer(record.begin(), record.end());
    buffer.push_back('\0');
    return lib.check(buffer.data());
}
} // namespace

TEST(Korvin, SubstituteFoundInTheProgramFolderAcceptsSoundRecordsOnly)
{
    EnvGuard env(nullptr);
    std::string error;
    auto lib = KorvinLibrary::load(SUITE_BIN_DIR, &error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->path(), std::string(SUITE_BIN_DIR) + "/libkorvin.so");

    std::vector<std::uint8_t> t404(404, 0x3C), t9052(9052, 0xA1), t1172(1172, 0);
    std::string good = buildRecord('1', "0042", '1', t404.data(), t404.size());
    EXPECT_EQ(check(*lib, good), 1);
    EXPECT_EQ(check(*lib, buildRecord('0', "ABCD", 'F', t9052.data(), t9052.size())), 1);
    EXPECT_EQ(check(*lib, buildRecord('0', "ABCD", '2', t1172.data(), t1172.size())), 1);
    struct Bad {
        const char *why;
        std::size_t at;
        char c;
    } bad[] = {{"prefix", 0, 'X'}, {"master flag", 2, '2'}, {"ID", 4, '/'}, {"ID blank", 5, ' '}, {"template", 500, 'G'}};
    for (const auto &b : bad) {
        std::string r = good;
        r[b.at] = b.c;
        EXPECT_EQ(check(*lib, r), 0) << b.why;
    }
    EXPECT_EQ(check(*lib, good.substr(0, 825)), 0);
    EXPECT_EQ(check(*lib, good + "00"), 0);
    EXPECT_EQ(lib->check(nullptr), 0);
}

TEST(Korvin, NamedLibraryOrNoneWithAReason)
{
    {
        EnvGuard env("/nonexistent/libkorvin.so");
        std::string error;
        EXPECT_FALSE(KorvinLibrary::load(SUITE_BIN_DIR, &error));
        EXPECT_NE(error.find("nonexistent"), std::string::npos);
    }
    {
        // A library without the function is no KorvinDLL.
        EnvGuard env((std::string(SUITE_BIN_DIR) + "/libbiopelorin.so").c_str());
        std::string error;
        EXPECT_FALSE(KorvinLibrary::load(SUITE_BIN_DIR, &error));
        EXPECT_NE(error.find("KorvinCheckRecord"), std::string::npos);
    }
}
