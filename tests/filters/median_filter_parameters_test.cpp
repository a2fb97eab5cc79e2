// The median filter record's refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "median_filter/parameters.hpp"

namespace {

// Each case is {size, radius, passes}; only a size of 0 is refused, while radii outside 1 .. 8,
// zero passes and the largest unsigned size and pass count are all accepted.
TEST(MedianFilterParameters, OnlyASizeOfZeroIsRefused) {
  constexpr std::int32_t most_radius = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* what;
    median_filter::Parameters params;
    // std::nullopt means the parameters are accepted; otherwise this is the exact text expected
    // back.
    std::optional<std::string_view> reason;
  } cases[] = {
      {"size 0", {0, 2, 1}, "size is 0"},
      {"one cell", {1, 2, 1}, std::nullopt},
      {"no pass", {16, 2, 0}, std::nullopt},
      {"radius below 1", {16, -5, 1}, std::nullopt},
      {"radius above 8", {16, most_radius, 1}, std::nullopt},
      {"largest size and pass count", {UINT32_MAX, 8, UINT32_MAX}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing the optionals also fails when one holds a reason and the other does not.
    EXPECT_EQ(median_filter::refusal(c.params), c.reason);
  }
}

}  // namespace
