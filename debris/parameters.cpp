#include "parameters.hpp"

#include <cmath>

namespace debris {

namespace {

// A rock's height scales with 0.3 - 0.1 x size / max_size: a size past 3 x max_size would turn it negative, the rock
// upside down and its floor far above the terrain, up to infinity.
constexpr double largest_relative_size = 3.0;

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.resolution == 0) return "resolution must be at least 1";
  // The bytes of a grid must be countable in 64 bits.
  if (params.resolution >= 0x80000000u) return "resolution must be below 2^31";
  const struct {
    bool usable;
    std::string_view text;
  } fields[] = {
      {std::isfinite(params.extent) && params.extent > 0.0f, "extent must be finite and above 0"},
      {std::isfinite(params.height_scale) && params.height_scale > 0.0f, "height_scale must be finite and above 0"},
      {std::isfinite(params.max_size) && params.max_size > 0.0f, "max_size must be finite and above 0"},
      // A rock rises up to about 0.3 x size / height_scale grid units: for the largest rocks' heights to be floats,
      // their sizes in grid units must be.
      {std::isfinite(params.max_size / params.height_scale), "max_size / height_scale must be finite"},
      {std::isfinite(params.min_size) && params.min_size >= 0.0f, "min_size must be finite and not negative"},
      {params.min_size <= largest_relative_size * params.max_size, "min_size must be at most 3 x max_size"},
      {std::isfinite(params.friction), "friction is not finite"},
      {std::isfinite(params.deflection), "deflection is not finite"},
  };
  for (const auto& field : fields)
    if (!field.usable) return field.text;
  return std::nullopt;
}

}  // namespace debris
