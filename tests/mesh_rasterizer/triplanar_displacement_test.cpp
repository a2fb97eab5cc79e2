#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "frame/queues.hpp"
#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "mesh_rasterizer/triplanar_displacement.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"

namespace {

using namespace test_support;
using floats = std::vector<float>;
using mesh_rasterizer::triplanar_displacement;

// Constant maps, so that every sample is the map's value: XY 1.5, XZ 2.5, YZ 4.
constexpr float xy_value = 1.5f, xz_value = 2.5f, yz_value = 4.0f;

struct vertex_case {
  const char* what;
  bool horizontal;
  sycl::float3 normal;
  float strength;
  sycl::float3 weights;    // (x, y, z): of the YZ, XZ and XY maps
  sycl::float3 direction;  // of the move, in units of d
};

TEST(TriplanarDisplacementTest, WeightsAndMovesFollowTheNormal) {
  const floats xy(12 * 10, xy_value), xz(12 * 10, xz_value), yz(12 * 10, yz_value);
  constexpr float width = 12, height = 10, offset = 0.25f, height_ratio = 0.5f;
  const vertex_case cases[] = {
      {"zero normal, horizontal", true, {0, 0, 0}, 0.5f, {0, 0, 0}, {0, 0, 0}},
      {"zero normal, along the normal", false, {0, 0, 0}, 0.5f, {0, 0, 0}, {0, 0, 0}},
      {"vertical normal, horizontal", true, {0, 0, 1}, 0.5f, {0, 0, 1}, {0, 0, 0}},
      {"vertical normal", false, {0, 0, 1}, 0.5f, {0, 0, 1}, {0, 0, 1}},
      {"vertical normal of length 2", false, {0, 0, 2}, 0.5f, {0, 0, 1}, {0, 0, 2}},
      {"(3, 4, 0), horizontal", true, {3, 4, 0}, 0.5f, {3.0f / 7, 4.0f / 7, 0}, {0.6f, 0.8f, 0}},
      {"(1, 1, 0)", false, {1, 1, 0}, 0.5f, {0.5f, 0.5f, 0}, {1, 1, 0}},
      {"(1, -2, 2), horizontal", true, {1, -2, 2}, 0.5f, {0.2f, 0.4f, 0.4f}, {0.4472136f, -0.8944272f, 0}},
      {"no strength, horizontal", true, {3, 4, 0}, 0.0f, {3.0f / 7, 4.0f / 7, 0}, {0.6f, 0.8f, 0}},
      {"no strength", false, {1, 2, 3}, 0.0f, {1.0f / 98, 16.0f / 98, 81.0f / 98}, {1, 2, 3}},
  };
  const sycl::float3 v(0.3f, 0.6f, 0.2f);
  for (const vertex_case& c : cases) {
    SCOPED_TRACE(c.what);
    const triplanar_displacement displacement{xy.data(),  xz.data(), yz.data(),          12, 10, 1.0f, width, height,
                                              c.strength, offset,    1.0f / height_ratio};
    const sycl::float3 moved =
        c.horizontal ? displacement.displaced<true>(v, c.normal) : displacement.displaced<false>(v, c.normal);
    const double d =
        c.strength * (offset + c.weights.x() * yz_value + c.weights.y() * xz_value + c.weights.z() * xy_value);
    EXPECT_NEAR(moved.x(), (v.x() + d * c.direction.x()) * width, 1e-5);
    EXPECT_NEAR(moved.y(), (v.y() + d * c.direction.y()) * height, 1e-5);
    EXPECT_NEAR(moved.z(), (v.z() + d * c.direction.z()) / height_ratio, 1e-5);
    if (c.strength == 0.0f) {
      EXPECT_EQ(moved.x(), v.x() * width);
      EXPECT_EQ(moved.y(), v.y() * height);
      EXPECT_EQ(moved.z(), v.z() * (1.0f / height_ratio));
    }
  }
}

// The run over device arrays: maps of texel value 1 + 0.5 column + 0.25 row, read one at a time through a normal
// along one axis, so that each vertex moves by the sample it took.
class TriplanarSamplingTest : public frame_fixture {
 protected:
  static constexpr std::int32_t width = 8, height = 6;

  static floats linear_map() {
    floats m(width * height);
    for (std::int32_t r = 0; r < height; ++r)
      for (std::int32_t k = 0; k < width; ++k) m[r * width + k] = 1.0f + 0.5f * k + 0.25f * r;
    return m;
  }

  // The texel coordinate the sampler reads at c: linear between -1 and the last texel, the edge texel beyond.
  static double texel(double c, std::int32_t count) { return c <= -1.0 ? 0.0 : std::min(c, double(count - 1)); }

  // Every vertex of points with the given normal, displaced on the queue over a grid of the given size.
  template <bool horizontal>
  std::vector<sycl::float3> displaced(std::vector<sycl::float3> points, std::vector<sycl::float3> normals,
                                      std::int32_t grid_width, std::int32_t grid_height) {
    floats map = linear_map();
    mesh_rasterizer::Parameters params{};
    params.width = grid_width, params.height = grid_height, params.height_ratio = 0.25f;
    params.displacement_scale = 1.0f;
    {
      MeshRasterizer::vertex_array vertices(points.size(), queue, points.data(), true, false);
      MeshRasterizer::vertex_array normal_array(normals.size(), queue, normals.data(), false, true);
      const sycl::range<2> range(height, width);
      usm_ptr<float, 2> xy(range, queue, map.data(), false, true), xz = xy, yz = xy;
      MeshRasterizer::process_vertices_with_displacement<horizontal>(vertices, normal_array, xy, xz, yz, queue, params);
    }
    return points;
  }

  sycl::queue queue = library_queue();
};

TEST_F(TriplanarSamplingTest, MapsLinearInTheTexelAreReproducedAndClampedAtTheEdges) {
  // x from below -1 texel to past the last one; y and z likewise.
  const float xs[] = {-0.2f, -0.1f, 0.0f, 0.03f, 0.4f, 0.93f, 1.0f, 1.3f};
  std::vector<sycl::float3> points;
  for (std::size_t i = 0; i < std::size(xs); ++i)
    points.emplace_back(xs[i], xs[(i + 3) % std::size(xs)], xs[(i + 5) % std::size(xs)]);
  const std::size_t n = points.size();
  const sycl::float3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const std::vector<sycl::float3> moved =
        displaced<false>(points, std::vector<sycl::float3>(n, axes[axis]), width, height);
    for (std::size_t i = 0; i < n; ++i) {
      const sycl::float3 p = points[i];
      const double column_from_x = width * double(p.x()) - 0.5, row_from_y = height * double(p.y()) - 0.5;
      const double row_from_z = width * double(p.z()) - 0.5, column_from_y = width * double(p.y()) - 0.5;
      const auto sample = [&](double column, double row) {
        return 1.0 + 0.5 * texel(column, width) + 0.25 * texel(row, height);
      };
      // x faces the YZ map, y the XZ map, z the XY map.
      const double expected[3] = {sample(column_from_y, row_from_z), sample(column_from_x, row_from_z),
                                  sample(column_from_x, row_from_y)};
      const double got[3] = {moved[i].x() / width - p.x(), moved[i].y() / height - p.y(), moved[i].z() * 0.25 - p.z()};
      EXPECT_NEAR(got[axis], expected[axis], 1e-4) << i;
    }
  }
}

// With the grid doubled, the maps are read at the same places: x and y come out doubled, z the same.
TEST_F(TriplanarSamplingTest, ADoubledGridSamplesTheSamePlaces) {
  std::vector<sycl::float3> points, normals;
  for (int i = 0; i < 40; ++i) {
    points.emplace_back(-0.1f + 0.03f * i, 1.1f - 0.029f * i, 0.05f * (i % 7) - 0.05f);
    normals.emplace_back(std::sin(0.7f * i), std::cos(1.3f * i), 0.5f - 0.03f * i);
  }
  for (const bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal);
    const auto run = [&](std::int32_t scale) {
      return horizontal ? displaced<true>(points, normals, scale * width, scale * height)
                        : displaced<false>(points, normals, scale * width, scale * height);
    };
    const std::vector<sycl::float3> plain = run(1), doubled = run(2);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(doubled[i].x(), 2.0f * plain[i].x()) << i;
      EXPECT_EQ(doubled[i].y(), 2.0f * plain[i].y()) << i;
      EXPECT_EQ(doubled[i].z(), plain[i].z()) << i;
    }
  }
}

// The launch, whose blocks of vertices run as vector loops with 32-bit texel indices, gives every vertex the bits
// of the one-vertex form, padding float kept: vertices inside and around the maps, normals of every direction and
// length, zero ones and a non-finite one; blocks ending in a part of a vector; in place and into another array.
TEST_F(TriplanarSamplingTest, TheLaunchGivesTheBitsOfTheOneVertexForm) {
  constexpr std::int64_t map_width = 37, map_height = 23;
  floats xy(map_width * map_height), xz(xy.size()), yz(xy.size());
  for (std::size_t t = 0; t < xy.size(); ++t) {
    xy[t] = std::sin(0.37f * static_cast<float>(t));
    xz[t] = std::cos(0.91f * static_cast<float>(t)) * 3.0f;
    yz[t] = 0.01f * static_cast<float>(t % 101) - 0.4f;
  }
  std::vector<sycl::float3> points, normals;
  for (int i = 0; i < 1000; ++i) {
    sycl::float3 p(-0.3f + 0.0017f * i, 1.3f - 0.0013f * static_cast<float>((i * 7) % 1000),
                   0.002f * static_cast<float>((i * 13) % 700) - 0.2f);
    p[3] = static_cast<float>(i);  // the padding float, which must come through
    points.push_back(p);
    normals.emplace_back(std::sin(0.7f * i), std::cos(1.3f * i), 0.5f - 0.003f * i);
  }
  normals[5] = sycl::float3(0, 0, 0);
  normals[6] = sycl::float3(0, 0, 2);
  normals[7] = sycl::float3(std::numeric_limits<float>::quiet_NaN(), 1, 0);
  const triplanar_displacement displacement{xy.data(), xz.data(), yz.data(), map_width, map_height, 0.75f,
                                            40.0f,     30.0f,     0.3f,      -0.2f,     2.0f};
  std::size_t count = 0;  // of the vertices launched
  const auto expect_launch_bits = [&](auto one_vertex, const auto& launch) {
    std::vector<sycl::float3> into(points.size()), in_place = points;
    launch(points.data(), into.data());
    launch(in_place.data(), in_place.data());
    queue.wait();
    for (std::size_t i = 0; i < count; ++i) {
      const sycl::float3 expected = one_vertex(points[i], normals[i]);
      for (const auto* got : {&into[i], &in_place[i]}) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(bits((*got)[k]), bits(expected[k])) << i << " axis " << k;
        ASSERT_EQ(bits((*got)[3]), bits(points[i][3])) << i;
      }
    }
  };
  for (const std::size_t launched : {std::size_t{5}, points.size() - 3, points.size()}) {
    SCOPED_TRACE(launched);
    count = launched;
    expect_launch_bits([&](const auto& v, const auto& n) { return displacement.displaced<true>(v, n); },
                       [&](const sycl::float3* from, sycl::float3* to) {
                         mesh_rasterizer::launch_displacement<true>(queue, displacement, from, normals.data(), to,
                                                                    count);
                       });
    expect_launch_bits([&](const auto& v, const auto& n) { return displacement.displaced<false>(v, n); },
                       [&](const sycl::float3* from, sycl::float3* to) {
                         mesh_rasterizer::launch_displacement<false>(queue, displacement, from, normals.data(), to,
                                                                     count);
                       });
  }
}

}  // namespace
