#include "arrakis.hpp"

#include <cstdint>

#include "avalanche_launch.hpp"
#include "blur/fastblur.hpp"
#include "saltation_launch.hpp"
#include "sand_delta_launch.hpp"
#include "trails_launch.hpp"
#include "wind_field_launch.hpp"

namespace arrakis {

namespace {

// The caller's grid as the level's handle: in place on a CPU device, copied there and back elsewhere.
device_grid caller_grid(sycl::range<2> size, sycl::queue& queue, float* grid) {
  return device_grid(size, queue, grid, true, true);
}

// Both box passes of the blur along rows, the second writing transposed, twice: height filtered twice along each
// axis into blurred_height, in its orientation.
void blur_surface(sycl::queue& queue, const device_grid& height, const device_grid& scratch,
                  const device_grid& blurred_height, std::int32_t width) {
  constexpr float radius = 12.0f;
  blur::detail::fastblur_half_pass<true, true>(queue, height->data, scratch->data, width, radius);
  blur::detail::fastblur_half_pass<true, false>(queue, scratch->data, blurred_height->data, width, radius);
  blur::detail::fastblur_half_pass<true, true>(queue, blurred_height->data, scratch->data, width, radius);
  blur::detail::fastblur_half_pass<true, false>(queue, scratch->data, blurred_height->data, width, radius);
}

constexpr int avalanche_substeps = 10;
constexpr int steep_substeps = 8;  // the sub-steps that slide only what lies above the talus

}  // namespace

Arrakis::Arrakis(sycl::queue& queue, float* height, float* sand, float* trails, const Parameters& params,
                 const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::arrakis),
      kernel_queue(queue),
      size(params.height, params.width),
      level(caller_grid(size, queue, height), caller_grid(size, queue, sand), caller_grid(size, queue, trails), queue),
      parameters(params) {}

void Arrakis::process() {
  const float iterations = iterations_of(parameters);
  plan_work(static_cast<double>(static_cast<std::uint64_t>(static_cast<std::int32_t>(iterations)) * size[0] * size[1]));
  simulation(iterations, level);
}

void Arrakis::simulation(float iterations, LaplacianLevel& state) {
  const auto width = static_cast<std::int32_t>(state.size[1]), rows = static_cast<std::int32_t>(state.size[0]);
  const float cell_height_scale = cell_height_scale_of(parameters);
  const float talus = talus_of(parameters.repose_angle, cell_height_scale);
  const auto count = static_cast<std::int32_t>(iterations);

  const device_grid blur_scratch(state.size, kernel_queue), exposure(state.size, kernel_queue),
      blurred_height(state.size, kernel_queue), wind_x(state.size, kernel_queue), wind_y(state.size, kernel_queue);
  const sand_delta_grid sand_delta(state.size, kernel_queue);
  // The avalanche sub-steps gather what each cell receives and apply it at once, which a cell cannot do in the
  // grids its neighbours still read: they alternate with a second pair, an even number of times.
  const device_grid next_height(state.size, kernel_queue), next_sand(state.size, kernel_queue);
  static_assert(avalanche_substeps % 2 == 0, "the sub-steps end in the level's grids");
  for (std::int32_t i = 0; i < count; ++i) {
    blur_surface(kernel_queue, state.height, blur_scratch, blurred_height, width);
    launch_wind_field(kernel_queue, state.height, blurred_height, cell_height_scale, wind_x, wind_y, exposure);
    launch_saltation(kernel_queue, state.sand, exposure, wind_x, wind_y, cell_height_scale,
                     static_cast<std::uint32_t>(i), sand_delta);
    launch_apply_sand_delta(kernel_queue, state.sand, sand_delta, state.height, state.bedrock);
    for (int s = 0; s < avalanche_substeps; ++s) {
      const avalanche_rule rule = s < steep_substeps ? avalanche_rule{talus, false} : avalanche_rule{0.0f, true};
      const bool from_level = s % 2 == 0;
      const device_grid& height = from_level ? state.height : next_height;
      const device_grid& sand = from_level ? state.sand : next_sand;
      const device_grid& to_height = from_level ? next_height : state.height;
      const device_grid& to_sand = from_level ? next_sand : state.sand;
      launch_avalanche_applied(kernel_queue, width, rows, height->data, sand->data, state.bedrock->data,
                               to_height->data, to_sand->data, rule);
    }
    if (count_work(static_cast<double>(state.size[0] * state.size[1]))) return;
  }
  // Without an iteration the winds were never written: the trails stay as the level cleared them.
  if (count == 0) return;
  deposit_trails(kernel_queue, width, rows, wind_x->data, wind_y->data, state.trails->data);
}

}  // namespace arrakis
