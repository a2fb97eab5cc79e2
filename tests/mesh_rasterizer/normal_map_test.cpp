// MeshRasterizer_ComputeTangentSpaceNormals: refusals, the neutral map of a mesh lying on its field, frames that
// follow a tilted plane, the channels' leanings, the direction of the march, uncovered cells, and the same map
// from a device with memory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/queues.hpp"
#include "host_kit/mesh_shapes.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace {

using namespace test_support;
using floats = std::vector<float>;

constexpr float ratio = 0.25f;

MeshParameters grid_of(std::int32_t w, std::int32_t h) {
  MeshParameters p{};
  p.width = w, p.height = h, p.height_ratio = ratio;
  return p;
}

// A mesh of (n + 1) x (n + 1) vertices over the whole grid, x and y fractions, z = height(x, y) in height units
// times the ratio; every triangle front-facing.
template <typename Height>
host_mesh sheet_over_grid(int n, const Height& height) {
  host_mesh m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = static_cast<float>(i) / n, y = static_cast<float>(j) / n;
      m.add_vertex(x, y, height(x, y) * ratio);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::uint32_t>(j * (n + 1) + i);
      m.add_triangle(a, a + n + 2, a + 1);
      m.add_triangle(a, a + n + 1, a + n + 2);
    }
  return m;
}

struct normal_map {
  floats x, y, z, positions;

  explicit normal_map(std::size_t cells)
      : x(cells, -1.0f), y(cells, -1.0f), z(cells, -1.0f), positions(2 * cells, -1.0f) {}
  float px(std::size_t c) const { return positions[2 * c]; }
  float py(std::size_t c) const { return positions[2 * c + 1]; }
};

class NormalMapTest : public frame_fixture {
 protected:
  RunStatus run(const host_mesh& m, floats& heights, normal_map& map, const MeshParameters& params,
                sycl::queue* on = nullptr) {
    const MeshData data = m.record();
    const Callbacks record = host_b::run_record();
    return MeshRasterizer_ComputeTangentSpaceNormals(handle_of(on ? on : &queue), &data, heights.data(), map.x.data(),
                                                     map.y.data(), map.z.data(), map.positions.data(), &params,
                                                     &record);
  }

  // The map of heights under m; the heights must come back unchanged.
  normal_map baked(const host_mesh& m, const floats& heights, std::int32_t w, std::int32_t h,
                   sycl::queue* on = nullptr) {
    normal_map map(heights.size());
    floats given = heights;
    EXPECT_EQ(run(m, given, map, grid_of(w, h), on), RUN_FINISHED);
    EXPECT_TRUE(same_bits(given, heights, w)) << "the heights come back as they were";
    return map;
  }

  sycl::queue queue = library_queue();
};

// The neutral channels at every cell and the centres, clamped into the last column and row, as positions.
void expect_neutral_at_centres(const normal_map& map, std::int32_t w, std::int32_t h) {
  for (std::int32_t r = 0; r < h; ++r)
    for (std::int32_t c = 0; c < w; ++c) {
      const std::size_t i = std::size_t(r) * w + c;
      SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
      ASSERT_EQ(map.x[i], 0.5f);
      ASSERT_EQ(map.y[i], 0.5f);
      ASSERT_EQ(map.z[i], 1.0f);
      ASSERT_EQ(map.px(i), std::fmin(c + 0.5f, w - 1.0f));
      ASSERT_EQ(map.py(i), std::fmin(r + 0.5f, h - 1.0f));
    }
}

// One unusable record and one unusable mesh: the checks run before the frame. That every pointer and an unusable
// size are refused before the run, with nothing written, the contract test checks for every export.
TEST_F(NormalMapTest, MissingOrUnusableInputsAreRefusedBeforeTheRun) {
  const host_mesh m = sheet_over_grid(2, [](float, float) { return 1.0f; });
  floats heights(16, 1.0f);
  normal_map map(16);
  const MeshData data = m.record();
  const Callbacks record = host_b::run_record();
  PelorinQueue* q = handle_of(&queue);
  const MeshParameters params = grid_of(4, 4);
  float* const h = heights.data();
  float *const x = map.x.data(), *const y = map.y.data(), *const z = map.z.data(), *const p = map.positions.data();
  MeshData no_vertices = data;
  no_vertices.vertices = nullptr;
  MeshParameters no_ratio = params;
  no_ratio.height_ratio = 0.0f;
  EXPECT_EQ(MeshRasterizer_ComputeTangentSpaceNormals(q, &no_vertices, h, x, y, z, p, &params, &record), RUN_FAILED);
  EXPECT_EQ(MeshRasterizer_ComputeTangentSpaceNormals(q, &data, h, x, y, z, p, &no_ratio, &record), RUN_FAILED);
  ASSERT_EQ(host_b::error.size(), 2u);
  for (const std::string& text : host_b::error) EXPECT_EQ(text.rfind("Error: ", 0), 0u) << text;
  EXPECT_TRUE(host_b::opened.empty());
  EXPECT_TRUE(same_bits(map.x, floats(16, -1.0f)));
  EXPECT_TRUE(same_bits(map.positions, floats(32, -1.0f)));
}

// On the field, above it and below it: every ray meets the flat surface straight below or above its cell centre.
TEST_F(NormalMapTest, AFlatMeshOverAFlatFieldGivesTheNeutralMapAtTheCentres) {
  constexpr std::int32_t w = 13, h = 9;
  const floats field(w * h, 0.75f);
  for (const float lift : {0.0f, 0.5f, -0.5f}) {
    SCOPED_TRACE(lift);
    const normal_map map = baked(sheet_over_grid(3, [&](float, float) { return 0.75f + lift; }), field, w, h);
    expect_neutral_at_centres(map, w, h);
    EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
    host_b::clear();
  }
}

TEST_F(NormalMapTest, AnEmptyMeshGivesTheNeutralMap) {
  constexpr std::int32_t w = 6, h = 5;
  expect_neutral_at_centres(baked(host_mesh{}, rough_tilted_hills(w, h, 2), w, h), w, h);
}

// A mesh on a tilted plane of a square grid, lifted along z: its frames follow the plane, so away from the
// border the map is neutral, and every ray runs along the plane's normal to the field below (which shows that
// the cells are covered: an uncovered cell gives its centre).
TEST_F(NormalMapTest, AMeshOnATiltedPlaneGivesTheIdentityFrame) {
  constexpr std::int32_t n = 24;
  constexpr float a = 0.02f, b = -0.03f, lift = 0.125f;  // heights per cell along x and y
  floats field(n * n);
  for (std::int32_t r = 0; r < n; ++r)
    for (std::int32_t c = 0; c < n; ++c) field[r * n + c] = a * c + b * r;
  // The field's surface at fractions (x, y): cell centres at (c + 0.5) / n.
  const auto plane = [&](float x, float y) { return a * (x * n - 0.5f) + b * (y * n - 0.5f) + lift; };
  const normal_map map = baked(sheet_over_grid(4, plane), field, n, n);
  // The plane's unit normal in cells, where a height unit spans n x ratio cells.
  const float gx = a * n * ratio, gy = b * n * ratio, norm = std::sqrt(gx * gx + gy * gy + 1.0f);
  const float nx = -gx / norm, ny = -gy / norm, nz = 1.0f / norm;
  const float depth = lift * n * ratio * nz;  // how far the ray runs to the plane
  for (std::int32_t r = 2; r < n - 2; ++r)
    for (std::int32_t c = 2; c < n - 2; ++c) {
      const std::size_t i = std::size_t(r) * n + c;
      SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
      EXPECT_NEAR(map.x[i], 0.5f, 1e-5f);
      EXPECT_NEAR(map.y[i], 0.5f, 1e-5f);
      EXPECT_NEAR(map.z[i], 1.0f, 1e-5f);
      EXPECT_NEAR(map.px(i), c + 0.5f - nx * depth, 1e-3f);
      EXPECT_NEAR(map.py(i), r + 0.5f - ny * depth, 1e-3f);
    }
}

// Ground rising towards +x leans its normals towards -x, below the x channel's middle; rising towards +y (larger
// rows) towards -y, which the inverted bitangent shows above the y channel's middle.
TEST_F(NormalMapTest, TheChannelsLeanAgainstTheGroundsRise) {
  constexpr std::int32_t n = 16;
  const auto level = sheet_over_grid(2, [](float, float) { return 2.0f; });
  floats towards_x(n * n), towards_y(n * n);
  for (std::int32_t i = 0; i < n * n; ++i) towards_x[i] = 0.05f * (i % n), towards_y[i] = 0.05f * (i / n);
  const normal_map x_rise = baked(level, towards_x, n, n), y_rise = baked(level, towards_y, n, n);
  for (std::size_t i = 0; i < std::size_t(n) * n; ++i) {
    EXPECT_LT(x_rise.x[i], 0.5f) << i;
    EXPECT_NEAR(x_rise.y[i], 0.5f, 1e-6f) << i;
    EXPECT_GT(y_rise.y[i], 0.5f) << i;
    EXPECT_NEAR(y_rise.x[i], 0.5f, 1e-6f) << i;
  }
}

// A mesh tilted up towards +x has normals leaning towards -x: from above the field the ray runs along -N, so its
// hit lies towards +x of the centre; from below along +N, towards -x.
TEST_F(NormalMapTest, MeshesAboveAndBelowMarchAgainstAndAlongTheirNormals) {
  constexpr std::int32_t n = 20;
  const floats field(n * n, 0.0f);
  const auto tilted = [](float lift) { return [lift](float x, float) { return lift + 0.5f * x; }; };
  const normal_map above = baked(sheet_over_grid(2, tilted(0.5f)), field, n, n);
  const normal_map below = baked(sheet_over_grid(2, tilted(-1.0f)), field, n, n);
  for (std::int32_t r = 0; r < n; ++r)
    for (std::int32_t c = 1; c < n - 1; ++c) {
      const std::size_t i = std::size_t(r) * n + c;
      EXPECT_GT(above.px(i), c + 0.5f) << c << ", " << r;
      EXPECT_LT(below.px(i), c + 0.5f) << c << ", " << r;
    }
}

// A rough field under a coarse mesh of it: the same map on a device with memory of its own (one work-group per
// triangle, the arrays staged) and at any thread count.
TEST_F(NormalMapTest, TheSameMapOnADeviceWithMemoryOfItsOwnAndAtAnyThreadCount) {
  constexpr std::int32_t w = 40, h = 28;
  const floats field = rough_tilted_hills(w, h, 7);
  const host_mesh m = sheet_over_grid(5, [&](float x, float y) {
    return field[std::min(h - 1, int(y * h)) * w + std::min(w - 1, int(x * w))] / (w * ratio);
  });
  const normal_map expected = baked(m, field, w, h);
  for (const int threads : {1, 5}) {
    const thread_count_guard guard(threads);
    const normal_map got = baked(m, field, w, h);
    EXPECT_TRUE(same_bits(got.x, expected.x, w)) << threads << " threads";
    EXPECT_TRUE(same_bits(got.positions, expected.positions, 2 * w)) << threads << " threads";
  }
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  const normal_map got = baked(m, field, w, h, &gpu_queue);
  EXPECT_TRUE(same_bits(got.x, expected.x, w));
  EXPECT_TRUE(same_bits(got.y, expected.y, w));
  EXPECT_TRUE(same_bits(got.z, expected.z, w));
  EXPECT_TRUE(same_bits(got.positions, expected.positions, 2 * w));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace

// A triangle whose area is rounding only (its corners lie on one line) covers no cell, whatever sign and size
// its rounded area has: every cell gets the neutral map at its centre.
TEST_F(NormalMapTest, ATriangleWhoseAreaIsRoundingOnlyCoversNoCell) {
  constexpr std::int32_t n = 39;
  host_mesh m;
  m.add_vertex(0.215167403f, 0.407583714f, 0.2f);
  m.add_vertex(0.91222173f, 0.756110907f, 0.2f);
  m.add_vertex(0.583824933f, 0.591912508f, 0.2f);
  m.add_triangle(0, 1, 2);
  MeshParameters params = grid_of(n, n);
  params.height_ratio = 1.30899739f;
  floats heights(n * n, 0.0f);
  normal_map map(heights.size());
  ASSERT_EQ(run(m, heights, map, params), RUN_FINISHED);
  expect_neutral_at_centres(map, n, n);
}

// A mesh rising steeply towards +x and barely towards +y, above a flat field: from above, every ray runs along
// -N, out of the grid through the last row and column. The centres there lie half a cell beyond the rectangle the
// march keeps to; their rays end where they start, and sample the border beside the centre, not the point of the
// border behind the start, 50 cells along the last row.
TEST_F(NormalMapTest, RaysFromTheLastRowAndColumnLookingOutSampleBesideTheirCentres) {
  constexpr std::int32_t w = 64, h = 48;
  const host_mesh m = sheet_over_grid(4, [](float x, float y) { return (0.1f + 0.5f * x + 0.005f * y) / ratio; });
  const normal_map map = baked(m, floats(w * h, 0.0f), w, h);
  const auto expect_beside = [&](std::int32_t c, std::int32_t r) {
    const std::size_t i = std::size_t(r) * w + c;
    EXPECT_LE(std::hypot(map.px(i) - (c + 0.5f), map.py(i) - (r + 0.5f)), 0.75f) << "cell " << c << ", " << r;
  };
  for (std::int32_t c = 0; c < w; ++c) expect_beside(c, h - 1);
  for (std::int32_t r = 0; r < h; ++r) expect_beside(w - 1, r);
}

// A height unit of almost no cells leaves the field flat at the mesh's scale: for height ratios down to where the
// mesh's heights leave the float range, the map of a rough field has the channels of a flat field's map under an
// ordinary ratio, where no triangle covers a cell as where one does.
TEST_F(NormalMapTest, AHeightUnitOfAlmostNoCellsGivesTheChannelsOfAFlatField) {
  constexpr std::int32_t w = 22, h = 18;
  host_mesh m;
  m.add_vertex(0.0568348f, 0.678684f, 0.862402f);
  m.add_vertex(0.484345f, 0.825149f, 0.928463f);
  m.add_vertex(0.958068f, 0.581368f, 0.544562f);
  m.add_triangle(0, 1, 2);
  floats rough(w * h);
  for (std::int32_t i = 0; i < w * h; ++i) rough[i] = static_cast<float>((i * 7919) % 101) / 101.0f;
  const normal_map flat = baked(m, floats(w * h, 0.5f), w, h);
  const std::size_t covered = std::count_if(flat.z.begin(), flat.z.end(), [](float z) { return z != 1.0f; });
  EXPECT_EQ(covered, 35u);
  for (const float tiny : {1e-20f, 1e-30f, 1e-37f, 1.1754944e-38f, 7.64683e-39f, 3e-39f}) {
    SCOPED_TRACE(tiny);
    MeshParameters params = grid_of(w, h);
    params.height_ratio = tiny;
    floats heights = rough;
    normal_map map(heights.size());
    ASSERT_EQ(run(m, heights, map, params), RUN_FINISHED);
    for (std::size_t i = 0; i < heights.size(); ++i) {
      ASSERT_NEAR(map.x[i], flat.x[i], 1e-6f) << "cell " << i;
      ASSERT_NEAR(map.y[i], flat.y[i], 1e-6f) << "cell " << i;
      ASSERT_NEAR(map.z[i], flat.z[i], 1e-6f) << "cell " << i;
    }
  }
}
