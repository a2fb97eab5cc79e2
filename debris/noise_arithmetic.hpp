// The float arithmetic that the module's noises share: fractional part, quintic fade and linear blend.
#pragma once

#include <cmath>

namespace debris::detail {

inline float fract(float v) { return v - std::floor(v); }

// The quintic fade t^3 (t (6t - 15) + 10).
inline float fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

inline float mix(float a, float b, float w) { return a + w * (b - a); }

}  // namespace debris::detail
