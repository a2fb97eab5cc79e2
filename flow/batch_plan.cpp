#include "batch_plan.hpp"

#include <algorithm>
#include <cmath>

namespace flow {

float long_walk_length(std::int32_t width, float walk_length_factor) {
  return std::fma(static_cast<float>(width), walk_length_factor, 2.0f);
}

std::uint32_t long_walk_steps(float long_length) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(long_length));
}

batch_plan::batch_plan(std::int32_t points, std::int32_t width, std::int32_t height, float walk_length_factor)
    : points_(points),
      batch_size_(points / most_batches + (points % most_batches != 0 ? 1 : 0)),
      long_share_(std::min(points, most_long_walks) / most_batches),
      long_length_(long_walk_length(width, walk_length_factor)),
      short_length_(long_length_ < short_walk_length_cap ? long_length_ : short_walk_length_cap) {
  const auto cells = static_cast<float>(static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(width));
  weight_offset_ = -0.25f - 0.7f * static_cast<float>(points) / cells;
}

batch batch_plan::at(std::int32_t first) const {
  const std::int32_t count = std::min(batch_size_, points_ - first);
  const std::int32_t short_count = std::max(count - long_share_, 0);
  const std::int32_t long_count = std::min(long_share_, count);
  // steps: those of a batch with a full long share, short walks at their capped length. The weight moves x toward
  // points / steps by the fraction -weight_offset_; each fused multiply-add is part of its definition.
  const float steps =
      std::fma(short_length_, static_cast<float>(short_count), long_length_ * static_cast<float>(long_share_));
  const float inverse = 1.0f / steps;
  const float x = inverse * ((short_length_ + long_length_) * static_cast<float>(short_count + long_share_));
  const float y = std::fma(-static_cast<float>(points_), inverse, x);
  return {first, short_count, long_count, std::fma(weight_offset_, y, x)};
}

}  // namespace flow
