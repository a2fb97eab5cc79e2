// Pit filling over a pyramid: the coarser levels of the working heights are filled from the coarsest up, each
// merged into its finer level before that one is filled. The full-resolution level only receives the merge of
// the first coarser level; a grid narrower than 512 cells is left as it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "pit_filling.hpp"
#include "resampling/coarsest_first.hpp"
#include "resampling/pyramid_depth.hpp"

namespace flow {

// The passes each coarser level gets.
inline constexpr int pit_filling_passes = 20;

// The levels below the root of a rows x columns grid of the given width: one fewer than log2(width / 128)
// truncated, so the coarsest is 256 to 511 cells wide and a width below 512 gets none; fewer where a level would
// have less than 2 rows.
inline int coarser_pit_filling_levels(std::int32_t width, const sycl::range<2>& root) {
  constexpr std::int32_t narrowest_coarsened = 512;
  constexpr float per_128_cells = 0.0078125f;  // 1 / 128
  if (width < narrowest_coarsened) return 0;   // also keeps log2f off zero and negative widths
  const int level_count = static_cast<int>(std::log2f(static_cast<float>(width) * per_128_cells));
  return std::min(level_count - 1,
                  resampling::deepest_pyramid(static_cast<std::int64_t>(root[0]), static_cast<std::int64_t>(root[1])));
}

// Fills the pits of working_heights (width columns wide) over a pyramid of Level; the kernels go to queue,
// which must be in order. Returns once the last merge has run when a coarser level was built; submits nothing
// otherwise.
template <typename Level>
void fill_pits_pyramid(sycl::buffer<float, 2>& working_heights, sycl::queue& queue, std::int32_t width) {
  Level root(working_heights, queue);
  resampling::run_coarsest_first(
      root, coarser_pit_filling_levels(width, working_heights.get_range()),
      [](Level& finer, int) { return finer.create_subsequent_level(); },
      [&](Level& level, int) {
        if (level.parent == nullptr) return;  // the root is never filled
        sycl::buffer<float, 2> scratch(level.range);
        fill_pits_passes(queue, level.heights, scratch, &level.fill_mask, pit_filling_passes);
      },
      [](Level& level) { level.reconstruct(); }, [] { return false; });
}

}  // namespace flow
