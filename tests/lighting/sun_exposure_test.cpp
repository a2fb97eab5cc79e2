// The sun-weighted sweep against the occlusion sweep it shares its code with (weights of 1, negative sums, weights
// of 0, below one unit and past the 32-bit range together), and the upsampling of the half-resolution exposure over
// even and odd grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "lighting/ao_launch.hpp"
#include "lighting/sun_exposure.hpp"
#include "lighting/surface_normals_launch.hpp"
#include "lighting_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace lighting {
namespace {

constexpr sycl::float2 cell_centre{0.5f, 0.5f};

// Rising and level directions from every side, one straight up.
const std::vector<sycl::float3> sky{{0.6f, 0.0f, 0.8f},    {0.0f, -0.6f, 0.8f},    {-0.48f, 0.36f, 0.8f},
                                    {0.28f, 0.96f, 0.0f},  {-1.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 1.0f},
                                    {0.8f, -0.36f, 0.48f}, {-0.36f, -0.48f, 0.8f}, {0.96f, 0.0f, -0.28f}};

struct pass_result {
  std::vector<float> output;
  std::vector<photon_sum> sums;
};

class SunWeightedSweep : public lighting_kernels {
 protected:
  // raytrace_ao_sl of the directions with their weights when weights are given, else raytrace_ao over total.
  pass_result trace(std::int32_t side, std::vector<float> heights, std::vector<sycl::float3> normals,
                    std::vector<sycl::float3> directions, std::vector<float> weights, float scale, std::int32_t total) {
    const Parameters params = record_of(side, side);
    pass_result result{std::vector<float>(heights.size(), -1.0f), std::vector<photon_sum>(heights.size(), 0)};
    const auto count = static_cast<std::int32_t>(directions.size());
    std::vector<sycl::float2> offsets(directions.size(), cell_centre);
    const bool weighted = !weights.empty();
    weights.resize(directions.size());
    {
      auto height = over(heights, side, side);
      auto normal = over(normals, side, side);
      auto output = over(result.output, side, side);
      auto sums = over(result.sums, side, side);
      sycl::buffer<sycl::float3> direction{directions.data(), sycl::range<1>(directions.size())};
      sycl::buffer<sycl::float2> offset{offsets.data(), sycl::range<1>(offsets.size())};
      sycl::buffer<float> weight{weights.data(), sycl::range<1>(weights.size())};
      if (weighted)
        raytrace_ao_sl(params, height, normal, output, sums, direction, offset, weight, queue, count, scale);
      else
        raytrace_ao(params, height, normal, output, sums, direction, offset, queue, count, total);
    }
    return result;
  }

  std::vector<sycl::float3> normals_of(std::int32_t side, std::vector<float> heights) {
    std::vector<sycl::float3> normals(heights.size());
    std::vector<photon_sum> photons(heights.size());
    {
      const Parameters params = record_of(side, side);
      auto height = over(heights, side, side);
      auto normal = over(normals, side, side);
      auto photon_map = over(photons, side, side);
      compute_normals_and_init_photonmap(params, height, photon_map, normal, queue);
    }
    return normals;
  }
};

// Weights of 1 and the scale 2^-16 / total give the occlusion pass's sums and, where they are positive, its
// values; the normals facing down in the lower half sum below 0, which stays negative instead of becoming 0.
TEST_F(SunWeightedSweep, WeightsOfOneGiveTheOcclusionPassWithNegativeSumsKept) {
  constexpr std::int32_t side = 37, total = 12;
  const std::vector<float> hills = test_support::rough_tilted_hills(side, side, 4);
  std::vector<sycl::float3> normals = normals_of(side, hills);
  for (std::size_t i = normals.size() / 2; i < normals.size(); ++i) normals[i] = -normals[i];
  const pass_result ao = trace(side, hills, normals, sky, {}, 0.0f, total);
  const pass_result sl =
      trace(side, hills, normals, sky, std::vector<float>(sky.size(), 1.0f), 0x1p-16f / float(total), 0);
  EXPECT_EQ(sl.sums, ao.sums);
  std::size_t negative = 0;
  for (std::size_t i = 0; i < sl.sums.size(); ++i) {
    if (sl.sums[i] > 0) {
      ASSERT_EQ(test_support::bits(sl.output[i]), test_support::bits(ao.output[i])) << i;
    } else {
      ASSERT_EQ(ao.output[i], 0.0f) << i;
      ASSERT_EQ(sl.output[i], static_cast<float>(sl.sums[i]) * (0x1p-16f / float(total))) << i;
      negative += sl.sums[i] < 0;
    }
  }
  EXPECT_GT(negative, sl.sums.size() / 4);
}

// On flat ground every cell gets trunc(w 2^18 dz) from each rising direction: a weight of 0 removes its
// direction, one too small for a unit adds nothing, and the output is scale x the sum. Heavy weights sum past the
// 32-bit range, exactly, also on two threads, where one of them must sweep two heavy directions.
TEST_F(SunWeightedSweep, FlatGroundSumsTheWeightedTruncatedHeights) {
  constexpr std::int32_t side = 16;
  const std::vector<float> flat(side * side, 3.0f);
  const std::vector<sycl::float3> up(flat.size(), sycl::float3{0.0f, 0.0f, 1.0f});
  const std::vector<float> light{0.0f, 0.3f, 1e-6f, 0.71f, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f};
  const std::vector<float> heavy{0.0f, 8000.0f, 1e-6f, 8000.0f, 8000.0f, 8000.0f, 8000.0f, 0.0f, 8000.0f};
  for (const std::vector<float>& weights : {light, heavy})
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(::testing::Message() << "weight " << weights[1] << ", " << threads << " threads");
      const test_support::thread_count_guard guard(threads);
      photon_sum expected = 0;
      for (std::size_t d = 0; d < sky.size(); ++d)
        if (sky[d].z() > 0.0f) expected += static_cast<std::int32_t>((weights[d] * 262144.0f) * sky[d].z());
      EXPECT_EQ(expected > std::numeric_limits<std::int32_t>::max(), weights[1] > 1.0f);
      const float scale = 0.67f / float(1989 * 65536);
      const pass_result r = trace(side, flat, up, sky, weights, scale, 0);
      EXPECT_EQ(r.sums, std::vector<photon_sum>(flat.size(), expected));
      EXPECT_EQ(r.output, std::vector<float>(flat.size(), scale * static_cast<float>(expected)));
      std::vector<sycl::float3> without_zero_weights;
      std::vector<float> other_weights;
      for (std::size_t d = 0; d < sky.size(); ++d)
        if (weights[d] != 0.0f) without_zero_weights.push_back(sky[d]), other_weights.push_back(weights[d]);
      EXPECT_EQ(trace(side, flat, up, without_zero_weights, other_weights, scale, 0).sums, r.sums);
    }
}

// The upsampled value of every cell from its four nearest half-resolution cells, indices clamped into the half
// grid, each sum rounded on its own, negative values cut to 0.
float expected_upsampled(const std::vector<float>& half, std::size_t hh, std::size_t wh, std::size_t y, std::size_t x) {
  const auto clamp = [](std::ptrdiff_t i, std::size_t n) {
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1));
  };
  const std::size_t yh = clamp(std::ptrdiff_t(y / 2), hh), xh = clamp(std::ptrdiff_t(x / 2), wh);
  const std::size_t yn = clamp(std::ptrdiff_t(y / 2) + (y % 2 ? 1 : -1), hh);
  const std::size_t xn = clamp(std::ptrdiff_t(x / 2) + (x % 2 ? 1 : -1), wh);
  const auto a = [&](std::size_t r, std::size_t c) { return half[r * wh + c]; };
  const float v = 3.0f * (a(yn, xh) + a(yh, xn)) + (9.0f * a(yh, xh) + a(yn, xn));
  return std::max(0.0625f * v, 0.0f);
}

TEST_F(SunWeightedSweep, UpsamplingCoversEvenAndOddGrids) {
  for (const std::int32_t side : {2, 3, 8, 9, 41}) {
    SCOPED_TRACE(::testing::Message() << side << " x " << side);
    const std::int32_t h = side / 2;
    std::vector<float> half = test_support::irregular_values(std::size_t(h) * h, 7, 2.0f);
    for (float& v : half) v += 1.0f;  // mostly positive, some negative
    std::vector<float> whole(std::size_t(side) * side, -5.0f);
    {
      auto half_grid = over(half, h, h);
      auto whole_grid = over(whole, side, side);
      upsample_exposure(half_grid, whole_grid, queue);
    }
    std::vector<float> expected(whole.size());
    for (std::size_t y = 0; y < std::size_t(side); ++y)
      for (std::size_t x = 0; x < std::size_t(side); ++x) expected[y * side + x] = expected_upsampled(half, h, h, y, x);
    EXPECT_TRUE(test_support::same_bits(whole, expected, side));
  }
}

}  // namespace
}  // namespace lighting
