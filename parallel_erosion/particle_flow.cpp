// The flow launch and the rendering of its paths.
#include "kernels/accessor_pointer.hpp"
#include "kernels/device_atomic.hpp"
#include "kernels/fixed_point_sums.hpp"
#include "kernels/prefetch.hpp"
#include "parallel_erosion.hpp"
#include "path_rendering.hpp"
#include "particle_walk.hpp"

namespace parallel_erosion {

namespace {

static_assert(min_band_rows > steps_per_launch, "a launch must not carry a particle past a neighbouring band");

// Particles run in work-groups of four, each with its record copied into a local slot while it works.
constexpr std::size_t particles_per_group = 4;

sycl::nd_range<1> particle_launch(std::size_t count) {
  const std::size_t rounded = (count + particles_per_group - 1) / particles_per_group * particles_per_group;
  return {sycl::range<1>(rounded), sycl::range<1>(particles_per_group)};
}

// The cell a path point lies in.
inline std::int64_t cell_of(sycl::vec<float, 2> point, std::int64_t columns) {
  return static_cast<std::int64_t>(static_cast<std::int32_t>(point.y())) * columns +
         static_cast<std::int32_t>(point.x());
}

}  // namespace

path_constants ParallelErosion::level_path_constants(const level_values& values, std::int64_t columns) const {
  const float slope_scale =
      params.height_scale * static_cast<float>(static_cast<std::int32_t>(columns)) / params.terrain_size;
  return {slope_scale,
          cell_ratio(params, static_cast<std::size_t>(columns)),
          values.strengths.erosion_strength,
          params.erosion_strength,
          params.slope_factor,
          values.tan_slope_limit,
          values.tan_flat,
          values.tan_band,
          params.flat_deposition,
          params.band_deposition,
          params.capacity_blend};
}

void ParallelErosion::flow(level_work& work, const level_values& values, sycl::buffer<float, 2>& heights,
                           sycl::buffer<float, 2>& visits, sycl::buffer<std::int32_t, 2>& path_weights,
                           sycl::buffer<std::int32_t, 2>& path_sums) {
  const std::int64_t columns = static_cast<std::int64_t>(heights.get_range()[1]);
  const std::int64_t rows = static_cast<std::int64_t>(heights.get_range()[0]);
  const path_constants constants = level_path_constants(values, columns);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor particles{work.particles, cgh, sycl::read_write};
    const sycl::accessor active{work.active, cgh, sycl::read_only};
    const sycl::accessor next_active{work.next_active, cgh, sycl::write_only};
    const sycl::accessor band_counters{work.band_counters, cgh, sycl::read_write};
    const sycl::accessor first_visits{work.first_visits, cgh, sycl::write_only};
    const sycl::accessor terrain{heights, cgh, sycl::read_only};
    const sycl::accessor visit_counts{visits, cgh, sycl::read_write};
    const sycl::accessor sums{path_sums, cgh, sycl::read_write};
    const sycl::accessor weights{path_weights, cgh, sycl::read_write};
    const sycl::accessor table{directions, cgh, sycl::read_only};
    const sycl::local_accessor<Particle, 1> slots{sycl::range<1>(particles_per_group), cgh};
    const list_layout listed = work.listed, filing = work.filing;
    const row_bands bands = work.bands;
    cgh.parallel_for(particle_launch(listed.count()), [=](sycl::nd_item<1> item) {
      const auto g = static_cast<std::uint32_t>(item.get_global_id(0));
      if (g >= listed.count()) return;
      const list_layout::entry listing = listed.entry_of(g);
      const std::uint32_t index = active[listing.index];
      Particle& p = slots[item.get_local_id(0)];
      copy_particle_fields(p, particles[index]);
      const terrain_view view{kernels::pointer_of(terrain), columns, rows};
      float* const counts = kernels::pointer_of(visit_counts);
      std::int32_t* const sum_cells = kernels::pointer_of(sums);
      std::int32_t* const weight_cells = kernels::pointer_of(weights);
      // The cells of the visits and of the path sums are fetched while the walk goes on, and added to after it.
      walk_particle(p, view, kernels::pointer_of(table), [&](std::int64_t row, std::int64_t column) {
        const std::int64_t cell = row * columns + column;
        kernels::prefetch_for_write(counts + cell);
        kernels::prefetch_for_write(sum_cells + cell);
        kernels::prefetch_for_write(weight_cells + cell);
      });
      for (int k = 0; k < p.steps; ++k)
        kernels::device_atomic<float>(counts[cell_of(p.path[k], columns)]).fetch_add(1.0f);

      // The path is rendered as soon as it is walked: the path sums are read by the merge alone, and nothing of
      // the walk depends on them.
      std::uint64_t* const owned = kernels::pointer_of(first_visits) + std::size_t{g} * path_capacity;
      for (int k = 0; k < path_capacity; ++k) owned[k] = no_cell;
      render_path(p, constants, [&](int point, float value, std::int32_t weight) {
        const std::int64_t cell = cell_of(p.path[point], columns);
        kernels::add_saturating(sum_cells[cell], kernels::to_fixed_point(value));
        // The point that gives a cell its first weight of the launch hands the cell to the merge.
        if (kernels::device_atomic<std::int32_t>(weight_cells[cell]).fetch_add(weight) == 0)
          owned[point] = static_cast<std::uint64_t>(cell);
      });

      if (!p.halted) {
        // Filed under the band it stopped in, or, should it have gone further, the nearer neighbour of the band it
        // was counted in: the filing has room for those.
        const std::int32_t band = listing.segment;
        const std::int32_t to = sycl::clamp(bands.of(p.position.y()), band - 1, band + 1);
        const std::uint32_t filed =
            kernels::device_atomic<std::uint32_t>(band_counter(band_counters, to)).fetch_add(1u);
        next_active[filing.base[to] + filed] = index;
      }
      copy_particle_fields(particles[index], p);
    });
  });
}

void ParallelErosion::render_flow(level_work& work, sycl::buffer<float, 2>& heights,
                                  sycl::buffer<std::int32_t, 2>& path_weights, sycl::buffer<std::int32_t, 2>& path_sums,
                                  sycl::buffer<float, 2>& erosion, sycl::buffer<float, 2>& deposition) {
  // The merge visits only the cells the launch's points reached, each once.
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor first_visits{work.first_visits, cgh, sycl::read_only};
    const sycl::accessor sums{path_sums, cgh, sycl::read_write};
    const sycl::accessor weights{path_weights, cgh, sycl::read_write};
    const sycl::accessor height_cells{heights, cgh, sycl::read_write};
    const sycl::accessor erosion_cells{erosion, cgh, sycl::read_write};
    const sycl::accessor deposition_cells{deposition, cgh, sycl::read_write};
    cgh.parallel_for(sycl::range<1>(std::size_t{work.listed.count()} * path_capacity), [=](sycl::id<1> i) {
      const std::uint64_t cell = first_visits[i];
      if (cell == no_cell) return;
      std::int32_t& sum = kernels::pointer_of(sums)[cell];
      std::int32_t& weight = kernels::pointer_of(weights)[cell];
      if (weight > 0) {
        // The weighted mean change of the points rendered into the cell.
        const float change = static_cast<float>(sum) * kernels::fixed_point_unit / static_cast<float>(weight);
        float& height = kernels::pointer_of(height_cells)[cell];
        float& layer = kernels::pointer_of(deposition_cells)[cell];
        float& removed = kernels::pointer_of(erosion_cells)[cell];
        height = height + change;
        layer = sycl::fmax(layer + (change > 0.0f ? change : 0.95f * change), 0.0f);
        removed = removed - sycl::fmin(change, 0.0f);
      }
      sum = 0;
      weight = 0;
    });
  });
}

}  // namespace parallel_erosion
