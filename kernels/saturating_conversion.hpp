// Floats to 32-bit integers without undefined behaviour: values beyond the range saturate and NaN gives 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "simd/lane_vectors.hpp"

namespace kernels {

// v truncated toward zero; at least 2^31 gives INT32_MAX, at most -2^31 gives INT32_MIN, NaN gives 0.
inline std::int32_t saturating_int32(float v) {
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(v);
}

// v truncated toward zero as an unsigned value; at least 2^32 gives UINT32_MAX, negatives and NaN give 0.
inline std::uint32_t saturating_uint32(float v) {
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(v);
}

// The slots of an axis of count slots (at least 1) that positions land in, as saturating_index gives them. What
// depends on the count alone is worked out once, so that a loop over positions keeps a few vector instructions.
class slot_axis {
 public:
  explicit slot_axis(std::uint32_t count)
      : last_(std::min<std::uint32_t>(count - 1, std::numeric_limits<std::int32_t>::max())),
        last_float_(static_cast<float>(last_ >> unheld_bits(last_) << unheld_bits(last_))) {}

  // A position above the largest float not above the last slot is past that slot; any other truncates exactly.
  std::uint32_t operator()(float v) const {
    const float inside = v > 0.0f ? (v < last_float_ ? v : last_float_) : 0.0f;  // NaN to 0
    return v > last_float_ ? last_ : static_cast<std::uint32_t>(static_cast<std::int32_t>(inside));
  }

  // Eight positions at once, each slot as the one-position form gives it (all at most INT32_MAX).
  simd::int8 operator()(simd::float8 v) const {
    const simd::float8 zero = 0.0f, last_float = last_float_;
    const simd::float8 inside = v > zero ? (v < last_float ? v : last_float) : zero;  // NaN to 0
    return v > last_float ? simd::int8(static_cast<std::int32_t>(last_)) : __builtin_convertvector(inside, simd::int8);
  }

 private:
  // The low bits of n that a float cannot hold.
  static int unheld_bits(std::uint32_t n) { return std::max(0, static_cast<int>(std::bit_width(n)) - 24); }

  std::uint32_t last_;  // the last slot, at most INT32_MAX as positions saturate there
  float last_float_;
};

// The index of the slot that holds position v along an axis of count slots: v truncated toward zero and clamped
// into [0, count - 1], NaN giving 0. count is at least 1. Gives slot_axis's slots; one position at a time its
// branches, nearly always taken the same way, cost less than slot_axis's chain of selects: particle steps that
// find a few slots each ran a quarter faster this way.
inline std::uint32_t saturating_index(float v, std::uint32_t count) {
  const std::int32_t truncated = saturating_int32(v);
  if (truncated <= 0) return 0;
  return static_cast<std::uint32_t>(truncated) < count ? static_cast<std::uint32_t>(truncated) : count - 1;
}

// ceil(v) as a count of runs: NaN and anything up to 0 run none, huge counts saturate at INT32_MAX.
inline std::int32_t whole_count(float v) {
  const std::int32_t count = saturating_int32(std::ceil(v));
  return count > 0 ? count : 0;
}

}  // namespace kernels
