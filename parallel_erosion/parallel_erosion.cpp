/*
 * Sets up a particle erosion run on the device: the root level wraps the caller's grids in
 * buffers, and the direction table is built once from the seed. level_work holds one level's
 * particle records, the two active lists and the counters that flow adds to. list_by_band builds a
 * first list on the host, and list records a list's layout together with the filing room that the
 * next launch's survivors need. Because flow's survivor filing relies on band counters that start
 * at zero, the constructor clears them.
 */
#include "parallel_erosion.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "frame/grid_buffers.hpp"
#include "kernels/seeded_shuffle.hpp"
#include "particle_walk.hpp"

namespace parallel_erosion {

namespace {

// The root level over the caller's grids. The caller's spawn density is read only and never written back.
LaplacianLevel root_level(sycl::queue& queue, sycl::range<2> range, float* heights, const float* spawn_density,
                          float* flow, float* deposition, float* erosion) {
  sycl::buffer<float, 2> density = make_buffer(const_cast<float*>(spawn_density), range, queue, false);
  sycl::buffer<float, 2> erosion_grid = make_buffer(erosion, range, queue, true);
  sycl::buffer<float, 2> deposition_grid = make_buffer(deposition, range, queue, true);
  sycl::buffer<float, 2> flow_grid = make_buffer(flow, range, queue, true);
  sycl::buffer<float, 2> height_grid = make_buffer(heights, range, queue, true);
  // The shaping step keeps a flow mask only where a spawn density says where particles go.
  const sycl::range<2> mask_range = density.size() != 1 ? range : sycl::range<2>(1, 1);
  // Without a density the masks shrink to one cell, so no full-size grids are allocated that the
  // shaping step would not read.
  sycl::buffer<float, 2> mask(mask_range), mask_next(mask_range);
  return LaplacianLevel(height_grid, flow_grid, deposition_grid, erosion_grid, density, mask, mask_next, &queue);
}

// Rows come first, then columns, matching the grids' [row][column] order.
sycl::range<2> grid_range(const Parameters& params) {
  return {static_cast<std::size_t>(static_cast<std::int64_t>(params.height)),
          static_cast<std::size_t>(static_cast<std::int64_t>(params.width))};
}

}  // namespace

level_work::level_work(std::uint32_t particle_count, std::int64_t rows)
    : particles(sycl::range<1>(particle_count)),
      // A filed list may need three entries per particle.
      active(sycl::range<1>(std::size_t{particle_count} * 3)),
      next_active(sycl::range<1>(std::size_t{particle_count} * 3)),
      counter(sycl::range<1>(1)),
      band_counters(sycl::range<1>(max_bands * band_counter_stride)),
      first_visits(sycl::range<1>(std::size_t{particle_count} * path_capacity)),
      bands(rows) {
  // flow and spawn add to the counter atomically, so it has to start at zero; no_init skips
  // reading the old contents.
  sycl::host_accessor{counter, sycl::write_only, sycl::no_init}[0] = 0;
  const sycl::host_accessor counts{band_counters, sycl::write_only, sycl::no_init};
  // This clears every slot, including the padding between the strided counters.
  std::fill(counts.get_pointer(), counts.get_pointer() + counts.size(), 0u);
}

void level_work::list(const list_layout& layout, const band_counts& counts) {
  listed = layout;
  // For example, counts {2, 3, 1} over three bands give filing bases 0, 5 and 11, using 15 of the
  // 18 entries (three per particle) that were allocated.
  filing = list_layout::filing(counts, bands.count);
}

void level_work::list_by_band(const std::vector<std::int32_t>& band_of) {
  band_counts counts{};
  // Every band_of value must lie in [0, bands.count).
  for (const std::int32_t band : band_of) ++counts[band];
  const list_layout layout = list_layout::exact(counts, bands.count);
  {
    const sycl::host_accessor entries{active, sycl::write_only, sycl::no_init};
    band_counts placed{};
    for (std::size_t j = 0; j < band_of.size(); ++j)
      entries[layout.base[band_of[j]] + placed[band_of[j]]++] = static_cast<std::uint32_t>(j);
  }
  list(layout, counts);
}

// directions reads parameters.seed directly, and params is stored unlimited; its feature size is
// limited later.
ParallelErosion::ParallelErosion(sycl::queue& queue, const Parameters& parameters, float* heights,
                                 const float* spawn_density, float* flow_grid, float* deposition, float* erosion,
                                 const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::parallel_erosion),
      root(root_level(queue, grid_range(parameters), heights, spawn_density, flow_grid, deposition, erosion)),
      directions(create_random_directions(direction_count, parameters.seed, queue)),
      params(parameters) {}

sycl::buffer<sycl::vec<float, 2>, 1> ParallelErosion::create_random_directions(unsigned int n, int seed,
                                                                               sycl::queue queue) {
  std::vector<sycl::vec<float, 2>> table(n, sycl::vec<float, 2>{0.0f, 0.0f});
  const float reciprocal = 1.0f / static_cast<float>(n);
  for (unsigned int i = 0; i < n; ++i) {
    // Angle i is 2πi/n, so n = 4 gives approximately (1,0), (0,1), (-1,0), (0,-1).
    const float angle = reciprocal * (6.2831855f * static_cast<float>(i));
    table[i] = {std::cos(angle), std::sin(angle)};
  }
  // The order of the entries depends only on the seed.
  seeded_shuffle(std::span(table), static_cast<std::uint32_t>(seed));
  sycl::buffer<sycl::vec<float, 2>, 1> result{sycl::range<1>(n)};
  {
    // Destroying the source waits for the copy, so the host table outlives every read of it.
    sycl::buffer<sycl::vec<float, 2>, 1> source(table.data(), sycl::range<1>(n));
    // A kernel copies the table into result, so result does not depend on host memory once table
    // is gone.
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor to{result, cgh, sycl::write_only, sycl::no_init};
      const sycl::accessor from{source, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) { to[i] = from[i]; });
    });
  }
  return result;
}

}  // namespace parallel_erosion
