// The particle erosion: particles spawned level by level over a Laplacian pyramid walk downhill, carve and
// deposit along their paths, and each eroded level is merged back into its finer parent.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "laplacian_level.hpp"
#include "level_values.hpp"
#include "parameters.hpp"
#include "particle.hpp"
#include "particle_list.hpp"
#include "path_rendering.hpp"

namespace parallel_erosion {

// The working buffers of one level: the particles of an iteration, the two active lists with their layouts, the
// counters and the cells that the latest launch's points were first to reach.
struct level_work {
  // For up to particle_count particles on a level of the given rows. The counters start at zero.
  level_work(std::uint32_t particle_count, std::int64_t rows);

  // Takes layout as the list of the next launch, whose particles lie counts[b] in band b.
  void list(const list_layout& layout, const band_counts& counts);
  // Lists particles 0 .. band_of.size() - 1 from the host, particle j under band band_of[j].
  void list_by_band(const std::vector<std::int32_t>& band_of);

  sycl::buffer<Particle, 1> particles;
  sycl::buffer<std::uint32_t, 1> active;       // particles to move in the next launch
  sycl::buffer<std::uint32_t, 1> next_active;  // receives the survivors of a launch, filed by band
  sycl::buffer<std::uint32_t, 1> counter;      // particles kept by a spawn with density
  // Per band (band_counter_stride apart): the particles a spawn with density kept in it, or a launch filed under it.
  sycl::buffer<std::uint32_t, 1> band_counters;
  // Per listed particle and path point: the linear index of the cell the point was first to reach in the
  // launch, which the merge then owns, or no_cell.
  sycl::buffer<std::uint64_t, 1> first_visits;

  row_bands bands;
  list_layout listed;  // of active
  list_layout filing;  // of next_active: where the launch files each band's survivors
};

inline constexpr std::uint64_t no_cell = ~std::uint64_t{0};

class ParallelErosion : public ModuleBase {
 public:
  // Over the caller's grids; spawn_density may be null. Heights, flow, deposition and erosion are written back
  // when the object goes.
  ParallelErosion(sycl::queue& queue, const Parameters& parameters, float* heights, const float* spawn_density,
                  float* flow_grid, float* deposition, float* erosion, const Callbacks& callbacks);

  // Erodes every level from the coarsest to the root. False when the host cancelled.
  bool erode();
  // Places the iteration's particles and lists them in work.active; returns how many were kept.
  std::uint32_t spawn(LaplacianLevel& level, level_work& work, std::uint32_t base, std::uint32_t candidates);
  // One flow launch of the particles listed in work.active on a level of the given values: each walks, counts
  // its visits and renders its path into the path sums and weights; survivors are filed into work.next_active.
  void flow(level_work& work, const level_values& values, sycl::buffer<float, 2>& heights,
            sycl::buffer<float, 2>& visits, sycl::buffer<std::int32_t, 2>& path_weights,
            sycl::buffer<std::int32_t, 2>& path_sums);
  // After a launch: lists its survivors for the next one, clears the band counters and returns how many there are.
  static std::uint32_t take_survivors(level_work& work);
  // Merges the path sums of the launch just made into the level, visiting every cell its points reached once.
  void render_flow(level_work& work, sycl::buffer<float, 2>& heights, sycl::buffer<std::int32_t, 2>& path_weights,
                   sycl::buffer<std::int32_t, 2>& path_sums, sycl::buffer<float, 2>& erosion,
                   sycl::buffer<float, 2>& deposition);
  // The constants of path rendering on a level of the given values, columns wide.
  path_constants level_path_constants(const level_values& values, std::int64_t columns) const;

  LaplacianLevel root;                              // over the caller's grids
  sycl::buffer<sycl::vec<float, 2>, 1> directions;  // the walk's unit directions, shuffled by the seed
  // Called by erode_level once the level's iterations are done, with its visits (each point a particle recorded)
  // complete: how a benchmark counts a run's particle steps. Empty in the export's runs.
  std::function<void(LaplacianLevel&)> level_eroded;

 private:
  // The n evenly spaced unit directions, shuffled by the seed, in a device buffer.
  static sycl::buffer<sycl::vec<float, 2>, 1> create_random_directions(unsigned int n, int seed, sycl::queue queue);

  // Runs the level's iterations: spawn, flow launches with their rendering until no particle moves, shaping.
  void erode_level(LaplacianLevel& level, const level_values& values);
  // Lists every candidate of a spawn without density, slot j for candidate j, filed by band.
  void list_candidates(level_work& work, std::uint32_t base, std::uint32_t candidates, float width, float height);
  // Lists the particles 0 .. count - 1 that a spawn with density kept, counts[b] of them in band b, filed by band.
  void list_spawned(level_work& work, std::uint32_t count, const band_counts& counts);
  // The shaping step after an iteration; with a spawn density it works only along the flow mask, which it
  // spreads into shape_mask_next.
  template <bool WithSpawnDensity>
  void shape(const level_values& values, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& visits,
             sycl::buffer<float, 2>& shape_delta, sycl::buffer<float, 2>& shape_mask,
             sycl::buffer<float, 2>& shape_mask_next, sycl::buffer<float, 2>& erosion);

  Parameters params;  // with its feature size limited once the run starts
};

}  // namespace parallel_erosion
