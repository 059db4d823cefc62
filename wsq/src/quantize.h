// Scalar quantisation of the subbands: bin widths from the subband
// variances (for a target bit rate or a given q), indices and back.
#pragma once

#include <cstdint>
#include <vector>

#include "format.h"
#include "transform.h"

namespace wsq::detail {

// Variance of each subband over its central part (the edges carry the
// extension and are left out), or over all of it when it is too small for
// that. Subbands 60..63 are not measured.
std::array<double, kSubbands> subbandVariances(const std::vector<float> &coeffs, int width, const Tree &tree);

// Bin widths: Q_k = q'_k / q with q'_k = 1 for the four lowest subbands and
// 10 / (A_k ln variance_k) for the others; subbands of variance below 1.01
// are not coded. Widths are rounded to what the file can store.
QuantTable binsForQuality(const std::array<double, kSubbands> &variance, double q);
// q chosen so that the modelled bit rate is `bitRate`; `shares` is each
// subband's share of the image's pixels.
QuantTable binsForBitRate(const std::array<double, kSubbands> &variance, const std::array<double, kSubbands> &shares,
                          double bitRate);
std::array<double, kSubbands> pixelShares(const Tree &tree, int width, int height);

// Indices of the coded subbands, subband after subband, row by row.
std::vector<std::int32_t> quantise(const std::vector<float> &coeffs, int width, const Tree &tree,
                                   const QuantTable &q);

// Coefficients per block: those of the block's subbands with a non-zero bin
// width.
std::array<std::size_t, kBlocks> blockSizes(const Tree &tree, const QuantTable &q);

// The inverse: indices in coded order back to coefficients in their
// subbands (0 stays 0; others go to +/-(Q (|i| - C) + Z/2)).
void dequantise(const std::vector<std::int32_t> &coded, const Tree &tree, const QuantTable &q,
                std::vector<float> &image, int width);

} // namespace wsq::detail
