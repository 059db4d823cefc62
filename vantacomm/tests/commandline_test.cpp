#include "vantacomm/catalogue.h"
#include "vantacomm/commandline.h"
#include "vantaline/codec.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantacomm;

TEST(CommandLine, SwitchesAreWholeArgumentsWithoutRegardToCase)
{
    CommandLine cmd({"/com", "1", "9600", "/RDD", "1", "5", "coleta.txt", "/SI", "/C"});
    ASSERT_NE(cmd.operation(), nullptr);
    EXPECT_EQ(cmd.operationCode(), 111);
    EXPECT_TRUE(cmd.hasSwitch("/si"));
    EXPECT_FALSE(cmd.hasSwitch("/s"));
    EXPECT_TRUE(cmd.hasSwitch("/c"));
    EXPECT_EQ(cmd.mode(), RunMode::Interactive);
    EXPECT_FALSE(cmd.monitorOn());
    EXPECT_FALSE(cmd.isTcp());

    EXPECT_EQ(CommandLine({"/eth", "1", "2", "/rvf", "1", "5", "v.txt", "/i", "/s"}).mode(), RunMode::Automatic);
    EXPECT_TRUE(CommandLine({"/eth", "1", "2", "/rvf", "1", "5", "v.txt", "/i", "/s"}).monitorOn());
    EXPECT_EQ(CommandLine({"/ETH", "1", "2", "/rvf", "1", "5", "v.txt", "/i", "/NS"}).mode(), RunMode::Silent);
    EXPECT_FALSE(CommandLine({"/eth", "1", "2", "/rvf", "1", "5", "v.txt", "/s", "/ns"}).monitorOn());
    EXPECT_TRUE(CommandLine({"/ETH", "1", "2", "/rvf"}).isTcp());
    EXPECT_EQ(CommandLine({"/com", "1", "2", "/xyz"}).operation(), nullptr);
    EXPECT_EQ(CommandLine({}).arg(7), "");
}

TEST(CommandLine, KeyIsTheArgumentAfterKey)
{
    // 'A' ^ 'B' ^ 'C' ^ 'D' = 0x04; characters after the fourth do not count.
    EXPECT_EQ(CommandLine({"/com", "1", "9600", "/rvf", "1", "12", "v.txt", "/KEY", "ABCDxyz"}).keyByte(), 0x04);
    EXPECT_EQ(CommandLine({"/com", "1", "9600", "/rvf", "1", "12", "v.txt"}).keyByte(), std::nullopt);
    EXPECT_EQ(CommandLine({"/com", "1", "9600", "/rvf", "1", "12", "v.txt", "/key"}).keyByte(), std::nullopt);
    EXPECT_EQ(vantaline::keyByte("AB"), 'A' ^ 'B');
}

TEST(CommandLine, BaudAndAddress)
{
    struct { const char *arg; int baud; } bauds[] = {
        {"9600", 9600}, {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200},
        {"4800", 115200}, {"abc", 115200}, {"", 115200}};
    for (auto &b : bauds)
        EXPECT_EQ(baudFromArgument(b.arg), b.baud) << b.arg;

    struct { const char *arg; std::optional<std::string> out; } addresses[] = {
        {"192.168.000.010", "192.168.0.10"}, {"010.000.000.005", "10.0.0.5"},
        {"127.000.000.001", "127.0.0.1"}, {" 10 . 1 .2. 3", "10.1.2.3"},
        {"1.2.3", std::nullopt}, {"1.2.3.4.5", std::nullopt}, {"256.0.0.1", std::nullopt},
        {"a.b.c.d", std::nullopt}, {"", std::nullopt}};
    for (auto &a : addresses)
        EXPECT_EQ(normaliseAddress(a.arg), a.out) << a.arg;
}

TEST(Catalogue, ListsAndKeys)
{
    EXPECT_EQ(catalogue::readList().size(), 131u);
    EXPECT_EQ(catalogue::writeList().size(), 131u);
    EXPECT_EQ(catalogue::readList()[10], 23);
    EXPECT_EQ(catalogue::writeList()[10], 622);
    EXPECT_EQ(catalogue::find(23)->key, catalogue::find(622)->key);
    EXPECT_EQ(catalogue::find(117)->key, "133- Mensagem 9 Linha2");
    EXPECT_EQ(catalogue::find(117)->section, "funções");
    EXPECT_EQ(catalogue::find(119)->key, "27- Entrada tempo acionamento rele 2");
    EXPECT_EQ(catalogue::find(141)->key, "56- Irrelevante tempo acionamento rele 4");
    EXPECT_EQ(catalogue::find(153)->key, "73- Irrelevante tempo acionamento rele 4");
    EXPECT_EQ(catalogue::find(154)->key, "77- Entrada tempo acionamento rele 1");
    EXPECT_EQ(catalogue::find(52)->key, "44- Sentido do registro");
    EXPECT_EQ(catalogue::find(6)->section, "Memória");
    EXPECT_EQ(catalogue::find(999), nullptr);
    // Every number of the read list has a key, and no two numbers share one
    // except 23 and 622.
    std::set<std::pair<std::string, std::string>> keys;
    for (int n : catalogue::readList()) {
        const Parameter *p = catalogue::find(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_TRUE(keys.insert({p->section, p->key}).second) << n;
    }
}
