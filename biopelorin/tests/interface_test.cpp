// The exported entries that need no sensor, called through the shared
// library as a host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "biopelorin.h"

extern "C" size_t pelorin_c_entry_bytes(void);
extern "C" long pelorin_c_image_size(void);

TEST(Interface, HeaderServesCAndCpp)
{
    EXPECT_EQ(pelorin_c_entry_bytes(), 25 * sizeof(void (*)(void)));
    EXPECT_EQ(pelorin_c_image_size(), GetImgSize());
}

TEST(Interface, Geometry)
{
    EXPECT_EQ(GetImgWidth(), 352);
    EXPECT_EQ(GetImgHeight(), 288);
    EXPECT_EQ(GetImgSize(), 101376);
    EXPECT_EQ(GetImgWidth() * GetImgHeight(), GetImgSize());
    EXPECT_EQ(GetFeatSize(), 9052 + 404);
}

TEST(Interface, VersionTextIsThreeLines)
{
    const char *v = GetSDKVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "DLL ver:041115\nCap ver:041115\nAlgo ver:Algorithm SDK 3.0, Date : 041115");
    EXPECT_EQ(GetSDKVersion(), v) << "one static buffer, rewritten by each call";
}

TEST(Interface, ClockAndVoltageModes)
{
    // One entry under both names (the export check compares the addresses).
    EXPECT_EQ(IsOperatingClockMode(), 0);
    EXPECT_EQ(IsOperatingELVoltageMode(), 0);
}

TEST(Interface, NoSensorAttached)
{
    const std::string dir = ::testing::TempDir() + "pelorin-none-" + std::to_string(::getpid());
    ::setenv("PELORIN_RUNTIME_DIR", dir.c_str(), 1); // a folder with no device objects
    unsigned char image[101376] = {};
    EXPECT_EQ(GetPelorinImage(nullptr), -1);
    EXPECT_EQ(OpenPelorinDevice(), 0);
    EXPECT_EQ(GetDeviceStatus(), 0);
    EXPECT_EQ(IsOperatingUsbMode(), 0);
    EXPECT_EQ(GetPelorinImage(image), -1);
    EXPECT_EQ(ClosePelorinDevice(), 0);
}
