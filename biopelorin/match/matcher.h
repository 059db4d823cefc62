// Minutiae matcher: pairs the records of two templates through their local
// structures, grows the best correspondence, then refines it under one
// alignment. Plain C++; no state between calls.
#pragma once

#include <cstdint>

#include "match/match_template.h"
#include "match/params.h"

namespace pelorin {

struct MatchPair {
    std::uint8_t a;   // record index in the first template
    std::uint8_t b;   // record index in the second template
};

// What a comparison found besides its result word: the paired records and
// the alignment that carries the first template onto the second
// (b = R(angle) * a + (dx, dy), angle in degrees in the key convention,
// coordinates as (column, row)).
struct MatchDetail {
    int score = 0;
    int pairCount = 0;
    MatchPair pairs[kMaxTemplateMinutiae];
    double angle = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    bool aligned = false;   // an alignment was estimated
    // Figures of the stages, for evaluation and tuning.
    int pairingScore = 0;
    int pairingPairs = 0;
    int overlapA = 0;
    int overlapB = 0;
    int lsSum = 0;     // local similarity of the final pairs, summed (/128)
    int lsCount = 0;   // final pairs whose neighbourhoods agree
    int agreement = 0; // neighbours of paired minutiae paired with neighbours of the partners
    int lonely = 0;
    int area = 0;      // shared area of the two minutia hulls, pixels    // unpaired minutiae in the overlap among unpaired neighbours
    double countA = 0.0, countB = 0.0; // the overlap counts by density weight
    double pairWeight = 0.0;           // the pairs by density weight
    int agreeingPairs = 0;             // pairs with at least one agreeing neighbour
    double residual = 0.0;             // mean distance of a pair's minutiae under the alignment, pixels
    double keyResidual = 0.0;          // mean difference of their directions under it, degrees
    int closePairs = 0;                // pairs within 6 pixels of each other under it
    double localResidual = 0.0;        // mean departure of a pair's displacement from that of the pairs
                                       // around it, pixels (from departurePairs pairs)
    float pairResidual[kMaxTemplateMinutiae] = {};      // per pair: distance under the alignment
    float pairLocalResidual[kMaxTemplateMinutiae] = {}; // and departure from the pairs around it
};

// The coarse screening of candidate pairs reads angles of 0..359 degrees
// on a circle of 256 steps: a * 182 / 256 is within 0.07 of a * 256 / 360,
// so a difference of two such steps, read round the circle as a signed
// byte, is within 1.2 steps of the true one.
inline int coarseAngle(int a)
{
    return (a * 182) >> 8;
}

// A tolerance of t degrees (up to 150) in those steps, widened so that no
// two angles within t degrees of each other are judged apart.
inline int coarseTolerance(int t)
{
    return (t * 256 + 359) / 360 + 2;
}

// The orientation-sample test of candidate pairs: the records of b named in
// candidates (count of them) whose samples of one set (MatchMinutia::inner
// or ::outer) have a mean orientation difference below limit from x's, as
// the descriptor test counts it; they go to survivors (which may be
// candidates itself) in their order, and are counted. wide: on 256-bit
// lanes, two candidates at a time, where the processor has them (the same
// outcome).
using SampleSet = std::uint8_t (MatchMinutia::*)[kSamples];
int agreeingSamples(const std::uint8_t *x, const MatchTemplate &b, SampleSet set, const std::uint8_t *candidates,
                    int count, int limit, std::uint8_t *survivors, bool wide);

// The sample test of a whole seed search: the key runs of A's records
// (record i against the records at positions from .. to - 1 of b's key
// order, runCount runs), both sets (the outer samples, then the inner ones
// of the pairs left, with their limits). The pairs that agree go to pairs
// in their order, each as the record of a above the position
// (i << 8 | position), and are counted. pairs: room for every pair of the
// runs. wide: on 256-bit lanes where the processor has them (the same
// outcome).
struct KeyRun {
    std::uint8_t i, from, to;
};
int agreeingSamplesOfRuns(const MatchTemplate &a, const MatchTemplate &b, const KeyRun *runs, int runCount,
                          int outerLimit, int innerLimit, std::uint16_t *pairs, bool wide);

// Result word: score (0..65535) in bits 16-31, number of pairs in bits 0-15.
// useDescriptors: compare the orientation samples of the records (both
// templates must come from full 9052-byte templates for that to mean anything).
std::uint32_t matchTemplates(const MatchTemplate &a, const MatchTemplate &b, const MatchParams &p,
                             bool useDescriptors, MatchDetail *detail = nullptr);

} // namespace pelorin
