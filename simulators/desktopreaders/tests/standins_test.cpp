// The stand-in back ends: their template forms, and what they answer when no
// sensor is there (captures with a sensor run in Vantabiocapture's
// end-to-end test).
#include "capture.h"

#include "vantabiocapture/quillbsp_api.h"
#include "vantabiocapture/sfr300_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

standin::Bytes featureWith(std::uint32_t count)
{
    standin::Bytes f(standin::kFeatureSize, 0);
    for (int i = 0; i < standin::kShortTemplateOffset; ++i)
        f[static_cast<std::size_t>(i)] = 0xEE;
    auto *t = f.data() + standin::kShortTemplateOffset;
    for (int i = 0; i < 4; ++i)
        t[i] = static_cast<std::uint8_t>(count >> (8 * i));
    for (std::uint32_t w = 0; w < std::min<std::uint32_t>(count, 100); ++w)
        for (int i = 0; i < 4; ++i)
            t[4 + 4 * w + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(w + 1 + i);
    return f;
}

} // namespace

TEST(TemplateForms, SizesAndWhatEachKeeps)
{
    const standin::Bytes f = featureWith(99);
    const standin::Bytes t404 = standin::shortTemplate(f);
    ASSERT_EQ(t404.size(), 404u);
    EXPECT_EQ(t404, standin::Bytes(f.begin() + 9052, f.end()));
    EXPECT_EQ(standin::minutiaCount(f), 99);

    // 99 minutiae fit the 400-byte form whole.
    const standin::Bytes t400 = standin::form400(f);
    ASSERT_EQ(t400.size(), 400u);
    EXPECT_EQ(t400, standin::Bytes(t404.begin(), t404.begin() + 400));

    // The 384-byte form keeps 95 of them and says so in its count.
    const standin::Bytes t384 = standin::form384(f);
    ASSERT_EQ(t384.size(), 384u);
    EXPECT_EQ(t384[0], 95);
    EXPECT_EQ(standin::Bytes(t384.begin() + 4, t384.end()), standin::Bytes(t404.begin() + 4, t404.begin() + 384));
    EXPECT_EQ(standin::form384(featureWith(20))[0], 20);

    EXPECT_TRUE(standin::form400(standin::Bytes(10)).empty());
    EXPECT_TRUE(standin::form384(standin::Bytes()).empty());
}

TEST(TemplateForms, CaptureTimeoutFromTheEnvironment)
{
    ::setenv("READER_CAPTURE_TIMEOUT_MS", "1500", 1);
    EXPECT_EQ(standin::captureTimeout().count(), 1500);
    ::setenv("READER_CAPTURE_TIMEOUT_MS", "soon", 1);
    EXPECT_EQ(standin::captureTimeout().count(), 10000);
    ::unsetenv("READER_CAPTURE_TIMEOUT_MS");
    EXPECT_EQ(standin::captureTimeout().count(), 10000);
}

class WithoutSensor : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "readers-XXXXXX").string();
        m_dir = ::mkdtemp(tmpl.data());
        ::setenv("PELORIN_RUNTIME_DIR", m_dir.c_str(), 1);
        ::setenv("READER_CAPTURE_TIMEOUT_MS", "200", 1);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        ::unsetenv("READER_CAPTURE_TIMEOUT_MS");
    }
    template <typename Fn>
    Fn get(void *lib, const char *name)
    {
        void *p = ::dlsym(lib, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<Fn>(p);
    }
    std::string m_dir;
};

TEST_F(WithoutSensor, KelvaneServerReportsTheFailureInItsErrorCode)
{
    void *lib = ::dlopen(SUITE_BIN_DIR "/libquillbsp.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto create = get<decltype(&QuillBSP_Create)>(lib, "QuillBSP_Create");
    auto destroy = get<decltype(&QuillBSP_Destroy)>(lib, "QuillBSP_Destroy");
    auto open = get<decltype(&QuillBSP_Open)>(lib, "QuillBSP_Open");
    auto capture = get<decltype(&QuillBSP_Capture)>(lib, "QuillBSP_Capture");
    auto close = get<decltype(&QuillBSP_Close)>(lib, "QuillBSP_Close");
    auto fir = get<decltype(&QuillBSP_GetFIR)>(lib, "QuillBSP_GetFIR");
    auto exportFir = get<decltype(&QuillBSP_Export)>(lib, "QuillBSP_Export");
    auto error = get<decltype(&QuillBSP_GetErrorCode)>(lib, "QuillBSP_GetErrorCode");
    auto fingers = get<decltype(&QuillBSP_GetTotalFingerCount)>(lib, "QuillBSP_GetTotalFingerCount");
    auto size = get<decltype(&QuillBSP_GetFPSampleDataSize)>(lib, "QuillBSP_GetFPSampleDataSize");

    QuillBSP *s = create();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(capture(s), 2);        // device not open
    EXPECT_EQ(open(s, 255), 1);      // no reader
    EXPECT_EQ(capture(s), 1);        // and the capture says why
    EXPECT_EQ(close(s, 255), 0);
    EXPECT_EQ(fir(s, nullptr, 0), 0);
    exportFir(s, nullptr, 0, 7);
    EXPECT_EQ(error(s), 1);          // the capture's failure
    EXPECT_EQ(fingers(s), 0);
    EXPECT_EQ(size(s, 1, 0), 0);

    const unsigned char junk[5] = {'Q', 'F', 'I', 'R', 0};
    exportFir(s, junk, 5, 7);
    EXPECT_EQ(error(s), 1);
    exportFir(s, nullptr, 0, 9);
    EXPECT_EQ(error(s), 1);
    destroy(s);
    ::dlclose(lib);
}

TEST_F(WithoutSensor, SupremaLibraryFailsEachStepCleanly)
{
    void *lib = ::dlopen(SUITE_BIN_DIR "/libsfr300.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto init = get<decltype(&SF_Initialize)>(lib, "SF_Initialize");
    auto clear = get<decltype(&SF_Clear)>(lib, "SF_Clear");
    auto capture = get<decltype(&SF_Capture)>(lib, "SF_Capture");
    auto enroll = get<decltype(&SF_Enroll)>(lib, "SF_Enroll");
    auto draw = get<decltype(&SF_Draw)>(lib, "SF_Draw");
    auto quality = get<decltype(&SF_GetEnrollQuality)>(lib, "SF_GetEnrollQuality");

    EXPECT_EQ(init(), 0);
    clear();
    EXPECT_EQ(capture(), 0);
    unsigned char t[384] = {};
    int detail = -1;
    EXPECT_EQ(enroll(t, &detail, 0), 2);
    EXPECT_EQ(detail, 1);  // nothing captured
    EXPECT_EQ(enroll(nullptr, &detail, 0), 2);
    EXPECT_EQ(detail, 3);
    int shown = 0;
    ReaderWindow w{&shown, [](void *c, const unsigned char *, int, int) { ++*static_cast<int *>(c); }};
    EXPECT_EQ(draw(&w, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(quality(), 0);
    ::dlclose(lib);
}
