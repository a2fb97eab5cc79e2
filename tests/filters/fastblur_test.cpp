#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "blur/fastblur.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/runtime_fixture.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;

// The box of radius R over one row, summed directly in double: cells i - r .. i + r at weight 1, the two cells
// beyond at weight R - r, every position clamped to the row.
std::vector<double> blur_row(const std::vector<double>& s, float radius) {
  const int n = static_cast<int>(s.size());
  const int r = static_cast<int>(radius);
  const double f = static_cast<double>(radius) - r;
  const auto at = [&](int k) { return s[std::clamp(k, 0, n - 1)]; };
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) {
    double sum = f * (at(i - r - 1) + at(i + r + 1));
    for (int k = i - r; k <= i + r; ++k) sum += at(k);
    out[i] = sum / (2.0 * radius + 1.0);
  }
  return out;
}

using grid = std::vector<double>;  // n x n, row-major

grid blur_along_rows(const grid& g, int n, float radius) {
  grid out(g.size());
  for (int y = 0; y < n; ++y) {
    const std::vector<double> row = blur_row(std::vector<double>(g.begin() + y * n, g.begin() + (y + 1) * n), radius);
    std::copy(row.begin(), row.end(), out.begin() + y * n);
  }
  return out;
}

template <typename T>
std::vector<T> transposed(const std::vector<T>& g, int n) {
  std::vector<T> out(g.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[x * n + y] = g[y * n + x];
  return out;
}

grid blur_along_columns(const grid& g, int n, float radius) {
  return transposed(blur_along_rows(transposed(g, n), n, radius), n);
}

class FastblurTest : public runtime_test {
 protected:
  sycl::queue q{host_device()};

  // One half pass over an array of exactly n * n cells (so that the sanitizer sees any step outside it);
  // every output cell starts as NaN, which fails every comparison unless written.
  std::vector<float> half_pass(bool row_order, const std::vector<float>& source, int n, float radius) {
    std::vector<float> src = source;
    std::vector<float> dst(source.size(), std::numeric_limits<float>::quiet_NaN());
    if (row_order)
      blur::detail::fastblur_half_pass<true, true>(q, src.data(), dst.data(), n, radius);
    else
      blur::detail::fastblur_half_pass<true, false>(q, src.data(), dst.data(), n, radius);
    q.wait();
    EXPECT_TRUE(same_bits(src, source, n)) << "the source was written";
    return dst;
  }
};

// The running sum in float drifts from the direct sum by a few units in the last place of the row's magnitude.
void expect_close(const std::vector<float>& got, const grid& expected, int n, double magnitude) {
  const double tolerance = 1e-5 * std::max(magnitude, 1e-30);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_LE(std::abs(got[i] - expected[i]), tolerance)
        << "cell (" << i / n << ", " << i % n << "): got " << got[i] << " expected " << expected[i];
}

double largest_magnitude(const std::vector<float>& values) {
  double m = 0;
  for (const float v : values) m = std::max(m, static_cast<double>(std::abs(v)));
  return m;
}

TEST_F(FastblurTest, WorkedRows) {
  struct worked {
    int n;
    float radius;
    std::vector<std::pair<int, double>> known;  // (position, value) on the row s[j] = j
  };
  worked ramp40{40, 12.0f, {{0, 3.12}, {39, 35.88}}};
  for (int j = 12; j <= 27; ++j) ramp40.known.emplace_back(j, j);  // the box lies inside the ramp
  const worked cases[] = {{4, 0.5f, {{0, 0.25}, {1, 1.0}, {2, 2.0}, {3, 2.75}}}, ramp40};
  for (const worked& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", radius " + std::to_string(c.radius));
    std::vector<float> source(c.n * c.n);
    for (int i = 0; i < c.n * c.n; ++i) source[i] = static_cast<float>(i % c.n);
    const std::vector<float> rows = half_pass(true, source, c.n, c.radius);
    const std::vector<float> columns = half_pass(false, source, c.n, c.radius);
    const double tolerance = 1e-5 * c.n;
    for (int row = 0; row < c.n; ++row)
      for (const auto& [i, value] : c.known) {
        ASSERT_NEAR(rows[row * c.n + i], value, tolerance) << "row order, row " << row << " position " << i;
        ASSERT_NEAR(columns[i * c.n + row], value, tolerance) << "transposed, row " << row << " position " << i;
      }
  }
}

// Every row of irregular grids, in both output orders, against the direct sum; rows shorter than the box
// (n < 2r + 2) must clamp every step, and radius 0 must give the row back.
TEST_F(FastblurTest, EveryRowMatchesTheDirectBoxSum) {
  std::uint64_t seed = 40;
  for (const int n : {1, 2, 3, 5, 17, 64}) {
    const std::vector<float> source = irregular_values(static_cast<std::size_t>(n) * n, seed++);
    const grid exact(source.begin(), source.end());
    for (const float radius : {0.0f, 0.25f, 0.5f, 1.0f, 1.75f, 3.0f, 12.0f, 40.5f}) {
      SCOPED_TRACE("n " + std::to_string(n) + ", radius " + std::to_string(radius));
      const grid expected = blur_along_rows(exact, n, radius);
      expect_close(half_pass(true, source, n, radius), expected, n, largest_magnitude(source));
      expect_close(half_pass(false, source, n, radius), transposed(expected, n), n, largest_magnitude(source));
    }
  }
}

// The running sum in float, one row at a time in the order the filter adds (fma where it uses fma): the vector
// lanes must give exactly these bits.
std::vector<float> running_sum_rows(const std::vector<float>& g, int n, float radius) {
  const int r = static_cast<int>(radius);
  const float f = radius - std::trunc(radius), one_minus_f = 1.0f - f, inv = 1.0f / std::fma(radius, 2.0f, 1.0f);
  std::vector<float> out(g.size());
  for (int y = 0; y < n; ++y) {
    const auto at = [&](int j) { return g[static_cast<std::size_t>(y) * n + std::clamp(j, 0, n - 1)]; };
    float val = std::fma(radius, at(0), at(0));
    for (int j = 0; j < r; ++j) val += at(j);
    float prev = at(r);
    val = std::fma(f, prev, val);
    for (int i = 0; i < n; ++i) {
      const float next = at(i + r + 1);
      if (i <= r)
        val = std::fma(f, next, std::fma(one_minus_f, prev, val - at(0)));
      else
        val = std::fma(f, next - at(i - r - 2), std::fma(one_minus_f, prev - at(i - r - 1), val));
      out[static_cast<std::size_t>(y) * n + i] = val * inv;
      prev = next;
    }
  }
  return out;
}

// Grids wide enough for whole blocks of positions and rows, with partial ones left over, in both orders.
TEST_F(FastblurTest, MatchesTheRunningSumBitForBit) {
  std::uint64_t seed = 60;
  for (const int n : {16, 40, 64, 83, 130})
    for (const float radius : {0.0f, 0.5f, 3.25f, 12.0f, 40.5f}) {
      SCOPED_TRACE("n " + std::to_string(n) + ", radius " + std::to_string(radius));
      const std::vector<float> source = irregular_values(static_cast<std::size_t>(n) * n, seed++);
      const std::vector<float> expected = running_sum_rows(source, n, radius);
      EXPECT_TRUE(same_bits(half_pass(true, source, n, radius), expected, n));
      EXPECT_TRUE(same_bits(half_pass(false, source, n, radius), transposed(expected, n), n));
    }
}

// An infinity entering a row's box turns the rest of the row into NaN (0 x inf in the fused step), with whole
// radii too, where the filter adds once per step instead of fusing twice.
TEST_F(FastblurTest, InfinitiesSpoilTheRowAsInTheRunningSum) {
  constexpr int n = 64;
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (const float radius : {0.0f, 1.0f, 3.0f, 12.0f, 2.5f}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    std::vector<float> source = irregular_values(static_cast<std::size_t>(n) * n, 90);
    for (int row = 0; row < n; ++row)
      source[static_cast<std::size_t>(row) * n + static_cast<std::size_t>(row)] = row % 2 == 0 ? inf : -inf;
    const std::vector<float> expected = running_sum_rows(source, n, radius);
    EXPECT_TRUE(same_bits(half_pass(true, source, n, radius), expected, n));
    EXPECT_TRUE(same_bits(half_pass(false, source, n, radius), transposed(expected, n), n));
  }
}

TEST_F(FastblurTest, ConstantGridStaysConstant) {
  for (const int n : {1, 5, 33})
    for (const float radius : {0.0f, 0.5f, 2.25f, 12.0f}) {
      SCOPED_TRACE("n " + std::to_string(n) + ", radius " + std::to_string(radius));
      const std::vector<float> source(static_cast<std::size_t>(n) * n, -7.3f);
      const grid expected(source.size(), -7.3f);
      expect_close(half_pass(true, source, n, radius), expected, n, 7.3);
      expect_close(half_pass(false, source, n, radius), expected, n, 7.3);
    }
}

// Chained half passes: two transposed passes blur rows then columns; a row-order pass and a transposed pass,
// twice over, blur rows twice and then columns twice.
TEST_F(FastblurTest, ChainedPassesGiveTheSeparableBlur) {
  constexpr int n = 48;
  const std::vector<float> source = irregular_values(n * n, 50);
  const grid exact(source.begin(), source.end());
  struct chain {
    std::vector<bool> row_order;
    int row_blurs, column_blurs;
  };
  const chain chains[] = {{{false, false}, 1, 1}, {{true, false, true, false}, 2, 2}};
  for (const float radius : {1.0f, 2.5f, 30.0f}) {
    for (const chain& c : chains) {
      SCOPED_TRACE("radius " + std::to_string(radius) + ", " + std::to_string(c.row_order.size()) + " passes");
      std::vector<float> current = source;
      for (const bool row_order : c.row_order) current = half_pass(row_order, current, n, radius);
      grid expected = exact;
      for (int i = 0; i < c.row_blurs; ++i) expected = blur_along_rows(expected, n, radius);
      for (int i = 0; i < c.column_blurs; ++i) expected = blur_along_columns(expected, n, radius);
      expect_close(current, expected, n, largest_magnitude(source));
    }
  }
}

}  // namespace
