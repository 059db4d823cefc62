// Pieces shared by the encoder and the decoder.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "format.h"
#include "transform.h"

namespace wsq::detail {

// Coefficients per block: the subbands of the block with a non-zero bin width.
std::array<std::size_t, kBlocks> blockSizes(const Tree &tree, const QuantTable &q);

// Indices of all coded subbands in order, subband by subband, row by row.
void gatherIndices(const std::vector<std::int32_t> &coded, const Tree &tree, const QuantTable &q,
                   std::vector<float> &image, int width);

// The ppi a NIST_COM comment states, -1 when none does.
int ppiFromComments(const std::vector<std::string> &comments);

} // namespace wsq::detail
