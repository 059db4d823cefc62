// Pairing that follows the skin: after one rigid alignment has paired what
// it can, minutiae left over are paired where their paired neighbours say
// the skin has moved, not where the rigid alignment puts them. Plain C++.
#pragma once

#include "match/matcher.h"

namespace pelorin {

// A minutia of one template in the frame of the other: the first
// template's minutiae carried by the rigid alignment, the second's as they
// are. key: direction in degrees, 0..359.
struct PlacedMinutia {
    double x;
    double y;
    int key;
};

struct LocalPairingLimits {
    double radius = 8.0;   // position tolerance around the locally corrected place, pixels
    int angle = 20;        // direction tolerance, degrees
    double reach = 64.0;   // paired minutiae farther than this do not vouch for a place, pixels
    int anchors = 3;       // nearest paired minutiae whose displacement is followed
    int rounds = 1;        // passes; pairs found in one vouch in the next
    // A minutia of a with no free minutia of b of a direction within angle
    // near any place its paired neighbours could move it to is passed over
    // before its nearest paired minutiae are looked for (the same pairs,
    // sooner); off for checking exactly that.
    bool skipHopeless = true;
    // Compiled for 256-bit lanes where the processor has them (the same
    // pairs, sooner); off for checking exactly that.
    bool wideLanes = true;
};

// Decides whether a proposed pair (record of a, record of b) may be taken.
using LocalPairAccept = bool (*)(void *context, int a, int b);

// Extends pairs[0..count) (one to one, records of a and b) with pairs of
// unpaired minutiae: each minutia of a is moved by the mean
// displacement (b minus a) of its nearest paired minutiae within reach,
// and paired with an unpaired minutia of b within radius and angle of that
// place, the closest proposals first. Returns the new count; pairs must
// hold room for min(na, nb) entries. accept may be null.
int pairLocally(const PlacedMinutia *a, int na, const PlacedMinutia *b, int nb, MatchPair *pairs, int count,
                const LocalPairingLimits &limits, LocalPairAccept accept = nullptr,
                void *context = nullptr);

} // namespace pelorin
