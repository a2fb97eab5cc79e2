// ParallelErosionSimulation: particle erosion of the caller's terrain.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "parallel_erosion/parallel_erosion.hpp"
#include "pelorin_terrain.h"

namespace {

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

// Every float the run reads (the reserved fields may hold anything).
bool all_finite(const parallel_erosion::Parameters& p) {
  for (const float value : {p.terrain_size, p.height_scale, p.feature_size, p.iterations, p.erosion_strength,
                            p.shape_strength, p.shape_factor, p.shape_scale, p.slope_factor, p.slope_limit_angle,
                            p.flat_deposition, p.flat_angle, p.band_deposition, p.band_angle, p.capacity_blend})
    if (!std::isfinite(value)) return false;
  return true;
}

// Why the run cannot start, or an empty text when it can.
std::string_view refusal(PelorinQueue* queue, const float* heights, const float* flow, const float* deposition,
                         const float* erosion, const parallel_erosion::Parameters* params) {
  if (queue == nullptr) return "no queue";
  if (heights == nullptr || flow == nullptr || deposition == nullptr || erosion == nullptr)
    return "a heights, flow, deposition or erosion grid is missing";
  if (params == nullptr) return "no parameters";
  if (params->width <= 0 || params->height <= 0) return "width and height must be positive";
  if (!all_finite(*params)) return "every parameter must be a finite number";
  if (!finite_positive(params->terrain_size)) return "terrain_size must be positive";
  if (!finite_positive(params->height_scale)) return "height_scale must be positive";
  if (params->feature_size < 0.0f) return "feature_size must not be negative";
  if (params->shape_scale < 0.0f) return "shape_scale must not be negative";
  return {};
}

}  // namespace

extern "C" PELORIN_API RunStatus ParallelErosionSimulation(PelorinQueue* handle, float* heights,
                                                           const float* spawn_density, float* flow,
                                                           float* deposition, void* /*unused*/, float* erosion,
                                                           const ParallelErosionParameters* parameters,
                                                           const Callbacks* callbacks) {
  if (callbacks == nullptr) return RUN_FAILED;
  try {
    callbacks->info("1");
    if (const std::string_view reason = refusal(handle, heights, flow, deposition, erosion, parameters);
        !reason.empty())
      return refuse_run(callbacks, reason);
    const Callbacks record = *callbacks;
    const parallel_erosion::Parameters params = *parameters;
    sycl::queue& queue = *queue_of(handle);
    constexpr std::uint64_t bytes_per_cell = 20;
    const std::uint64_t estimate =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(params.width) * params.height) * bytes_per_cell;
    return run_export(queue, record, module_id::parallel_erosion, estimate, cancellation::reported, [&] {
      parallel_erosion::ParallelErosion run(queue, params, heights, spawn_density, flow, deposition, erosion, record);
      run.erode();
      return run.cancelled;
    });
  } catch (...) {
    return RUN_FAILED;  // the host's info callback failed
  }
}
