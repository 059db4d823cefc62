// Splitting a command line by the Windows rules, and quoting that survives it.
#include "quorix2/winargs.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorix2;
using Args = std::vector<std::string>;

TEST(WindowsArguments, QuotesAndBackslashes)
{
    struct Case {
        const char *text;
        Args args;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"/eth 192.168.000.050 2051", {"/eth", "192.168.000.050", "2051"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\" x", {"", "x"}},
        {R"(a\\b c)", {R"(a\\b)", "c"}},            // backslashes alone are literal
        {R"("C:\dir\" x)", {R"(C:\dir" x)"}},       // \" is a quote in the text
        {R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},   // \\" is one backslash, then the quote ends
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("say ""hi""" x)", {R"(say "hi")", "x"}},
        {"\"open quote to the end", {"open quote to the end"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitArguments(c.text), c.args) << c.text;
}

TEST(WindowsArguments, QuotedTextComesBackWhole)
{
    for (std::string text : {"", "/prog/Coletas/0102031205061m.txt", "with space", "a\"b", "end\\",
                             "x\\\"y", "tab\there", "\\\\server\\share\\", "ção"}) {
        auto back = splitArguments("p " + quoteArgument(text) + " q");
        ASSERT_EQ(back.size(), 3u) << text;
        EXPECT_EQ(back[1], text);
    }
    EXPECT_EQ(quoteArgument("/prog/verfir.txt"), "\"/prog/verfir.txt\"");
}

TEST(WindowsCommandLine, ProgramNameSearchedSpaceBySpace)
{
    std::set<std::string> programs = {"Kelvane Corvex.exe", "vantacomm.exe", "a b c"};
    auto exists = [&](const std::string &p) { return programs.count(p) > 0; };

    auto c = splitCommandLine("Kelvane Corvex.exe \"/p/Kelvane Corvex.exe\"", exists);
    EXPECT_EQ(c.program, "Kelvane Corvex.exe");
    EXPECT_EQ(c.arguments, Args{"/p/Kelvane Corvex.exe"});

    c = splitCommandLine("  vantacomm.exe /com 1 9600 /rvf 1 5 \"/p/verfir.txt\" /i", exists);
    EXPECT_EQ(c.program, "vantacomm.exe");
    EXPECT_EQ(c.arguments, (Args{"/com", "1", "9600", "/rvf", "1", "5", "/p/verfir.txt", "/i"}));

    c = splitCommandLine("a b c d", exists);
    EXPECT_EQ(c.program, "a b c");
    EXPECT_EQ(c.arguments, Args{"d"});

    // Nothing exists: the first word is the program (and will not be found).
    c = splitCommandLine("Suprema UniFinger.exe \"/p/x\"", exists);
    EXPECT_EQ(c.program, "Suprema");
    EXPECT_EQ(c.arguments, (Args{"UniFinger.exe", "/p/x"}));

    // A quoted program name ends at its quote; backslashes there are literal.
    c = splitCommandLine("\"C:\\Program Files\\x.exe\"a b", exists);
    EXPECT_EQ(c.program, "C:\\Program Files\\x.exe");
    EXPECT_EQ(c.arguments, (Args{"a", "b"}));

    EXPECT_EQ(splitCommandLine("", exists).program, "");
    EXPECT_EQ(splitCommandLine("\"unclosed", exists).program, "unclosed");
}
