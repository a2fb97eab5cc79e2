// The attribute triple of a point-cloud triangle: the lookup at a position, the sample positions, the vote of the
// samples with its ties, and the kernel against the per-triangle function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <sycl/sycl.hpp>

#include "mesh_rasterizer/triangle_attributes.hpp"
#include "mesh_rasterizer/triangle_attributes_launch.hpp"
#include "tests/support/frame_fixture.hpp"

namespace mesh_rasterizer {
namespace {

// Three grids whose cell (x, y) holds (x, y, 7) times spacing, so that every cell has its own triple.
class coordinate_grids {
 public:
  coordinate_grids(int width, int height, float spacing) : size_(width, height), a_(cells()), b_(cells()), c_(cells()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        a_[i] = static_cast<float>(x) * spacing;
        b_[i] = static_cast<float>(y) * spacing;
        c_[i] = 7.0f * spacing;
      }
  }

  attribute_grids grids() const { return {size_, a_.data(), b_.data(), c_.data()}; }
  sycl::float3 triple(int x, int y, float spacing) const {
    return {static_cast<float>(x) * spacing, static_cast<float>(y) * spacing, 7.0f * spacing};
  }

 private:
  std::size_t cells() const { return static_cast<std::size_t>(size_.x()) * size_.y(); }

  sycl::int2 size_;
  std::vector<float> a_, b_, c_;
};

void expect_triple(const sycl::float3& got, const sycl::float3& expected) {
  EXPECT_EQ(got.x(), expected.x());
  EXPECT_EQ(got.y(), expected.y());
  EXPECT_EQ(got.z(), expected.z());
}

TEST(SampleTexture, ReadsTheCellAtThePositionOrTheNearestBorderCell) {
  const coordinate_grids grids(6, 4, 1.0f);
  const attribute_grids g = grids.grids();
  const struct {
    sycl::float2 position;
    int x, y;
  } cases[] = {{{2.9f, 1.1f}, 2, 1},        {{-0.5f, -0.5f}, 0, 0},
               {{6.0f + 3.2f, 0.0f}, 5, 0}, {{-40.0f, 9.0f}, 0, 3},
               {{5.999f, 3.999f}, 5, 3},    {{std::numeric_limits<float>::quiet_NaN(), 2.5f}, 0, 2},
               {{3e9f, -3e9f}, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x() << ", " << c.position.y());
    expect_triple(sample_texture(c.position, g.size, g.a, g.b, g.c), grids.triple(c.x, c.y, 1.0f));
  }
}

TEST(TriangleAttributes, ATriangleInsideOneCellTakesThatCell) {
  const coordinate_grids grids(8, 6, 1.0f);
  expect_triple(pick_attributes({2.1f, 3.1f}, {2.9f, 3.2f}, {2.4f, 3.95f}, grids.grids()), grids.triple(2, 3, 1.0f));
}

TEST(TriangleAttributes, SevenAgreeingSamplesBeatSix) {
  // With p0 ten columns right of p1 and p2, the seven samples that weigh p0 by 0.25 or less fall in columns 0 to 2,
  // the six others (sample 0 among them) in columns 3 to 7.
  const sycl::float3 first{0.2f, 0.4f, 0.6f};
  const sycl::float3 second{0.9f, 0.1f, 0.3f};
  for (const auto& [left, right] : {std::pair{first, second}, std::pair{second, first}}) {
    std::vector<float> a(144), b(144), c(144);
    for (std::size_t i = 0; i < 144; ++i) {
      const sycl::float3& v = i % 12 < 3 ? left : right;
      a[i] = v.x();
      b[i] = v.y();
      c[i] = v.z();
    }
    expect_triple(pick_attributes({10.0f, 5.0f}, {0.0f, 0.5f}, {0.0f, 10.5f}, {{12, 12}, a.data(), b.data(), c.data()}),
                  left);
  }
}

TEST(TriangleAttributes, ExactTiesKeepTheEarliestSample) {
  // Thirteen different cells, whose triples lie so far apart that every score rounds to the same 1 / 0.001:
  // sample 0, at (66.6, 66.6), wins.
  constexpr float spacing = 1e4f;
  const coordinate_grids grids(201, 201, spacing);
  const sycl::float2 p0{0.0f, 0.0f}, p1{200.0f, 0.0f}, p2{0.0f, 200.0f};
  std::set<std::pair<int, int>> cells;
  for (int k = 0; k < attribute_sample_count; ++k) {
    const sycl::float2 s = attribute_sample_position(k, p0, p1, p2);
    cells.emplace(static_cast<int>(s.x()), static_cast<int>(s.y()));
  }
  ASSERT_EQ(cells.size(), 13u);
  expect_triple(pick_attributes(p0, p1, p2, grids.grids()), grids.triple(66, 66, spacing));
}

TEST(TriangleAttributes, SamplesOutsideTheGridReadItsBorder) {
  const coordinate_grids grids(10, 8, 1.0f);
  const struct {
    sycl::float2 p0, p1, p2;
    int x, y;
  } cases[] = {{{-50.0f, -50.0f}, {-40.0f, -50.0f}, {-50.0f, -40.0f}, 0, 0},
               {{15.0f, 2.5f}, {19.0f, 2.2f}, {17.0f, 2.8f}, 9, 2},
               {{3.5f, -0.9f}, {3.7f, -0.2f}, {3.2f, -0.5f}, 3, 0},
               {{100.0f, 100.0f}, {120.0f, 100.0f}, {100.0f, 130.0f}, 9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.x << ", " << c.y);
    expect_triple(pick_attributes(c.p0, c.p1, c.p2, grids.grids()), grids.triple(c.x, c.y, 1.0f));
  }
}

TEST(TriangleAttributes, SampleZeroLiesNearerTheOriginThanTheCentroid) {
  // Its weights sum to 0.999: about 3 cells short of a centroid at (3000, 3000).
  const sycl::float2 s = attribute_sample_position(0, {2990.0f, 2995.0f}, {3010.0f, 2995.0f}, {3000.0f, 3010.0f});
  EXPECT_NEAR(s.x(), 2997.0f, 1e-3f);
  EXPECT_NEAR(s.y(), 2997.0f, 1e-3f);
  // The other samples' weights sum to 1: a triangle of one point samples that point.
  for (int k = 1; k < attribute_sample_count; ++k) {
    const sycl::float2 t = attribute_sample_position(k, {3000.0f, 3000.0f}, {3000.0f, 3000.0f}, {3000.0f, 3000.0f});
    EXPECT_NEAR(t.x(), 3000.0f, 1e-3f) << k;
  }
}

class TriangleAttributePicking : public test_support::frame_fixture {};

TEST_F(TriangleAttributePicking, TheKernelPicksWhatTheFunctionPicksForEveryTriangle) {
  constexpr int width = 40, height = 30;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> position(-5.0f, 45.0f);
  // Few values, so that samples agree often.
  std::vector<float> a(width * height), b(width * height), c(width * height);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = std::floor(unit(random) * 3.0f);
    b[i] = std::floor(unit(random) * 2.0f);
    c[i] = unit(random) < 0.5f ? 0.25f : 0.75f;
  }
  constexpr std::size_t point_count = 300, triangle_count = 500;
  std::vector<sycl::float3> points(point_count);
  for (sycl::float3& p : points) p = {position(random), position(random), unit(random)};
  std::vector<sycl::uint3> triangles(triangle_count);
  std::uniform_int_distribution<unsigned int> any_point(0, point_count - 1);
  for (sycl::uint3& t : triangles) t = {any_point(random), any_point(random), any_point(random)};
  const attribute_grids grids{{width, height}, a.data(), b.data(), c.data()};

  std::vector<sycl::float3> picked(triangle_count, sycl::float3(-1.0f));
  sycl::queue queue = test_support::library_queue();
  pick_triangle_attributes(queue, triangle_count, triangles.data(), points.data(), grids, picked.data());
  queue.wait();
  for (std::size_t t = 0; t < triangle_count; ++t) {
    SCOPED_TRACE(t);
    expect_triple(picked[t], pick_triangle(triangles[t], points.data(), grids));
  }
}

}  // namespace
}  // namespace mesh_rasterizer
