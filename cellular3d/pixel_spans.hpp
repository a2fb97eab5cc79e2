// The pixels of one lattice column along an axis: the top surface's blocks, whose pixels share their planes.
#pragma once

#include <cstdint>
#include <vector>

namespace cellular3d {

// Pixels [first, end) along an axis, all in lattice coordinate `lattice`, whose cells lie at `slot` along that
// axis of the cell arrays.
struct pixel_span {
  std::int32_t first, end;
  std::int32_t lattice;
  std::int32_t slot;
};

// The runs of pixels 0 to pixels - 1 whose lattice coordinate trunc(cells_per_pixel x p) is the same, each cut
// into spans of at most longest pixels, in the order of their pixels and so of their coordinates. Their slots are
// those of the whole lattice, which starts at -2: lattice + 2.
std::vector<pixel_span> pixel_spans(std::int32_t pixels, float cells_per_pixel, std::int32_t longest);

}  // namespace cellular3d
