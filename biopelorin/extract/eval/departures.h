// How far the working images of one print's extraction depart from those of
// the same print as it came from its sensor: which stage a change of the
// image (another grey response, noise, a background) reaches first.
#pragma once

#include "extract/extract.h"

namespace pelorin::perturb {

struct Departures {
    double mask = 0;       // share of the pixels in either mask that only one of them holds
    double normalised = 0; // mean absolute difference of the normalised grey, over both masks (grey levels)
    double enhanced = 0;   // the same for the band-pass filtered image (each scaled by its own largest value)
    double binary = 0;     // share of the pixels in both masks that are ridge in one binary image only
    double skeleton = 0;   // share of the reference's ridge skeleton with no ridge skeleton of the other within 1 pixel
    double minutiae = 0;   // share of the reference's minutiae with one of the same kind within 6 pixels in the other
    int count = 0;         // minutiae of the other less those of the reference
};

// `other` against `reference`; both from extractionStages of a 352 x 288
// image. An empty reference mask gives zero departures.
Departures compareStages(const ExtractionStages &reference, const ExtractionStages &other);

} // namespace pelorin::perturb
