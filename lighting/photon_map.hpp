// The photon map of a lighting run: one exact integer sum per cell that the ray passes add into (the samples that
// light a cell, or the cosines of the sky directions that reach it in units of 2^-18). Sums are 64-bit: an open
// cell of flat ground sums about 10,231 cosines over the directions of six icosphere subdivisions, past 2^31 of
// those units.
#pragma once

#include <cstdint>

namespace lighting {

using photon_sum = std::int64_t;

}  // namespace lighting
