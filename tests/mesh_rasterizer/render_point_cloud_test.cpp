#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/queues.hpp"
#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "mesh_rasterizer/parameters.hpp"
#include "mesh_rasterizer/point_cloud.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace test_support;
using floats = std::vector<float>;
using strings = std::vector<std::string>;

constexpr std::int32_t side = 40;
constexpr float untouched = -7.0f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// x, y, z of count points uniform in [low, high)^2 on the plane z = 0.3 x - 0.2 y + 4.
floats planar_cloud(int count, float low, float high, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(low, high);
  floats points;
  for (int k = 0; k < count; ++k) {
    const float x = coordinate(random), y = coordinate(random);
    points.insert(points.end(), {x, y, 0.3f * x - 0.2f * y + 4.0f});
  }
  return points;
}

struct outputs {
  floats heights = floats(side * side, untouched), ids = heights, a = heights, b = heights, c = heights;
};

MeshParameters record_for(const floats& points) {
  MeshParameters p{};
  p.width = side, p.height = side, p.point_count = static_cast<std::int32_t>(points.size() / 3);
  return p;
}

class RenderPointCloudTest : public frame_fixture {
 protected:
  // attributes: how many of the three attribute grids are given, the first ones.
  RunStatus run(const floats& points, outputs& o, int attributes, sycl::queue* on = nullptr,
                const Callbacks& record = host_b::run_record()) {
    const MeshParameters p = record_for(points);
    return MeshRasterizer_RenderPointCloud(handle_of(on ? on : &queue), points.data(), o.heights.data(), o.ids.data(),
                                           attributes > 0 ? o.a.data() : nullptr, attributes > 1 ? o.b.data() : nullptr,
                                           attributes > 2 ? o.c.data() : nullptr, &p, &record);
  }

  sycl::queue queue = library_queue();
};

TEST(PointCloudBorderTest, CoordinatesInOrBeyondTheBorderRingMoveWellOutside) {
  const struct {
    float v, moved;
  } cases[] = {{0.5f, -10.0f},   {-3.0f, -10.0f}, {0.999f, -10.0f}, {1.0f, 1.0f},
               {38.99f, 38.99f}, {39.0f, 49.0f},  {250.0f, 49.0f},  {20.5f, 20.5f}};
  for (const auto& c : cases) EXPECT_EQ(mesh_rasterizer::moved_off_border(c.v, float(side)), c.moved) << c.v;
  // The same in y, with its own size; a coordinate that is not finite stays for the triangulation to leave out.
  EXPECT_EQ(mesh_rasterizer::moved_off_border(9.0f, 10.0f), 19.0f);
  EXPECT_TRUE(std::isnan(mesh_rasterizer::moved_off_border(nan, float(side))));
  EXPECT_EQ(mesh_rasterizer::moved_off_border(-infinity, float(side)), -infinity);
}

TEST(PointCloudEstimateTest, EightBytesPerCellThirtyTwoPerPointAndSixteenWithAttributes) {
  MeshParameters p{};
  p.width = 100, p.height = 50, p.point_count = 7;
  EXPECT_EQ(mesh_rasterizer::point_cloud_memory_estimate(p, false), 40000u + 224u);
  EXPECT_EQ(mesh_rasterizer::point_cloud_memory_estimate(p, true), 40000u + 240u);
  // A negative count subtracts, and a sum below zero wraps as the signed sum's bits.
  p.point_count = -5;
  EXPECT_EQ(mesh_rasterizer::point_cloud_memory_estimate(p, false), 40000u - 160u);
  p.point_count = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(mesh_rasterizer::point_cloud_memory_estimate(p, true),
            static_cast<std::uint64_t>(40000 + 16 - (std::int64_t{32} << 31)));
  p.width = p.height = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(mesh_rasterizer::point_cloud_memory_estimate(p, true), std::numeric_limits<std::uint64_t>::max());
}

// No point in the border ring, so none moves: every covered cell lies on the plane within the enlargement's
// 0.5 % of the largest triangle's diameter times the slope, and cells off the points' box keep their values.
TEST_F(RenderPointCloudTest, APlanarCloudRendersThePlaneInsideItsHull) {
  const floats points = planar_cloud(300, 3.0f, side - 3.0f, 1);
  std::vector<double> coordinates(points.size() / 3 * 2);
  for (std::size_t k = 0; k < points.size() / 3; ++k)
    coordinates[2 * k] = points[3 * k], coordinates[2 * k + 1] = points[3 * k + 1];
  const mesh_rasterizer::DelaunayTriangulation triangulation(coordinates);
  double diameter = 0;
  const auto& corner = triangulation.triangle_indices;
  for (std::size_t e = 0; e < corner.size(); ++e) {
    const std::size_t from = corner[e], to = corner[e % 3 == 2 ? e - 2 : e + 1];
    diameter = std::max(diameter, std::hypot(coordinates[2 * from] - coordinates[2 * to],
                                             coordinates[2 * from + 1] - coordinates[2 * to + 1]));
  }
  const double tolerance = 0.005 * std::hypot(0.3, 0.2) * diameter + 1e-4;
  outputs o;
  ASSERT_EQ(run(points, o, 0), RUN_FINISHED);
  EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
  int covered = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const std::size_t c = std::size_t(y) * side + x;
      const double cx = x + 0.5, cy = y + 0.5;
      if (o.ids[c] == untouched) {
        EXPECT_EQ(o.heights[c], untouched);
        continue;
      }
      ++covered;
      EXPECT_NEAR(o.heights[c], 0.3 * cx - 0.2 * cy + 4.0, tolerance) << x << ", " << y;
      EXPECT_GT(cx, 2.9);
      EXPECT_LT(cx, side - 2.9);
      EXPECT_GT(cy, 2.9);
      EXPECT_LT(cy, side - 2.9);
    }
  EXPECT_GT(covered, (side - 8) * (side - 8));
  EXPECT_TRUE(same_bits(o.a, floats(side * side, untouched), side));
}

// Given two of the three attribute grids, the plain path runs and neither changes.
TEST_F(RenderPointCloudTest, TwoAttributeGridsOfThreeRunThePlainPath) {
  const floats points = planar_cloud(200, 0.0f, float(side), 2);
  outputs plain, partial;
  ASSERT_EQ(run(points, plain, 0), RUN_FINISHED);
  ASSERT_EQ(run(points, partial, 2), RUN_FINISHED);
  EXPECT_TRUE(same_bits(partial.heights, plain.heights, side));
  EXPECT_TRUE(same_bits(partial.ids, plain.ids, side));
  EXPECT_TRUE(same_bits(partial.a, floats(side * side, untouched), side));
  EXPECT_TRUE(same_bits(partial.b, floats(side * side, untouched), side));
}

// A cloud reaching the border ring covers the whole grid; constant attribute grids come out constant, and the
// heights and ids are those of the plain path.
TEST_F(RenderPointCloudTest, ConstantAttributeGridsComeOutConstant) {
  const floats points = planar_cloud(400, -2.0f, side + 2.0f, 3);
  outputs plain, painted;
  std::fill(painted.a.begin(), painted.a.end(), 0.25f);
  std::fill(painted.b.begin(), painted.b.end(), -1.5f);
  std::fill(painted.c.begin(), painted.c.end(), 8.0f);
  ASSERT_EQ(run(points, plain, 0), RUN_FINISHED);
  ASSERT_EQ(run(points, painted, 3), RUN_FINISHED);
  EXPECT_TRUE(same_bits(painted.heights, plain.heights, side));
  EXPECT_TRUE(same_bits(painted.ids, plain.ids, side));
  EXPECT_EQ(std::count(plain.ids.begin(), plain.ids.end(), untouched), 0);
  EXPECT_TRUE(same_bits(painted.a, floats(side * side, 0.25f), side));
  EXPECT_TRUE(same_bits(painted.b, floats(side * side, -1.5f), side));
  EXPECT_TRUE(same_bits(painted.c, floats(side * side, 8.0f), side));
}

// Clouds without a triangulation, and a negative point count; that every pointer and an unusable size are refused
// before the run, with nothing written, the contract test checks for every export.
TEST_F(RenderPointCloudTest, UnusableInputsAndCloudsFailWithTheirTexts) {
  const floats points = planar_cloud(50, 0.0f, float(side), 4);
  const Callbacks record = host_b::run_record();
  PelorinQueue* q = handle_of(&queue);
  outputs o;
  const MeshParameters usable = record_for(points);
  MeshParameters negative_rows = usable;
  negative_rows.height = -1;
  EXPECT_EQ(MeshRasterizer_RenderPointCloud(q, points.data(), o.heights.data(), o.ids.data(), o.a.data(), o.b.data(),
                                            o.c.data(), &negative_rows, &record),
            RUN_FAILED);
  ASSERT_EQ(host_b::error.size(), 1u);
  EXPECT_EQ(host_b::error[0].rfind("Error: ", 0), 0u) << host_b::error[0];
  EXPECT_TRUE(host_b::opened.empty());
  const struct {
    const char* what;
    floats cloud;
  } untriangulable[] = {
      {"none", {}},
      {"one", {5, 5, 1}},
      {"all equal", {5, 5, 1, 5, 5, 2, 5, 5, 3, 5, 5, 4}},
      {"collinear", {2, 2, 1, 4, 4, 1, 6, 6, 1, 9, 9, 1}},
      {"not finite", {2, 2, 1, nan, 4, 1, 6, infinity, 1}},
  };
  for (const auto& c : untriangulable) {
    SCOPED_TRACE(c.what);
    host_b::clear();
    EXPECT_EQ(run(c.cloud, o, 3), RUN_FAILED);
    EXPECT_EQ(host_b::error, strings{"Error: not triangulation"});
    EXPECT_EQ(host_b::closed, host_b::opened);
  }
  host_b::clear();
  MeshParameters negative = usable;
  negative.point_count = -3;
  EXPECT_EQ(MeshRasterizer_RenderPointCloud(q, points.data(), o.heights.data(), o.ids.data(), nullptr, nullptr, nullptr,
                                            &negative, &record),
            RUN_OUT_OF_DEVICE_MEMORY);
  ASSERT_EQ(host_b::error.size(), 1u);
  EXPECT_EQ(host_b::error[0].rfind("Memory allocation error on device ", 0), 0u) << host_b::error[0];
  EXPECT_TRUE(same_bits(o.heights, outputs{}.heights, side));
  EXPECT_TRUE(same_bits(o.a, outputs{}.a, side));
}

// Staged views on a device with memory of its own give the same five grids.
TEST_F(RenderPointCloudTest, ADeviceWithMemoryOfItsOwnGivesTheSameGrids) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  const floats points = planar_cloud(300, -1.0f, side + 1.0f, 6);
  outputs on_cpu, on_gpu;
  for (outputs* o : {&on_cpu, &on_gpu})
    for (std::size_t c = 0; c < o->a.size(); ++c) o->a[c] = float(c % 7), o->b[c] = float(c % 5), o->c[c] = 0.5f;
  ASSERT_EQ(run(points, on_cpu, 3), RUN_FINISHED);
  ASSERT_EQ(run(points, on_gpu, 3, &gpu_queue), RUN_FINISHED);
  EXPECT_TRUE(same_bits(on_gpu.heights, on_cpu.heights, side));
  EXPECT_TRUE(same_bits(on_gpu.ids, on_cpu.ids, side));
  EXPECT_TRUE(same_bits(on_gpu.a, on_cpu.a, side));
  EXPECT_TRUE(same_bits(on_gpu.b, on_cpu.b, side));
  EXPECT_TRUE(same_bits(on_gpu.c, on_cpu.c, side));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
