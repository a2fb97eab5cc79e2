/*
 * Holds the table of export runs that the comparison drives and builds the grids every run starts
 * from. Each runner looks its export up by name in the loaded library, copies the terrain into a
 * grid the export writes in place, and makes fresh output grids of the same shape. It sets the
 * example host's demo parameters for that shape, calls the export on the target queue with silent
 * callbacks, and returns the status with each output under the export's own name. Callers get the
 * inputs once from make_case_inputs and pass them, with a library_queue, to each row's run.
 */
#include "export_cases.hpp"

#include <cstdint>
#include <utility>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"

namespace {

// The example host's default seed.
constexpr std::uint32_t terrain_seed = 1;

// The exports take 32-bit sizes, so the grid's std::size_t sides are narrowed here for every
// parameter block.
std::int32_t width_of(const float_grid& grid) { return static_cast<std::int32_t>(grid.width); }
std::int32_t height_of(const float_grid& grid) { return static_cast<std::int32_t>(grid.height); }
// Every output buffer is a grid of its own with the input's shape, so no two outputs of one run
// share cells.
float_grid zeros_like(const float_grid& grid) { return float_grid(grid.width, grid.height); }

// Each export as the example host calls it; a null optional input is left out.

run_result particle_erosion(const library_queue& target, const float_grid& terrain, const float* spawn_density) {
  // The symbol is looked up on every run, not cached, so each runner works with whatever library
  // the target names.
  const auto simulation = target.exports.symbol<decltype(ParallelErosionSimulation)>("ParallelErosionSimulation");
  // heights is a copy, so the export changes it and not in.terrain, which later cases in the table
  // still read.
  float_grid heights = terrain, flow = zeros_like(terrain), deposition = zeros_like(terrain),
             erosion = zeros_like(terrain);
  const ParallelErosionParameters p = demo_erosion_parameters(width_of(terrain), height_of(terrain));
  const RunStatus status = simulation(target.queue, heights.cells.data(), spawn_density, flow.cells.data(),
                                      deposition.cells.data(), nullptr, erosion.cells.data(), &p, &silent_callbacks());
  return {status,
          {{"heights", std::move(heights)},
           {"flow", std::move(flow)},
           {"deposition", std::move(deposition)},
           {"erosion", std::move(erosion)}}};
}

run_result thermal_erosion(const library_queue& target, const float_grid& terrain, const float* erosion_mask,
                           const float* sediment_mask) {
  const auto simulation = target.exports.symbol<decltype(ThermalSimulation)>("ThermalSimulation");
  float_grid heights = terrain, sediment = zeros_like(terrain), erosion = zeros_like(terrain);
  ThermalParameters p = demo_thermal_parameters(width_of(terrain), height_of(terrain));
  // The flags follow the pointers, so the "no masks" case runs with both flags off and "both
  // masks" with both on.
  p.use_erosion_mask = erosion_mask != nullptr;
  p.use_sediment_mask = sediment_mask != nullptr;
  const RunStatus status = simulation(target.queue, heights.cells.data(), sediment.cells.data(), erosion.cells.data(),
                                      erosion_mask, sediment_mask, &p, &silent_callbacks());
  return {status,
          {{"heights", std::move(heights)}, {"sediment", std::move(sediment)}, {"erosion", std::move(erosion)}}};
}

run_result thermal_shaping(const library_queue& target, const float_grid& terrain, const float* mask) {
  const auto shape = target.exports.symbol<decltype(ThermalShaper_Process)>("ThermalShaper_Process");
  float_grid heights = terrain;
  const ThermalShaperParameters p = demo_shaper_parameters(width_of(terrain), height_of(terrain));
  const RunStatus status = shape(target.queue, heights.cells.data(), mask, &p, &silent_callbacks());
  return {status, {{"heights", std::move(heights)}}};
}

// The flow map's visits are whole numbers, so its bits do not depend on the threads (the colour transport's sums,
// whose rounding does, are left out).
run_result flow_map(const library_queue& target, const float_grid& terrain, const float* seed_mask) {
  const auto simulation = target.exports.symbol<decltype(FlowSimulation)>("FlowSimulation");
  float_grid map = zeros_like(terrain);
  const FlowParameters p = demo_flow_parameters(width_of(terrain), height_of(terrain));
  const RunStatus status =
      simulation(target.queue, terrain.cells.data(), map.cells.data(), seed_mask, &p, &silent_callbacks());
  return {status, {{"flow map", std::move(map)}}};
}

// The grid is taken by value: the filter overwrites this copy, which is then moved into the
// result, and the caller's speckled grid stays as it was.
run_result median_filtered(const library_queue& target, float_grid grid, const MedianFilterParameters& p) {
  const auto median_filter = target.exports.symbol<decltype(MedianFilter)>("MedianFilter");
  const RunStatus status = median_filter(target.queue, grid.cells.data(), &p);
  return {status, {{"grid", std::move(grid)}}};
}

run_result cellular_noise(const library_queue& target, const float_grid& terrain, std::int32_t generator,
                          const float* mask) {
  const auto render = target.exports.symbol<decltype(Cellular3D_Render)>("Cellular3D_Render");
  float_grid heights = terrain, ids = zeros_like(terrain);
  Cellular3DParameters p =
      demo_cellular_parameters(width_of(terrain), height_of(terrain), generator, mask != nullptr ? 0.4f : 0.0f);
  const RunStatus status =
      render(target.queue, heights.cells.data(), mask, ids.cells.data(), &p, &silent_callbacks());
  return {status, {{"heights", std::move(heights)}, {"ids", std::move(ids)}}};
}

// The median filter's parameters carry a single side, taken here from the width, which is why its
// cases are marked square-only.
std::uint32_t side_of(const float_grid& grid) { return static_cast<std::uint32_t>(grid.width); }

// Each export appears with its optional inputs absent and then present, and the rows run in this
// order. The masks come from case_inputs, so every case of one shape reads the same grids.
const export_case cases[] = {
    {"ParallelErosionSimulation", "no density", false,
     [](const library_queue& t, const case_inputs& in) { return particle_erosion(t, in.terrain, nullptr); }},
    {"ParallelErosionSimulation", "spawn density", false,
     [](const library_queue& t, const case_inputs& in) {
       // The first mask serves here as the spawn density.
       return particle_erosion(t, in.terrain, in.first_mask.cells.data());
     }},
    {"ThermalSimulation", "no masks", false,
     [](const library_queue& t, const case_inputs& in) { return thermal_erosion(t, in.terrain, nullptr, nullptr); }},
    {"ThermalSimulation", "both masks", false,
     [](const library_queue& t, const case_inputs& in) {
       return thermal_erosion(t, in.terrain, in.first_mask.cells.data(), in.second_mask.cells.data());
     }},
    {"ThermalShaper_Process", "no mask", false,
     [](const library_queue& t, const case_inputs& in) { return thermal_shaping(t, in.terrain, nullptr); }},
    {"ThermalShaper_Process", "mask", false,
     [](const library_queue& t, const case_inputs& in) {
       return thermal_shaping(t, in.terrain, in.first_mask.cells.data());
     }},
    {"FlowSimulation", "no mask", false,
     [](const library_queue& t, const case_inputs& in) { return flow_map(t, in.terrain, nullptr); }},
    {"FlowSimulation", "seed mask", false,
     [](const library_queue& t, const case_inputs& in) { return flow_map(t, in.terrain, in.first_mask.cells.data()); }},
    {"Cellular3D_Render", "xorshift, no mask", false,
     [](const library_queue& t, const case_inputs& in) { return cellular_noise(t, in.terrain, 1, nullptr); }},
    {"Cellular3D_Render", "linear congruential, mask", false,
     [](const library_queue& t, const case_inputs& in) {
       return cellular_noise(t, in.terrain, 0, in.first_mask.cells.data());
     }},
    {"MedianFilter", "radius 2, 2 passes", true,
     [](const library_queue& t, const case_inputs& in) {
       // This row uses the demo's median settings; the next two set the record's fields directly.
       return median_filtered(t, in.speckled, demo_median_parameters(side_of(in.speckled)));
     }},
    {"MedianFilter", "radius 1", true,
     [](const library_queue& t, const case_inputs& in) {
       return median_filtered(t, in.speckled, {side_of(in.speckled), 1, 1});
     }},
    {"MedianFilter", "radius 8", true,
     [](const library_queue& t, const case_inputs& in) {
       return median_filtered(t, in.speckled, {side_of(in.speckled), 8, 1});
     }},
};

}  // namespace

// Seeds 1, 2 and 3 give three different fractal grids: the terrain and the two masks. The speckled
// grid is built from the terrain with the terrain's own seed.
case_inputs make_case_inputs(std::size_t width, std::size_t height) {
  float_grid terrain = fractal_terrain(width, height, terrain_seed);
  float_grid speckled = with_speckles(terrain, terrain_seed);
  // The braces follow the field order of case_inputs: terrain, speckled, first_mask, second_mask.
  return {std::move(terrain), std::move(speckled), fractal_terrain(width, height, terrain_seed + 1),
          fractal_terrain(width, height, terrain_seed + 2)};
}

// The span views the static table, so it stays valid for the whole program.
std::span<const export_case> export_cases() { return cases; }
