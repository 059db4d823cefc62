/*
 * Holds two security settings in the library's shared state, one for Full9052 and one for
 * Compact404, each a level paired with the threshold derived from it. putSecurityLevel works out
 * the threshold through thresholdForLevel before writing, so a refused level leaves both fields as
 * they were; the two getters read them back, and resetSecurityLevels restores a
 * default-constructed SecurityState.
 */
#include "match/security.h"

#include <algorithm>

#include "match/params.h"
#include "state.h"

namespace pelorin {

int thresholdForLevel(LevelKind kind, int level)
{
    if (level < kMinLevel || level > kMaxLevel)
        return 0;
    const auto &table = kind == LevelKind::Full9052 ? kThresholds9052 : kThresholds404;
    // Level 1 reads entry 0, and the table value is cut down to kThresholdCap.
    return std::min(table[static_cast<std::size_t>(level - 1)], kThresholdCap);
}

int putSecurityLevel(LevelKind kind, int level)
{
    const int threshold = thresholdForLevel(kind, level);
    // A zero threshold, whether from a level out of range or from a zero table entry, is refused
    // and reported as 0.
    if (threshold == 0)
        return 0;
    SecurityState &s = state().security;
    if (kind == LevelKind::Full9052) {
        s.level9052 = level;
        s.threshold9052 = threshold;
    } else {
        s.level404 = level;
        s.threshold404 = threshold;
    }
    return level;
}

int securityLevel(LevelKind kind)
{
    const SecurityState &s = state().security;
    return kind == LevelKind::Full9052 ? s.level9052 : s.level404;
}

int securityThreshold(LevelKind kind)
{
    const SecurityState &s = state().security;
    return kind == LevelKind::Full9052 ? s.threshold9052 : s.threshold404;
}

void resetSecurityLevels()
{
    state().security = SecurityState{};
}

} // namespace pelorin
