#include "match/compare.h"

#include <memory>

#include "match/security.h"

namespace pelorin {
namespace {

// Working space of one comparison: the two unpacked templates.
struct Work {
    MatchTemplate a;
    MatchTemplate b;
};

int decide(std::uint32_t word, LevelKind kind)
{
    const int score = int(word >> 16);
    return score >= securityThreshold(kind) ? score : 0;
}

} // namespace

std::uint32_t matchFull(const std::uint8_t *a9052, const std::uint8_t *b9052, const MatchParams &p,
                        MatchDetail *detail)
{
    std::unique_ptr<Work> w(new Work);   // no need to clear it first
    loadTemplate9052(a9052, w->a);
    loadTemplate9052(b9052, w->b);
    return matchTemplates(w->a, w->b, p, true, detail);
}

std::uint32_t matchCompactFull(const std::uint8_t *a404, const std::uint8_t *b9052,
                               const MatchParams &p, MatchDetail *detail)
{
    std::unique_ptr<Work> w(new Work);   // no need to clear it first
    loadTemplate404(a404, w->a);
    // A compact template has no orientation samples, so the comparison
    // takes none: the other side's are not read.
    loadTemplate9052WithoutSamples(b9052, w->b);
    return matchTemplates(w->a, w->b, p, false, detail);
}

std::uint32_t matchCompact(const std::uint8_t *a404, const std::uint8_t *b404, const MatchParams &p,
                           MatchDetail *detail)
{
    std::unique_ptr<Work> w(new Work);   // no need to clear it first
    loadTemplate404(a404, w->a);
    loadTemplate404(b404, w->b);
    return matchTemplates(w->a, w->b, p, false, detail);
}

int compare404vs404(const std::uint8_t *a404, const std::uint8_t *b404)
{
    if (!a404 || !b404 || !valid404(a404) || !valid404(b404))
        return -1;
    return decide(matchCompact(a404, b404, kCompareParams), LevelKind::Compact404);
}

int compare404vs9052(const std::uint8_t *a404, const std::uint8_t *b9052)
{
    if (!a404 || !b9052 || !valid404(a404) || !valid9052(b9052))
        return -1;
    return decide(matchCompactFull(a404, b9052, kCompareParams), LevelKind::Compact404);
}

int compare9052vs9052(const std::uint8_t *a9052, const std::uint8_t *b9052)
{
    if (!a9052 || !b9052 || !valid9052(a9052) || !valid9052(b9052))
        return -1;
    return decide(matchFull(a9052, b9052, kCompareParams), LevelKind::Full9052);
}

} // namespace pelorin
