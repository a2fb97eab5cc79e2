// Helpers of the thermal shaper's tests, beside the shared ones.
#pragma once

#include <vector>

#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace shaper_test {

using namespace test_support;
using floats = std::vector<float>;

inline floats negated(floats values) {
  for (float& v : values) v = -v;
  return values;
}

}  // namespace shaper_test
