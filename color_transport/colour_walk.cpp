/*
 * Computes the walks' pick-up distance D from the grid's rows and the transport amount a: an
 * exponential part plus a quadratic part from a = 0.95 on.
 */
#include "colour_walk.hpp"

#include <cmath>

namespace color_transport {

namespace {

constexpr float exponent_scale = 5.0f;
constexpr float rows_scale = 0.006783655f;  // 0x3BDE496C: the float nearest 1 / (e^5 - 1)
constexpr float quadratic_from = 0.95f;     // 0x3F733333
constexpr float quadratic_scale = 400.0f;

}  // namespace

float resample_distance(float rows, float transport_amount) {
  const float a = transport_amount;
  // Below 0.95 this part is 0; at a = 1 it is 0.05 x 0.05 x 400 x rows = 1 x rows.
  const float quadratic =
      a < quadratic_from ? 0.0f : (a - quadratic_from) * (a - quadratic_from) * quadratic_scale * rows;
  return std::fma(rows * rows_scale, std::exp(exponent_scale * a) - 1.0f, quadratic);
}

}  // namespace color_transport
