// Constants of the matcher's own stages (alignment, second pass, score).
// The library only reads them; the evaluation program may change them to
// try other values on the shared images.
#pragma once

namespace pelorin {

struct MatcherTuning {
    double radius = 12.0;      // second pass: position tolerance at the alignment's centre, pixels
    double radiusGrowth = 0.0; // its growth per pixel of distance from that centre
    double radiusMax = 16.0;   // its largest value (the pairing grid reaches 16 pixels)
    double costWeight = 0.0;   // share of a pair's count lost per 100 of its pairing cost
    bool reversed = false;     // a reversed direction may pair (at a cost)
    int angle = 20;            // second pass: direction tolerance, degrees
    int maxGrowths = 8;        // seeds grown into correspondences
    double margin = 8.0;       // overlap: distance outside the other's hull still counted
    int minOverlap = 5;        // overlap counts below this are raised to it
    double fullArea = 25000.0; // shared area (pixels) from which the score is not damped
    double agreementRef = 3.0; // agreeing neighbours per pair at which the shared area counts as it is
                               // (the area is scaled by the square of their ratio); 0: not used
    double areaPower = 0.25;   // the area factor is (effective shared area / fullArea) to this power
    double scale = 9000.0;     // refined score = scale x pair share x area factor
    double pairingShare = 0.5; // final score = combinedScale x pairing score^share x refined score^(1 - share)
    double combinedScale = 1.42;
    // A true pair moves with the skin around it; a chance pair lies anywhere
    // within the pairing tolerance. A pair whose displacement under the
    // alignment departs from the mean displacement of its departureAround
    // nearest pairs (1..8) by more than departureFull pixels counts less,
    // down to departureFloor at departureLow pixels and beyond (with at
    // least departurePairs pairs; departureFloor 1: every pair counts whole).
    int departureAround = 6;
    double departureFull = 5.0;
    double departureLow = 10.0;
    double departureFloor = 0.5;
    int departurePairs = 4;
    int weakHypotheses = 0;    // single-pair alignments tried besides the grown ones
    int triedAlignments = 3;   // alignments ranked by the second pass
    double localRadius = 8.0;  // pairing that follows the skin: tolerance around the corrected place (0: off)
    int localAngle = 20;       // its direction tolerance, degrees
    double localReach = 64.0;  // paired minutiae within this distance vouch for a place, pixels
    int localAnchors = 3;      // how many of the nearest vouch
    int localRounds = 1;       // passes
    int localMinPairs = 6;     // rigid pairs from which the skin is followed
    bool localAgree = false;   // a pair taken so must also agree in its neighbourhood
    // Minutiae packed closely together are less trustworthy (the breaks and
    // blots of a dry or noisy print leave many false ones side by side): one
    // whose denseRank-th nearest recorded neighbour lies closer than
    // denseReach pixels counts distance / denseReach (at least denseFloor) in
    // the overlap counts, and a pair the mean of its two minutiae's counts.
    int denseRank = 4;         // 0: every minutia counts one
    double denseReach = 36.0;
    double denseFloor = 0.5;
    bool screenSeeds = true;   // candidate pairs that cannot be seeds are weighed only when growth asks
                               // (the same result, sooner); off for checking exactly that
    bool wideLanes = true;     // the screening of candidate pairs runs on 256-bit lanes where the
                               // processor has them (the same result, sooner); off for checking exactly that
    bool quickSecondPass = true; // the second pass looks B's minutiae up by bands of grid rows, four
                               // at a time, and orders a hull's points by their columns (the same
                               // result, sooner); off for checking exactly that
    bool widestLanes = true;   // with wideLanes, the screening on 512-bit lanes where the processor has
                               // them (the same result, sooner); off for checking exactly that
    bool keepPartners = true;  // the seed search keeps the neighbour correspondences of the pairs it
                               // weighs for growth to reuse (the same result, sooner); off for
                               // checking exactly that
    // The skin is followed only when the rigid pairs are at least this
    // share of the smaller template's minutiae (besides localMinPairs).
    double localMinShare = 0.25;
    // Work that could be left out of weak comparisons, measured and not
    // taken (the defaults do all of it): the refit of the rigid alignment
    // only from refitMinShare of the smaller template's minutiae paired;
    // the second seed search only when the first one's best correspondence
    // holds fewer than wideSearchBelow pairs (at most 3); the alignments
    // ranked only from a pairing score of rankFrom (below it the strongest
    // alone is paired).
    double refitMinShare = 0.0;
    int wideSearchBelow = 3;
    int rankFrom = 0;
    // Less work between two large templates, measured and not taken (the
    // defaults change nothing). Chance seeds are common there: when both
    // templates hold at least largeSeedFrom minutiae (0: never), a seed
    // must reach largeSeedRaise more (x128; largeSeedRaiseCompact more
    // without orientation samples), and largeSeedSlope more for every
    // minutia of the smaller template beyond largeSeedFrom; with
    // largeWideSearch off the second seed search is left out for them,
    // and with largeWindow above 0 their key window is at most that.
    int largeSeedFrom = 0;
    int largeSeedRaise = 0;
    double largeSeedSlope = 0.0;
    int largeSeedRaiseCompact = 0;
    bool largeWideSearch = true;
    int largeWindow = 0;
    // The strongest correspondence alone is paired when its sum is at least
    // rankLead times the next one's (0: the alignments are always ranked).
    double rankLead = 0.0;
};

MatcherTuning &tuning();

} // namespace pelorin
