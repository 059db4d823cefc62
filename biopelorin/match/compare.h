// The three comparison entries: validation, conversion of compact templates,
// the matcher, and the decision at the security level in force.
#pragma once

#include <cstdint>

#include "match/matcher.h"

namespace pelorin {

// Score (0..65535) when it reaches the threshold of the level in force,
// 0 below it, -1 when a template's count is out of range.
int compare404vs404(const std::uint8_t *a404, const std::uint8_t *b404);
int compare404vs9052(const std::uint8_t *a404, const std::uint8_t *b9052);
int compare9052vs9052(const std::uint8_t *a9052, const std::uint8_t *b9052);

// The matcher's result word for two 9052-byte templates, without a
// threshold; -1 style validation is the caller's. For enrolment and tools.
std::uint32_t matchFull(const std::uint8_t *a9052, const std::uint8_t *b9052, const MatchParams &p,
                        MatchDetail *detail = nullptr);
// The same with a compact template on the first side (converted first).
std::uint32_t matchCompactFull(const std::uint8_t *a404, const std::uint8_t *b9052,
                               const MatchParams &p, MatchDetail *detail = nullptr);
std::uint32_t matchCompact(const std::uint8_t *a404, const std::uint8_t *b404, const MatchParams &p,
                           MatchDetail *detail = nullptr);

} // namespace pelorin
