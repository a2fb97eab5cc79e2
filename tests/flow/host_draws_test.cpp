// What the host draws before the walks: the seed points (jitter, mask and shuffle) and the direction table,
// against a scan and a shuffle written here from their definitions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "flow/direction_table.hpp"
#include "flow/seed_points.hpp"
#include "tests/kernels/reference_shuffle.hpp"

namespace flow {
namespace {

using kernels_test::reference_order;
using point = sycl::vec<float, 2>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// The xorshift (13, 17, 5) and its 32-bit draw, from their definitions.
struct reference_draws {
  std::uint32_t state;
  explicit reference_draws(std::uint32_t seed) : state(seed == 0 ? 0xa2351342u : seed) {}
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state * 625341313u - 1u;
  }
};

// The unshuffled scan: rows outer; with a mask a draw decides first, then the y jitter, then the x jitter, each
// 0.8 x raw x 2^-32 past the cell's 0.1 (worked out in double: the product is exact and the sum rounds once to
// double, so only a double-rounding tie could differ).
std::vector<point> reference_scan(std::int32_t width, std::int32_t height, std::uint32_t seed, const float* mask) {
  reference_draws draws(seed);
  const auto jitter = [&](std::int32_t cell) {
    const double raw = static_cast<float>(draws.next());
    return static_cast<float>(raw * static_cast<double>(std::bit_cast<float>(0x2f4ccccdu)) +
                              static_cast<double>(static_cast<float>(cell) + 0.1f));
  };
  std::vector<point> points;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      if (mask != nullptr) {
        const float u = static_cast<float>(static_cast<double>(draws.next()) / 4294967296.0);
        const float value = mask[y * width + x];
        if (!std::isnan(value) && u >= value) continue;
      }
      const float py = jitter(y);
      points.push_back({jitter(x), py});
    }
  return points;
}

std::vector<point> reference_shuffled(std::vector<point> points, std::uint32_t seed) {
  const std::vector<int> order = reference_order(seed, static_cast<int>(points.size()));
  std::vector<point> shuffled;
  for (const int i : order) shuffled.push_back(points[i]);
  return shuffled;
}

void expect_same_bits(const std::vector<point>& actual, const std::vector<point>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual[i].x()), std::bit_cast<std::uint32_t>(expected[i].x())) << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual[i].y()), std::bit_cast<std::uint32_t>(expected[i].y())) << i;
  }
}

// The run's seeds, among them one whose direction seed seed + 14 wraps round to 0.
constexpr std::uint32_t run_seeds[] = {0u, 1u, 0xFFFFFFF2u};

TEST(HostDraws, SeedPointsAreTheJitteredScanInTheSeedsShuffledOrder) {
  for (const std::uint32_t seed : run_seeds)
    for (std::int32_t n = 1; n <= 50; ++n) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << n << " points");
      const std::vector<point> points = scatter_seed_points(n, 1, seed, nullptr);
      expect_same_bits(points, reference_shuffled(reference_scan(n, 1, seed, nullptr), seed));
    }
  // Seed 0 starts from the replacement state: the one cell's first draw, 3387734251, sets its y.
  const std::vector<point> one = scatter_seed_points(1, 1, 0, nullptr);
  EXPECT_EQ(one[0].y(), std::fma(3387734251.0f, 0x1.99999ap-33f, 0.1f));
}

TEST(HostDraws, EveryCellOfAGridGetsOnePointWellInsideIt) {
  constexpr std::int32_t width = 23, height = 17;
  const std::vector<point> points = scatter_seed_points(width, height, 7, nullptr);
  ASSERT_EQ(points.size(), std::size_t{width * height});
  std::vector<int> per_cell(width * height);
  for (const point& p : points) {
    const float x = std::floor(p.x()), y = std::floor(p.y());
    EXPECT_GE(p.x() - x, 0.1f);
    EXPECT_LE(p.x() - x, 0.9f);
    EXPECT_GE(p.y() - y, 0.1f);
    EXPECT_LE(p.y() - y, 0.9f);
    ++per_cell[static_cast<int>(y) * width + static_cast<int>(x)];
  }
  EXPECT_EQ(per_cell, std::vector<int>(width * height, 1));
  expect_same_bits(points, reference_shuffled(reference_scan(width, height, 7, nullptr), 7));
}

TEST(HostDraws, TheMaskSeedsNaNAndAboveOneAlwaysZeroAndBelowNeverAndEachCellTakesItsDraws) {
  const struct {
    float value;
    bool always, never;
  } table[] = {{nan, true, false},   {1.5f, true, false},  {infinity, true, false},  {0.0f, false, true},
               {-0.0f, false, true}, {-1.0f, false, true}, {-infinity, false, true}, {0.5f, false, false}};
  constexpr std::int32_t width = 8, height = 64;
  std::vector<float> mask(width * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) mask[y * width + x] = table[x].value;
  for (const std::uint32_t seed : run_seeds) {
    SCOPED_TRACE(seed);
    const std::vector<point> points = scatter_seed_points(width, height, seed, mask.data());
    std::vector<int> per_column(width);
    for (const point& p : points) ++per_column[static_cast<int>(p.x())];
    for (int x = 0; x < width; ++x) {
      if (table[x].always) EXPECT_EQ(per_column[x], height) << table[x].value;
      if (table[x].never) EXPECT_EQ(per_column[x], 0) << table[x].value;
    }
    EXPECT_GT(per_column[7], 0);
    EXPECT_LT(per_column[7], height);
    // The exact positions show one draw taken by a rejected cell and three by a kept one.
    expect_same_bits(points, reference_shuffled(reference_scan(width, height, seed, mask.data()), seed));
  }
}

TEST(HostDraws, DirectionsAreEvenlySpacedFloatAnglesInTheOrderOfSeedPlus14) {
  const direction_array even = evenly_spaced_directions();
  const struct {
    int entry;
    float x, y;
  } telling[] = {{0, 1.0f, 0.0f},
                 {4, 0.70710677f, 0.70710677f},
                 {8, -4.3711388e-08f, 1.0f},
                 {16, -1.0f, -8.7422777e-08f},
                 {24, 1.1924881e-08f, -1.0f}};
  for (const auto& t : telling) {
    EXPECT_EQ(even[t.entry].x(), t.x) << t.entry;
    EXPECT_EQ(even[t.entry].y(), t.y) << t.entry;
  }
  for (const point& d : even) EXPECT_NEAR(std::hypot(d.x(), d.y()), 1.0f, 1e-7f);

  const struct { std::uint32_t seed, table_seed; } seeds[] = {{0u, 14u}, {1u, 15u}, {0xFFFFFFF2u, 0u}};
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.seed);
    const direction_array table = direction_table(s.seed);
    const std::vector<point> shuffled = reference_shuffled({even.begin(), even.end()}, s.table_seed);
    expect_same_bits({table.begin(), table.end()}, shuffled);
  }
}

}  // namespace
}  // namespace flow
