// The shaping step that ends every iteration of a level.
#include "parallel_erosion.hpp"
#include "shaping.hpp"

namespace parallel_erosion {

namespace {

constexpr float mask_per_visit = 0.25f;  // four visits give a cell the full mask

template <typename Accessor>
auto cells_of(const Accessor& grid) {
  return [&grid](std::size_t row, std::size_t column) { return grid[row][column]; };
}

}  // namespace

template <bool WithSpawnDensity>
void ParallelErosion::shape(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& visits,
                            sycl::buffer<float, 2>& shape_delta, sycl::buffer<float, 2>& shape_mask,
                            sycl::buffer<float, 2>& shape_mask_next, sycl::buffer<float, 2>& erosion) {
  const sycl::range<2> range = heights.get_range();
  const shaping_constants constants{cell_ratio(params, range[1]), params.shape_factor, level_shape_gain};
  const float strength = level_shape_strength;

  if constexpr (WithSpawnDensity) {
    // Cells that particles visited join the mask.
    queue_ptr->submit([&](sycl::handler& cgh) {
      const sycl::accessor mask{shape_mask, cgh, sycl::read_write};
      const sycl::accessor counts{visits, cgh, sycl::read_only};
      cgh.parallel_for(visits.get_range(), [=](sycl::id<2> cell) {
        mask[cell] = sycl::fmax(mask[cell], sycl::fmin(mask_per_visit * counts[cell], 1.0f));
      });
    });
  }

  queue_ptr->submit([&](sycl::handler& cgh) {
    const sycl::accessor terrain{heights, cgh, sycl::read_only};
    const sycl::accessor delta{shape_delta, cgh, sycl::write_only};
    const sycl::accessor removed{erosion, cgh, sycl::read_write};
    const auto mask = [&] {
      if constexpr (WithSpawnDensity) {
        return std::pair{sycl::accessor{shape_mask, cgh, sycl::read_only},
                         sycl::accessor{shape_mask_next, cgh, sycl::write_only}};
      } else {
        return 0;
      }
    }();
    cgh.parallel_for(range, [=](sycl::id<2> cell) {
      const std::size_t r = cell[0], c = cell[1];
      const neighbourhood at(r, c, range[0], range[1]);
      const neighbour_heights n(cells_of(terrain), r, c, at);
      float change = shaping_change(n, constants);
      if constexpr (WithSpawnDensity) {
        const float m = spread_mask(cells_of(mask.first), n, r, c, at, constants.cell_ratio);
        mask.second[cell] = m;
        change = strength * m * change;
      } else {
        change = strength * change;
      }
      delta[cell] = change;
      removed[cell] = removed[cell] + change;
    });
  });

  queue_ptr->submit([&](sycl::handler& cgh) {
    const sycl::accessor terrain{heights, cgh, sycl::read_write};
    const sycl::accessor delta{shape_delta, cgh, sycl::read_write};
    cgh.parallel_for(range, [=](sycl::id<2> cell) {
      terrain[cell] = terrain[cell] + delta[cell];
      delta[cell] = 0.0f;
    });
  });
}

template void ParallelErosion::shape<true>(sycl::buffer<float, 2>&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                           sycl::buffer<float, 2>&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&);
template void ParallelErosion::shape<false>(sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                            sycl::buffer<float, 2>&, sycl::buffer<float, 2>&,
                                            sycl::buffer<float, 2>&, sycl::buffer<float, 2>&);

}  // namespace parallel_erosion
