// The erosion driver and the level loop.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "kernels/device_atomic.hpp"
#include "kernels/kernel_random.hpp"
#include "level_plan.hpp"
#include "parallel_erosion.hpp"
#include "particle_walk.hpp"
#include "resampling/coarsest_first.hpp"

namespace parallel_erosion {

namespace {

constexpr std::size_t cells_per_particle = 256;
constexpr float visits_to_flow = 0.001f;  // flow output per visit, up to 1

// Seed multipliers of a candidate's position and of its spawn density draw.
constexpr std::uint32_t position_seed_factor = 111143u;
constexpr std::uint32_t density_seed_factor = 111187u;

// The planned work of a level: its cells times its iterations, as the level loop counts it.
double level_work_amount(sycl::range<2> level_range, std::int32_t iterations) {
  return static_cast<double>(static_cast<std::uint64_t>(level_range.size()) * static_cast<std::uint64_t>(iterations));
}

}  // namespace

bool ParallelErosion::erode() {
  params = with_limited_feature_size(params);
  const std::int32_t level_count = level_count_of(params);
  // The level of index k (0 at the root) is worked after level_count - 1 - k coarser ones.
  const auto plan_level = [&](const LaplacianLevel& level, std::int32_t levels_done) {
    plan_work(level_work_amount(level.range, values_of_level(params, levels_done).iterations));
  };

  plan_level(root, level_count - 1);
  std::int32_t level_index = 0;  // of the level being worked, 0 at the root
  // After a cancellation no further level is merged; the level the last merge wrote into is the last one worked,
  // and runs no iteration.
  resampling::run_coarsest_first(
      root, level_count - 1,
      [&](LaplacianLevel& finer, int depth) {
        std::unique_ptr<LaplacianLevel> level(new LaplacianLevel(queue, &finer));
        plan_level(*level, level_count - 1 - depth);
        return level;
      },
      [&](LaplacianLevel& level, int levels_done) {
        erode_level(level, values_of_level(params, levels_done));
        level_index = level_count - 1 - levels_done;
      },
      [&](LaplacianLevel& level) { level.reconstruct_previous_level(params, level_index); }, [&] { return cancelled; });
  if (cancelled) return false;

  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor visits{root.flow, cgh, sycl::read_write};
    cgh.parallel_for(root.range,
                     [=](sycl::id<2> cell) { visits[cell] = sycl::fmin(visits_to_flow * visits[cell], 1.0f); });
  });
  return true;
}

void ParallelErosion::erode_level(LaplacianLevel& level, const level_values& values) {
  const std::size_t cells = level.range.size();
  const auto candidates =
      static_cast<std::uint32_t>(std::clamp<std::size_t>(cells / cells_per_particle, 1, UINT32_MAX / path_capacity));
  level_work work(candidates, static_cast<std::int64_t>(level.range[0]));

  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sums{level.path_sums, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor weights{level.path_weights, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(level.path_sums.get_range(), [=](sycl::id<2> cell) {
      sums[cell] = 0;
      weights[cell] = 0;
    });
  });

  std::uint32_t base = 0;
  for (std::int32_t i = 0; i < values.iterations && !cancelled; ++i) {
    for (std::uint32_t count = spawn(level, work, base, candidates); count > 0; count = take_survivors(work)) {
      flow(work, values, level.heights, level.flow, level.path_weights, level.path_sums);
      render_flow(work, level.heights, level.path_weights, level.path_sums, level.erosion, level.deposition);
    }
    if (params.shape_strength > 0.0f) {
      // The flow mask comes with the root's spawn density.
      if (root.has_spawn_density()) {
        shape<true>(values, level.heights, level.flow, level.shape_delta, level.shape_mask, level.shape_mask_next,
                    level.erosion);
        std::swap(level.shape_mask, level.shape_mask_next);
      } else {
        shape<false>(values, level.heights, level.flow, level.shape_delta, level.shape_mask, level.shape_mask_next,
                     level.erosion);
      }
    }
    if (count_work(static_cast<double>(cells))) break;
    base += candidates;
  }
  if (level_eroded) level_eroded(level);
}

namespace {

// Reads the band counters; with clear, sets them to 0 for the next kernel.
band_counts read_band_counts(level_work& work, bool clear) {
  const sycl::host_accessor counters{work.band_counters};
  band_counts counts{};
  for (std::int32_t b = 0; b < work.bands.count; ++b) {
    std::uint32_t& counter = band_counter(counters, b);
    counts[b] = clear ? std::exchange(counter, 0u) : counter;
  }
  return counts;
}

// Where candidate id of a spawn lands on a level of the given size: (x, y) in cells.
sycl::vec<float, 2> spawn_position(std::uint32_t seed, std::uint32_t id, float width, float height) {
  std::uint32_t state = kernel_random::start_state(seed * position_seed_factor + id);
  const float x = width * kernel_random::draw(state);
  const float y = height * kernel_random::draw(state);
  return {x, y};
}

}  // namespace

std::uint32_t ParallelErosion::take_survivors(level_work& work) {
  std::swap(work.active, work.next_active);
  const band_counts filed = read_band_counts(work, true);
  work.list(work.filing.filled(filed), filed);
  return work.listed.count();
}

std::uint32_t ParallelErosion::spawn(LaplacianLevel& level, level_work& work, std::uint32_t base,
                                     std::uint32_t candidates) {
  const bool with_density = level.has_spawn_density();
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor particles{work.particles, cgh, sycl::write_only};
    const sycl::accessor counter{work.counter, cgh, sycl::read_write};
    const sycl::accessor band_counters{work.band_counters, cgh, sycl::read_write};
    const sycl::accessor density{level.spawn_density, cgh, sycl::read_only};
    const row_bands bands = work.bands;
    const std::int32_t columns = static_cast<std::int32_t>(level.range[1]);
    const std::int32_t rows = static_cast<std::int32_t>(level.range[0]);
    const float width = static_cast<float>(columns), height = static_cast<float>(rows);
    const auto seed = static_cast<std::uint32_t>(params.seed);
    cgh.parallel_for(sycl::range<1>(candidates), [=](sycl::id<1> j) {
      const std::uint32_t id = base + static_cast<std::uint32_t>(j[0]);
      const sycl::vec<float, 2> position = spawn_position(seed, id, width, height);
      const float x = position.x(), y = position.y();
      std::uint32_t slot = static_cast<std::uint32_t>(j[0]);
      if (with_density) {
        std::uint32_t density_state = kernel_random::start_state(seed * density_seed_factor + id);
        const float chance = kernel_random::draw(density_state);
        // A draw of 1 lands on the far border; its density is read from the last row or column.
        const auto row = static_cast<std::int32_t>(sycl::fmin(y, static_cast<float>(rows - 1)));
        const auto column = static_cast<std::int32_t>(sycl::fmin(x, static_cast<float>(columns - 1)));
        if (!(density[row][column] > chance)) return;
        slot = kernels::device_atomic<std::uint32_t>(counter[0]).fetch_add(1u);
        kernels::device_atomic<std::uint32_t>(band_counter(band_counters, bands.of(y))).fetch_add(1u);
      }
      Particle& p = particles[slot];
      p.position = {x, y};
      p.id = id;
      p.steps = 0;
      p.total_steps = 0;
      p.uphill_steps = 0;
      p.stuck = false;
      p.halted = false;
      p.carved_height = unset_carved_height;
      p.previous_height = 0.0f;
      p.sediment = 0.0f;
      p.deposit = 0.0f;
      p.direction = static_cast<std::int32_t>(id & (direction_count - 1));
      for (auto& point : p.path) point = {0.0f, 0.0f};
    });
  });
  if (!with_density) {
    list_candidates(work, base, candidates, static_cast<float>(level.range[1]), static_cast<float>(level.range[0]));
    return candidates;
  }
  std::uint32_t count = 0;
  {
    const sycl::host_accessor counter{work.counter};
    count = std::exchange(counter[0], 0u);
  }
  list_spawned(work, count, read_band_counts(work, false));
  return count;
}

void ParallelErosion::list_candidates(level_work& work, std::uint32_t base, std::uint32_t candidates, float width,
                                      float height) {
  // Every candidate is kept in its own slot, so the host knows each one's band without waiting for the spawn.
  const auto seed = static_cast<std::uint32_t>(params.seed);
  std::vector<std::int32_t> band_of(candidates);
  for (std::uint32_t j = 0; j < candidates; ++j)
    band_of[j] = work.bands.of(spawn_position(seed, base + j, width, height).y());
  work.list_by_band(band_of);
}

void ParallelErosion::list_spawned(level_work& work, std::uint32_t count, const band_counts& counts) {
  const list_layout layout = list_layout::exact(counts, work.bands.count);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor particles{work.particles, cgh, sycl::read_only};
    const sycl::accessor active{work.active, cgh, sycl::write_only};
    const sycl::accessor band_counters{work.band_counters, cgh, sycl::read_write};
    const row_bands bands = work.bands;
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
      const std::int32_t band = bands.of(particles[slot].position.y());
      // Counting the spawn's count back down leaves the counters at 0 for the first flow launch.
      const std::uint32_t place =
          kernels::device_atomic<std::uint32_t>(band_counter(band_counters, band)).fetch_sub(1u) - 1u;
      active[layout.base[band] + place] = static_cast<std::uint32_t>(slot[0]);
    });
  });
  work.list(layout, counts);
}

}  // namespace parallel_erosion
