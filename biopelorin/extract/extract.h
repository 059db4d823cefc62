// Minutiae extraction: one 352 x 288 grey image in, one 9456-byte feature
// record out (the 9052-byte template followed by the 404-byte template).
// Template layouts are in extract/template.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/template.h"

namespace pelorin {

// Builds the process-wide lookup tables of the pipeline. Idempotent and
// cheap after the first call; AlgoInit calls it.
void buildAlgorithmTables();

struct Extraction {
    int minutiae = 0; // words in the compact template (9..99), 0 when too few
    int quality = 0;  // image quality 0..100, higher is better; 0 when too few
};

// image: kImageSize bytes; record: kRecordSize bytes, always written (all
// zero when fewer than 5 minutiae were found).
Extraction extractFeatures(const std::uint8_t *image, std::uint8_t *record);

// Side products for template fusion: a quality byte (0..100) per 16 x 16
// block of the image (18 rows of 22), and the 4 x 4 block map cut to the
// image (88 x 72 bytes, 0 foreground, 255 background), bottom row first.
struct ExtractionExtras {
    std::uint8_t blockQuality[18 * 22] = {};
    std::uint8_t blockMap[88 * 72] = {};
};

// As extractFeatures, and also fills extras when it is not null.
Extraction extractFeaturesDetailed(const std::uint8_t *image, std::uint8_t *record,
                                   ExtractionExtras *extras);

// The minutiae as found (before padding), for tools and tests: row, column,
// direction, and whether the minutia came from the valley image (a ridge
// bifurcation) rather than the ridge image (a ridge ending).
struct FoundMinutia {
    Minutia m;
    bool bifurcation = false;
};
std::vector<FoundMinutia> findMinutiae(const std::uint8_t *image);

// The working images of one extraction, for tools that show where ridges
// are lost: each 352 x 288 bytes, row after row, top row first. normalised
// is the locally normalised grey image (0 outside the print), enhanced the
// band-pass filtered image scaled to grey (128 for no response), binary
// the ridges after binarisation and clean-up (255 ridge), skeleton the
// thinned ridges (255) and valleys (128) as the end points are taken from
// them, mask the foreground (255), period the ridge period of each pixel's
// 16 x 16 tile in pixels.
struct ExtractionStages {
    std::vector<std::uint8_t> normalised, enhanced, binary, skeleton, mask, period;
    std::vector<FoundMinutia> minutiae;
};
ExtractionStages extractionStages(const std::uint8_t *image);

// The normalisation works eight positions at a time where the processor
// has AVX2, and gives the same image as the narrower loops every processor
// of the family has. Turned off, those run instead (for tests, which check
// that both agree on a processor with AVX2). Returns the setting before.
bool allowWideNormalisation(bool on);

// Bytes one extraction allocates for its working images and maps (freed
// before it returns).
std::size_t extractionWorkingBytes();

// Pads a list of 5 to 8 minutia words to 9 as the compact template requires;
// other counts are left as they are. Returns the new count.
int padMinutiaWords(std::uint32_t *words, int count);

} // namespace pelorin
