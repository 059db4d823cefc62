#include "suite/cp1252.h"

#include <gtest/gtest.h>

using namespace suite;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    bool lossy = true;
    EXPECT_EQ(cp1252::fromUtf8(cp1252::toUtf8(all), &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(Cp1252, KnownCharacters)
{
    EXPECT_EQ(cp1252::fromUtf8("Identificação"), "Identifica\xE7\xE3o");
    EXPECT_EQ(cp1252::toUtf8("\x80"), "€");
    EXPECT_EQ(cp1252::toUtf8("fun\xE7\xF5" "es"), "funções");
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    bool lossy = false;
    EXPECT_EQ(cp1252::fromUtf8("a\xE2\x88\x9E" "b", &lossy), "a?b");  // infinity sign
    EXPECT_TRUE(lossy);
    EXPECT_EQ(cp1252::fromUtf8("\xC3", &lossy), "?");  // truncated sequence
    EXPECT_TRUE(lossy);
}

TEST(Cp1252, LetterCase)
{
    EXPECT_EQ(cp1252::toLower('\xC7'), '\xE7');  // Ç ç
    EXPECT_EQ(cp1252::toUpper('\xE3'), '\xC3');  // ã Ã
    EXPECT_EQ(cp1252::toLower('\xD7'), '\xD7');  // multiplication sign
    EXPECT_EQ(cp1252::toLower(';'), ';');
}
