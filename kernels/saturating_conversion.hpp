// Floats to 32-bit integers without undefined behaviour: values beyond the range saturate and NaN gives 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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

// The index of the slot that holds position v along an axis of count slots: v truncated toward zero and clamped
// into [0, count - 1], NaN giving 0. count is at least 1.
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
