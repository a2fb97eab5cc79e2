/*
 * Validates a stamp instancer record in three stages (its sizes, the caller's arrays, then each
 * instance's stamp and position) and estimates device memory. Each check returns a reason text or
 * none. instance_refusal reads instances[0] to instances[instance_count - 1], so it relies on a
 * record that refusal and array_refusal accepted.
 */
#include "parameters.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "frame/memory_estimate.hpp"
#include "stamp_footprint.hpp"

namespace stamp_instancer {

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width < 1 || params.height < 1) return "stamp instancing needs a width and height of at least 1";
  if (params.instance_count < 0) return "instance_count must not be negative";
  if (params.atlas_width < 0 || params.atlas_height < 0) return "the atlas size must not be negative";
  return std::nullopt;
}

std::optional<std::string_view> array_refusal(const Parameters& params, const float* atlas, const Instance* instances) {
  if (params.instance_count > 0 && (atlas == nullptr || instances == nullptr))
    return "instances need an atlas and an instance array";
  return std::nullopt;
}

namespace {

// Whether stamp k's values, stamp_pixels of them from element k x stamp_pixels on, lie within the atlas: the
// product (k + 1) x stamp_pixels may pass 64 bits, so it is compared by division.
bool stamp_within_atlas(std::int32_t stamp, std::uint64_t stamp_pixels, std::uint64_t atlas_cells) {
  if (stamp < 0) return false;
  // A zero stamp size fits any index of 0 or more. Otherwise, for example, 100 atlas cells and
  // 30-pixel stamps give 100 / 30 = 3, so stamps 0 to 2 pass and stamp 3 fails.
  return stamp_pixels == 0 || static_cast<std::uint64_t>(stamp) + 1 <= atlas_cells / stamp_pixels;
}

}  // namespace

std::optional<std::string> instance_refusal(const Parameters& params, const Instance* instances) {
  const std::uint64_t stamp_pixels = pixels_per_stamp(params);
  // refusal has kept both sizes at 0 or more, so the product of two int32 values fits in 64
  // unsigned bits.
  const std::uint64_t atlas_cells =
      static_cast<std::uint64_t>(params.atlas_width) * static_cast<std::uint64_t>(params.atlas_height);
  // The first failing instance is reported, with its index and stamp.
  for (std::int32_t n = 0; n < params.instance_count; ++n) {
    const Instance& instance = instances[n];
    if (!stamp_within_atlas(instance.stamp, stamp_pixels, atlas_cells))
      return fmt::format("instance {} has stamp {}, which does not lie within the atlas", n, instance.stamp);
    if (!std::isfinite(instance.x) || !std::isfinite(instance.y))
      return fmt::format("instance {} has a position that is not finite", n);
  }
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t grid_bytes_per_cell = 8, atlas_bytes_per_cell = 4, instance_bytes = sizeof(Instance);
  const std::uint64_t parts[] = {
      grid_memory_estimate(params.width, params.height, grid_bytes_per_cell),
      grid_memory_estimate(params.atlas_width, params.atlas_height, atlas_bytes_per_cell),
      grid_memory_estimate(params.instance_count, 1, instance_bytes),
  };
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  // When a part exceeds the room left below the maximum, the total stays at the maximum instead of
  // wrapping to a small value.
  for (const std::uint64_t part : parts) total = part > most - total ? most : total + part;
  return total;
}

}  // namespace stamp_instancer
