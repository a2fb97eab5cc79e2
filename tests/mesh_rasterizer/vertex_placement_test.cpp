/*
 * Checks the rotation built from three angles in degrees, and the placement that fits a mesh into
 * the grid. The turned helper passes one offset through place_vertex so that only the rotation
 * acts on it. A reference built in double from single-axis turns fixes the order and the signs of
 * the angles. The fixture copies vertices into a device array, runs
 * MeshRasterizer::process_vertices over it and reads the moved positions back. The placement tests
 * then judge only where the vertices end up: which axis fills the grid, where the centre lands,
 * and how offsets, snapping and degenerate input act.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "mesh_rasterizer/vertex_placement.hpp"
#include "tests/support/frame_fixture.hpp"

namespace {

using namespace mesh_rasterizer;
using vertices = std::vector<sycl::float3>;
using matrix3 = std::array<std::array<double, 3>, 3>;

// The turn the placement kernel applies with the process's matrix, to an offset from the centre.
sycl::float3 turned(const Parameters& p, sycl::float3 d) {
  // rotation_y goes in negated. With rotation_z = 90 alone, d = (1, 0, 0) comes out as (0, -1, 0),
  // as the quarter-turn table lists.
  const rotation_matrix m = rotation_matrix_from_angles(p.rotation_x, -p.rotation_y, p.rotation_z);
  // The result is read back from d, so place_vertex writes through its first argument.
  place_vertex(d, m.data(), placement{sycl::float3(0, 0, 0), 1, 0, 0, 0, 1});
  return d;
}

Parameters turning(float x, float y, float z) {
  Parameters p{};
  p.rotation_x = x, p.rotation_y = y, p.rotation_z = z;
  return p;
}

void expect_near(sycl::float3 got, sycl::float3 expected) {
  // A tolerance of 1e-6 per component absorbs float sine and cosine of 90 degrees, which are not
  // exactly 0 and 1.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-6f) << "component " << k;
}

TEST(RotationMatrixTest, ZeroAnglesGiveTheIdentityAndNinetyDegreesAboutZTurnsTheAxes) {
  const rotation_matrix identity = rotation_matrix_from_angles(0, 0, 0);
  // Among the 16 entries, indices 0, 5, 10 and 15 are those with i % 5 == 0: the diagonal of a 4 x
  // 4 matrix.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  const rotation_matrix quarter = rotation_matrix_from_angles(0, 0, 90);
  const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(quarter[i], expected[i], 1e-6f) << i;
}

TEST(RotationMatrixTest, QuarterTurnsAboutEachAxis) {
  const struct {
    Parameters angles;
    sycl::float3 d, r;
  } cases[] = {
      {turning(0, 0, 90), sycl::float3(1, 0, 0), sycl::float3(0, -1, 0)},
      {turning(0, 0, 90), sycl::float3(0, 1, 0), sycl::float3(1, 0, 0)},
      {turning(90, 0, 0), sycl::float3(0, 1, 0), sycl::float3(0, 0, -1)},
      {turning(90, 0, 0), sycl::float3(0, 0, 1), sycl::float3(0, 1, 0)},
      {turning(0, 90, 0), sycl::float3(1, 0, 0), sycl::float3(0, 0, -1)},
      {turning(0, 90, 0), sycl::float3(0, 0, 1), sycl::float3(1, 0, 0)},
  };
  for (const auto& c : cases) expect_near(turned(c.angles, c.d), c.r);
}

TEST(RotationMatrixTest, FullTurnsMatchNoTurnAndNonFiniteAnglesGiveTheIdentity) {
  const rotation_matrix none = rotation_matrix_from_angles(0, 0, 0);
  for (const auto& angles :
       {std::array{360.0f, 0.0f, 0.0f}, std::array{0.0f, 360.0f, 0.0f}, std::array{0.0f, 0.0f, 360.0f}}) {
    const rotation_matrix full = rotation_matrix_from_angles(angles[0], angles[1], angles[2]);
    // A full turn matches no turn only within 1e-6, since 360 degrees in radians is not exact in
    // float.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(full[i], none[i], 1e-6f) << i;
  }
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // A NaN or infinite angle must give exactly the identity, not NaN entries; here only the y angle
  // is made bad.
  for (const float bad : {nan, inf}) {
    const rotation_matrix m = rotation_matrix_from_angles(30, bad, 10);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], none[i]) << i;
  }
}

matrix3 product(const matrix3& a, const matrix3& b) {
  matrix3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

matrix3 about(int axis, double degrees) {
  // Any axis other than 0 or 1 gives a turn about z. Each matrix turns counterclockwise for
  // positive degrees in a right-handed frame.
  const double t = degrees * std::numbers::pi / 180.0, c = std::cos(t), s = std::sin(t);
  if (axis == 0) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 1) return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

TEST(RotationMatrixTest, ThePlacementTurnsByRxRyRzBuiltInDouble) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> angle(-360.0f, 360.0f), offset(-1.0f, 1.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const Parameters p = turning(angle(random), angle(random), angle(random));
    // The placement must equal Rx(-rotation_x) * Ry(rotation_y) * Rz(-rotation_z) applied to d.
    // The 2e-6 bound allows for float rounding against this double reference, over 200 seeded
    // draws.
    const matrix3 r = product(product(about(0, -p.rotation_x), about(1, p.rotation_y)), about(2, -p.rotation_z));
    const sycl::float3 d(offset(random), offset(random), offset(random));
    const sycl::float3 got = turned(p, d);
    for (int i = 0; i < 3; ++i)
      ASSERT_NEAR(got[i], r[i][0] * d.x() + r[i][1] * d.y() + r[i][2] * d.z(), 2e-6) << trial << ", row " << i;
  }
}

class VertexPlacementTest : public test_support::frame_fixture {
 protected:
  vertices placed(vertices v, const Parameters& p) {
    // Taking v by value gives each call its own copy, and the placed positions are read back from
    // it.
    usm_ptr<sycl::float3, 1> array(v.size(), queue, v.data(), false, true);
    MeshRasterizer::process_vertices(array, queue, p);
    return v;
  }

  sycl::queue queue = test_support::library_queue();
};

Parameters grid(std::int32_t w, std::int32_t h, float height_ratio) {
  Parameters p{};
  p.width = w, p.height = h, p.height_ratio = height_ratio, p.zoom = 1.0f;
  return p;
}

// The corners of a box from lo to hi.
vertices box_corners(sycl::float3 lo, sycl::float3 hi) {
  vertices v;
  // Bits 1, 2 and 4 of k pick hi on x, y and z: k = 5 gives (hi.x, lo.y, hi.z).
  for (int k = 0; k < 8; ++k) v.emplace_back(k & 1 ? hi.x() : lo.x(), k & 2 ? hi.y() : lo.y(), k & 4 ? hi.z() : lo.z());
  return v;
}

// v must not be empty, since the element found is dereferenced.
float axis_min(const vertices& v, int k) {
  return std::min_element(v.begin(), v.end(), [k](auto& a, auto& b) { return a[k] < b[k]; })->operator[](k);
}
float axis_max(const vertices& v, int k) {
  return std::max_element(v.begin(), v.end(), [k](auto& a, auto& b) { return a[k] < b[k]; })->operator[](k);
}

// Each box is long on one axis, which then fills its span on a 100 x 50 grid with height_ratio
// 0.5. The 40 x 2 box spans x 0..100, the 1 x 20 box spans y 0..50, and the box 10 deep spans z
// 0..1. Whichever axis limits, the centre of the box lands at (50, 25, 0.5).
TEST_F(VertexPlacementTest, TheLimitingAxisSpansTheGridAndTheCentreLandsInTheMiddle) {
  const struct {
    const char* what;
    vertices mesh;
    int axis;
    float low, high;
  } cases[] = {
      {"x limits", box_corners(sycl::float3(-10, -1, 0), sycl::float3(30, 1, 0.1f)), 0, 0.0f, 100.0f},
      {"y limits", box_corners(sycl::float3(0, 5, 0), sycl::float3(1, 25, 0.1f)), 1, 0.0f, 50.0f},
      {"z limits", box_corners(sycl::float3(0, 0, -3), sycl::float3(1, 1, 7)), 2, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const vertices v = placed(c.mesh, grid(100, 50, 0.5f));
    EXPECT_NEAR(axis_min(v, c.axis), c.low, 1e-4f);
    EXPECT_NEAR(axis_max(v, c.axis), c.high, 1e-4f);
    EXPECT_NEAR((axis_min(v, 0) + axis_max(v, 0)) / 2, 50.0f, 1e-4f);
    EXPECT_NEAR((axis_min(v, 1) + axis_max(v, 1)) / 2, 25.0f, 1e-4f);
    EXPECT_NEAR((axis_min(v, 2) + axis_max(v, 2)) / 2, 0.5f, 1e-5f);
  }
}

TEST_F(VertexPlacementTest, OffsetsMoveTheCentreAndAFlatMeshLiesAtItsHeight) {
  Parameters p = grid(100, 50, 0.5f);
  p.offset_x = 0.1f, p.offset_y = 0.2f, p.offset_z = 0.25f;
  const vertices flat = placed(box_corners(sycl::float3(0, 0, 4), sycl::float3(10, 10, 4)), p);
  // With zero offsets the centre is (50, 25). The moved centre fits offset times grid side: 0.1 ×
  // 100 = 10 cells towards +x, and 0.2 × 50 = 10 cells towards -y.
  EXPECT_NEAR((axis_min(flat, 0) + axis_max(flat, 0)) / 2, 60.0f, 1e-4f) << "a positive offset_x moves towards +x";
  EXPECT_NEAR((axis_min(flat, 1) + axis_max(flat, 1)) / 2, 15.0f, 1e-4f) << "a positive offset_y moves towards -y";
  // A flat mesh has no z extent, so every vertex sits exactly at mid-height 0.5 plus offset_z
  // 0.25.
  for (const sycl::float3& vertex : flat) EXPECT_EQ(vertex.z(), 0.75f);
}

TEST_F(VertexPlacementTest, SnappingPutsTheLowestPointAtTheOffsetAndKeepsXAndY) {
  Parameters p = grid(64, 64, 1.0f);
  p.rotation_x = 30, p.rotation_z = 10, p.offset_z = -0.3f;
  const vertices mesh = box_corners(sycl::float3(-2, -1, -1), sycl::float3(2, 3, 1));
  // The same mesh is placed with and without snap_bottom, so only z may differ. Snapping must
  // bring the lowest z to offset_z, -0.3.
  const vertices free = placed(mesh, p);
  p.snap_bottom = 1;
  const vertices snapped = placed(mesh, p);
  EXPECT_NEAR(axis_min(snapped, 2), -0.3f, 1e-6f);
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    EXPECT_EQ(snapped[i].x(), free[i].x());
    EXPECT_EQ(snapped[i].y(), free[i].y());
  }
}

TEST_F(VertexPlacementTest, AnEmptyMeshStaysEmptyAndCoincidingVerticesBecomeNaN) {
  EXPECT_TRUE(placed({}, grid(8, 8, 1)).empty());
  // Three vertices in one place have no extent on any axis; the test expects NaN in x and z.
  const vertices point = placed(vertices(3, sycl::float3(1, 2, 3)), grid(8, 8, 1));
  for (const sycl::float3& vertex : point) EXPECT_TRUE(std::isnan(vertex.x()) && std::isnan(vertex.z()));
}

}  // namespace
