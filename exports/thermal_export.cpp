// ThermalSimulation: thermal erosion of the caller's heightfield, with its loose layer and erosion as results.
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "thermal/thermal.hpp"
#include "pelorin_terrain.h"

namespace {

// 17 floats per cell; saturated where the product would not fit.
std::uint64_t memory_estimate(const thermal::Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 68;
  const std::uint64_t cells = static_cast<std::uint64_t>(params.width) * static_cast<std::uint64_t>(params.height);
  return cells > std::numeric_limits<std::uint64_t>::max() / bytes_per_cell ? std::numeric_limits<std::uint64_t>::max()
                                                                            : cells * bytes_per_cell;
}

bool finite_and_positive(float value) { return std::isfinite(value) && value > 0.0f; }

// Why a run cannot start, or null when it can.
const char* refusal(const PelorinQueue* queue, const float* heights, const float* sediment, const float* erosion,
                    const thermal::Parameters* params, const Callbacks* callbacks) {
  if (queue == nullptr || heights == nullptr || sediment == nullptr || erosion == nullptr || params == nullptr ||
      callbacks == nullptr)
    return "thermal simulation needs a queue, heights, sediment and erosion grids, parameters and callbacks";
  if (params->width < 1 || params->height < 1) return "thermal simulation grid width and height must be at least 1";
  if (!finite_and_positive(params->duration) || !finite_and_positive(params->world_size) ||
      !finite_and_positive(params->world_height))
    return "thermal simulation duration, world size and world height must be finite and positive";
  for (const float value : {params->erosion_rate, params->curvature, params->talus_angle, params->sediment_removal})
    if (!std::isfinite(value)) return "thermal simulation parameters must be finite numbers";
  // An infinite feature size asks for the deepest pyramid the grid allows; NaN asks for nothing.
  if (std::isnan(params->feature_size)) return "thermal simulation feature size must be a number";
  return nullptr;
}

}  // namespace

extern "C" PELORIN_API RunStatus ThermalSimulation(PelorinQueue* handle, float* heights, float* sediment,
                                                   float* erosion, const float* erosion_mask,
                                                   const float* sediment_mask, const ThermalParameters* parameters,
                                                   const Callbacks* callbacks) {
  if (const char* reason = refusal(handle, heights, sediment, erosion, parameters, callbacks))
    return refuse_run(callbacks, reason);
  sycl::queue& queue = *queue_of(handle);
  const thermal::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::thermal, memory_estimate(params), cancellation::reported, [&] {
    thermal::Thermal module(queue, heights, sediment, erosion, erosion_mask, sediment_mask, params, record);
    module.process();
    return module.cancelled;
  });
}
