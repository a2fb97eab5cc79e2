/*
 * Builds the spans in one pass, opening a new one when the coordinate changes or the current span
 * already holds longest pixels.
 */
#include "pixel_spans.hpp"

#include "kernels/saturating_conversion.hpp"

namespace cellular3d {

std::vector<pixel_span> pixel_spans(std::int32_t pixels, float cells_per_pixel, std::int32_t longest) {
  std::vector<pixel_span> spans;
  for (std::int32_t p = 0; p < pixels; ++p) {
    const std::int32_t lattice = kernels::saturating_int32(cells_per_pixel * static_cast<float>(p));
    // For example, 0.4 cells per pixel and longest 2 give [0,2) and [2,3) at lattice 0, then [3,5)
    // at lattice 1.
    if (spans.empty() || spans.back().lattice != lattice || spans.back().end - spans.back().first == longest)
      spans.push_back({p, p + 1, lattice, lattice + 2});
    else
      ++spans.back().end;
  }
  return spans;
}

}  // namespace cellular3d
