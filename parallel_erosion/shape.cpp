// The shaping step that ends every iteration of a level.
#include <cstdint>

#include "kernels/accessor_pointer.hpp"
#include "parallel_erosion.hpp"
#include "shaping.hpp"
#include "stencils/neighbourhood.hpp"

namespace parallel_erosion {

namespace {

// A cell visited twice gets a mask of 0.5; four or more visits cap it at 1.
constexpr float mask_per_visit = 0.25f;  // four visits give a cell the full mask

}  // namespace

// Three kernels go on the queue in order, and their buffer accessors make each wait for the one
// before. With WithSpawnDensity, visit counts first raise shape_mask. Each cell's change is then
// scaled by the mask spread to it from steep neighbours. Without it, only the level's strength
// scales the change.
template <bool WithSpawnDensity>
void ParallelErosion::shape(const level_values& values, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& visits,
                            sycl::buffer<float, 2>& shape_delta, sycl::buffer<float, 2>& shape_mask,
                            sycl::buffer<float, 2>& shape_mask_next, sycl::buffer<float, 2>& erosion) {
  const sycl::range<2> range = heights.get_range();
  const shaping_constants constants{cell_ratio(params, range[1]), params.shape_factor, values.strengths.shape_gain};
  const float strength = values.strengths.shape_strength;

  // fmax lets visits only raise the mask, never lower it: a cell at 0.7 with two visits stays at
  // 0.7.
  if constexpr (WithSpawnDensity) {
    // Cells that particles visited join the mask.
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor mask{shape_mask, cgh, sycl::read_write};
      const sycl::accessor counts{visits, cgh, sycl::read_only};
      cgh.parallel_for(visits.get_range(), [=](sycl::id<2> cell) {
        mask[cell] = sycl::fmax(mask[cell], sycl::fmin(mask_per_visit * counts[cell], 1.0f));
      });
    });
  }

  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor terrain{heights, cgh, sycl::read_only};
    const sycl::accessor delta{shape_delta, cgh, sycl::write_only};
    const sycl::accessor removed{erosion, cgh, sycl::read_write};
    // Without spawn density the kernel never reads this value; the lambda gives both
    // instantiations something to capture.
    const auto mask = [&] {
      if constexpr (WithSpawnDensity) {
        return std::pair{sycl::accessor{shape_mask, cgh, sycl::read_only},
                         sycl::accessor{shape_mask_next, cgh, sycl::write_only}};
      } else {
        return 0;
      }
    }();
    const std::int64_t rows = static_cast<std::int64_t>(range[0]), columns = static_cast<std::int64_t>(range[1]);
    // One work-item per row. The neighbour rows and columns come clamped at the grid edges, so
    // border cells still see a full 3 x 3 window.
    cgh.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> row) {
      const std::int64_t r = static_cast<std::int64_t>(row[0]);
      const stencils::clamped_rows terrain_rows(kernels::pointer_of(terrain), r, rows, columns);
      float* const delta_row = kernels::pointer_of(delta) + r * columns;
      float* const removed_row = kernels::pointer_of(removed) + r * columns;
      const auto cell = [&](std::int64_t c, std::int64_t left, std::int64_t right, auto)
          __attribute__((always_inline)) {
        const stencils::window z = stencils::window_at(terrain_rows, left, c, right);
        float change = shaping_change(z, constants);
        if constexpr (WithSpawnDensity) {
          const stencils::clamped_rows mask_rows(kernels::pointer_of(mask.first), r, rows, columns);
          const float spread = spread_mask(stencils::window_at(mask_rows, left, c, right), z, constants.cell_ratio);
          // The spread mask goes to shape_mask_next, not shape_mask, so every cell reads its
          // neighbours' mask from before this pass, whatever the order work-items run in.
          kernels::pointer_of(mask.second)[r * columns + c] = spread;
          change = strength * spread * change;
        } else {
          change = strength * change;
        }
        delta_row[c] = change;
        // The erosion grid accumulates every scaled change, raises and lowerings alike, across
        // iterations.
        removed_row[c] = removed_row[c] + change;
      };
      stencils::for_each_cell_in_row(r, rows, columns, cell);
    });
  });

  // Heights change only here, after every delta exists, because the stencil above reads neighbour
  // heights that must not yet have moved. Delta is zeroed for the next iteration.
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor terrain{heights, cgh, sycl::read_write};
    const sycl::accessor delta{shape_delta, cgh, sycl::read_write};
    cgh.parallel_for(range, [=](sycl::id<2> cell) {
      terrain[cell] = terrain[cell] + delta[cell];
      delta[cell] = 0.0f;
    });
  });
}

// Explicit instantiations build both variants in this translation unit for callers that include
// only the declaration.
template void ParallelErosion::shape<true>(const level_values&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                           sycl::buffer<float, 2>&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                           sycl::buffer<float, 2>&);
template void ParallelErosion::shape<false>(const level_values&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                            sycl::buffer<float, 2>&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                            sycl::buffer<float, 2>&);

}  // namespace parallel_erosion
