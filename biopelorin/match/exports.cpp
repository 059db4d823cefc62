// Exported comparison, security-level and enrolment entries. Nothing is
// thrown across the interface: a failure to allocate becomes -1.
#include "biopelorin.h"

#include <array>
#include <new>

#include "match/compare.h"
#include "match/enroll.h"
#include "match/security.h"

using namespace pelorin;

namespace {

template <typename F>
int guarded(F f)
{
    try {
        return f();
    } catch (...) {
        return -1;
    }
}

} // namespace

extern "C" {

int CompareFt404vs404(const unsigned char *a404, const unsigned char *b404)
{
    return guarded([&] { return compare404vs404(a404, b404); });
}

int CompareFt404vs9052(const unsigned char *a404, const unsigned char *b9052)
{
    return guarded([&] { return compare404vs9052(a404, b9052); });
}

int CompareFt9052vs9052(const unsigned char *a9052, const unsigned char *b9052)
{
    return guarded([&] { return compare9052vs9052(a9052, b9052); });
}

int PutSecurityLevel9052vs9052(short level)
{
    return putSecurityLevel(LevelKind::Full9052, level);
}

int PutSecurityLevel404vs9052(short level)
{
    return putSecurityLevel(LevelKind::Compact404, level);
}

int PutSecurityLevel404vs404(short level)
{
    return putSecurityLevel(LevelKind::Compact404, level);
}

int GetSecurityLevel9052vs9052(void)
{
    return securityLevel(LevelKind::Full9052);
}

int GetSecurityLevel404vs9052(void)
{
    return securityLevel(LevelKind::Compact404);
}

int GetSecurityLevel404vs404(void)
{
    return securityLevel(LevelKind::Compact404);
}

int Enroll_SingleTemplate(const unsigned char *image1, const unsigned char *image2,
                          const unsigned char *image3, unsigned char *feature1,
                          unsigned char *feature2, unsigned char *feature3, unsigned char *fused)
{
    if (!image1 || !image2 || !image3 || !feature1 || !feature2 || !feature3 || !fused)
        return -1;
    return guarded([&] { return enrollSingle(image1, image2, image3, feature1, feature2, feature3, fused); });
}

int Enroll_MultiTemplate(const unsigned char *stored1, const unsigned char *stored2,
                         const unsigned char *stored3, const unsigned char *image1,
                         const unsigned char *image2, const unsigned char *image3,
                         unsigned char *chosen1, unsigned char *chosen2)
{
    if (!stored1 || !stored2 || !stored3 || !image1 || !image2 || !image3 || !chosen1 || !chosen2)
        return 0;
    return guarded([&] {
        return enrollMulti({stored1, stored2, stored3}, {image1, image2, image3}, chosen1, chosen2);
    });
}

} // extern "C"
