#include "parameters.hpp"

#include "ao_directions.hpp"
#include "frame/memory_estimate.hpp"
#include "shadow_samples.hpp"

namespace lighting {

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "shading needs a width and height of at least 1";
  if (shadow_pass_runs(params) || occlusion_pass_runs(params)) {
    if (params.height != params.width) return "shadows and ambient occlusion need a square grid";
    if (params.width > 32767) return "shadows and ambient occlusion take grids at most 32767 cells wide";
  }
  if (shadow_pass_runs(params) && shadow_sample_count(params.shadow_samples) > std::uint64_t{shadow_sample_capacity})
    return "shadow_samples above 17 select more than 1024 light samples";
  if (occlusion_pass_runs(params) && ao_subdivisions_used(params) > max_ao_subdivisions)
    return "ambient occlusion takes at most 8 icosphere subdivisions";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 72;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace lighting
