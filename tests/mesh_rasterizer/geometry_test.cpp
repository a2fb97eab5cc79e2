/*
 * Checks the triangle helpers against values worked by hand: interpolation over a triangle
 * enlarged about its centroid, the plain barycentric weights, triangle expansion, the contrast and
 * weight curves, nearest-vertex interpolation and the clamped texture lookup. Each test calls the
 * functions directly on small fixed triangles. The planar check uses a seeded generator, so every
 * run sees the same inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "mesh_rasterizer/geometry.hpp"

namespace {

using namespace mesh_rasterizer;
using sycl::float2;

// A quiet NaN, passed as a vertex, as a curve input and as a texture position to check each
// function's fallback.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(TriangleGeometryTest, InterpolationWeighsTheEnlargedTriangle) {
  const float2 p0(0, 0), p1(30, 0), p2(0, 30);
  // At p0 the enlarged triangle gives p0 the weight 1/3 + (2/3)/1.005 ≈ 0.99668, so 3.015 becomes
  // 3.005. Each other corner gets 1/3 - (1/3)/1.005 ≈ 0.00166, which the next check sees as 0.005.
  const float at_vertex = barycentric_interpolation(p0, 3.015f, p1, 0.0f, p2, 0.0f, p0);
  EXPECT_NEAR(at_vertex, 3.005f, 1e-5f);
  EXPECT_NEAR(barycentric_interpolation(p0, 0.0f, p1, 3.015f, p2, 0.0f, p0), 0.005f, 1e-6f);
  // At the centroid the enlargement changes nothing, so the result is the plain mean (1 + 2 + 6) /
  // 3 = 3.
  EXPECT_NEAR(barycentric_interpolation(p0, 1, p1, 2, p2, 6, centroid(p0, p1, p2)), 3.0f, 1e-5f);
  // Just outside the edge y = 0, inside the 0.5 % enlargement: a mean of the corner values.
  const float near_edge = barycentric_interpolation(p0, 1, p1, 2, p2, 6, float2(10, -0.02f));
  EXPECT_GE(near_edge, 1.0f);
  EXPECT_LE(near_edge, 6.0f);
  // The centroid is (10, 10), so the edge y = 0 moves out to 10 - 10 x 1.005 = -0.05. That puts y
  // = -0.02 inside and y = -0.2 outside.
  EXPECT_EQ(barycentric_interpolation(p0, 1, p1, 2, p2, 6, float2(10, -0.2f)), outside);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(outside), 0xff7fffffu);
}

TEST(TriangleGeometryTest, TrianglesWithoutAreaAreOutsideEverywhere) {
  // Collinear corners give zero area, so no point counts as inside, not even a corner; a NaN
  // corner gives the same result.
  const float2 a(0, 0), b(1, 1), c(2, 2);
  for (const float2 p : {float2(1, 1), float2(0.5f, 0.5f), float2(3, 0)})
    EXPECT_EQ(barycentric_interpolation(a, 1, b, 2, c, 3, p), outside);
  EXPECT_EQ(barycentric_interpolation(float2(nan, 0), 1, b, 2, c, 3, float2(1, 1)), outside);
}

// A planar triangle z = g.p + c interpolates to z(m) + g.(p - m) / 1.005 (m its centroid), the enlargement shrinking
// the slope; on random triangles, at random points inside.
TEST(TriangleGeometryTest, PlanarTrianglesFollowTheShrunkenPlane) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), slope(-2.0f, 2.0f), weight(0.05f, 1.0f);
  for (int trial = 0; trial < 2000; ++trial) {
    const float2 p[3] = {float2(coordinate(random), coordinate(random)), float2(coordinate(random), coordinate(random)),
                         float2(coordinate(random), coordinate(random))};
    // Vertex heights come from a plane of random slope, and doubles keep the reference value clear
    // of float rounding.
    const double gx = slope(random), gy = slope(random), c = coordinate(random);
    const auto z = [&](double x, double y) { return gx * x + gy * y + c; };
    const double area =
        (p[1].x() - p[0].x()) * double(p[2].y() - p[0].y()) - (p[2].x() - p[0].x()) * double(p[1].y() - p[0].y());
    // This is twice the signed area, and near-degenerate triangles are skipped.
    if (std::fabs(area) < 50.0) continue;
    // Weights of at least 0.05 keep q strictly inside the triangle.
    double w[3] = {weight(random), weight(random), weight(random)};
    const double sum = w[0] + w[1] + w[2];
    const double qx = (w[0] * p[0].x() + w[1] * p[1].x() + w[2] * p[2].x()) / sum;
    const double qy = (w[0] * p[0].y() + w[1] * p[1].y() + w[2] * p[2].y()) / sum;
    const double mx = (p[0].x() + p[1].x() + p[2].x()) / 3.0, my = (p[0].y() + p[1].y() + p[2].y()) / 3.0;
    const double expected = z(mx, my) + (gx * (qx - mx) + gy * (qy - my)) / 1.005;
    const float got = barycentric_interpolation(p[0], float(z(p[0].x(), p[0].y())), p[1], float(z(p[1].x(), p[1].y())),
                                                p[2], float(z(p[2].x(), p[2].y())), float2(float(qx), float(qy)));
    ASSERT_NEAR(got, expected, 1e-3 * (1.0 + std::fabs(expected))) << trial;
  }
}

TEST(TriangleGeometryTest, WeightsOfTheUnenlargedTriangle) {
  float u, v, w;
  // These are the plain barycentrics of (1, 2): v = x / 4 = 0.25, w = y / 4 = 0.5 and u = 1 - v -
  // w = 0.25, with no 1.005 shrink.
  compute_barycentric_weights(float2(0, 0), float2(4, 0), float2(0, 4), float2(1, 2), u, v, w);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_FLOAT_EQ(w, 0.5f);
  EXPECT_FLOAT_EQ(u, 0.25f);
}

TEST(TriangleGeometryTest, ExpandingMovesEveryVertexByTheAmount) {
  float2 a(0, 0), b(6, 0), c(0, 6);
  // m is taken before expanding, and d, e, f start where a, b, c did, so m is their centroid too.
  const float2 m = centroid(a, b, c), a0 = a, b0 = b, c0 = c;
  expand_triangle(a, b, c, 0.5f);
  for (const auto& [moved, before] : {std::pair{a, a0}, std::pair{b, b0}, std::pair{c, c0}})
    EXPECT_NEAR(distance(moved, m) - distance(before, m), 0.5f, 1e-5f);
  float2 d(0, 0), e(6, 0), f(0, 6);
  expand_triangle(d, e, f, -0.5f);
  EXPECT_NEAR(distance(d, m), distance(a0, m) - 0.5f, 1e-5f);
  EXPECT_NEAR(distance(f, m), distance(c0, m) - 0.5f, 1e-5f);
}

TEST(TriangleGeometryTest, CurvesAndWeights) {
  // 0.5 is fixed under every power and power 1 is the identity. Inputs below 0 and NaN clamp to 0,
  // and inputs above 1 clamp to 1.
  for (const float power : {0.5f, 1.0f, 3.0f}) EXPECT_FLOAT_EQ(contrast_curve(0.5f, power), 0.5f);
  for (const float x : {0.1f, 0.3f, 0.9f}) EXPECT_FLOAT_EQ(contrast_curve(x, 1.0f), x);
  EXPECT_EQ(contrast_curve(-1.0f, 2.0f), 0.0f);
  EXPECT_EQ(contrast_curve(nan, 2.0f), 0.0f);
  EXPECT_EQ(contrast_curve(1.5f, 2.0f), 1.0f);
  EXPECT_EQ(smootherstep(0.0f), 0.0f);
  EXPECT_EQ(smootherstep(1.0f), 1.0f);
  EXPECT_EQ(smootherstep(0.5f), 0.5f);
  EXPECT_EQ(gaussian_weight(float2(1, 1), float2(1, 1), 2.0f), 1.0f);
  // Distance 5 with a third argument of 5 gives exp(-0.5), that is exp(-d² / (2 s²)). The inverse
  // weight at distance 5 is 1 / (5 + 1e-6), and coinciding points give 1e6.
  EXPECT_NEAR(gaussian_weight(float2(0, 0), float2(3, 4), 5.0f), std::exp(-0.5f), 1e-6f);
  EXPECT_NEAR(inverse_distance_weight(float2(0, 0), float2(3, 4)), 1.0f / 5.000001f, 1e-7f);
  EXPECT_FLOAT_EQ(inverse_distance_weight(float2(2, 2), float2(2, 2)), 1e6f);
}

TEST(TriangleGeometryTest, InverseDistanceTakesTheNearestVertexOrBlendsTies) {
  const float2 p0(0, 0), p1(4, 0), p2(0, 4);
  // (0.5, 0.5) is nearest p0 and (3, 0.5) nearest p1, and a single nearest vertex gives its own
  // value unblended.
  EXPECT_EQ(inverse_distance_interpolation(p0, 1, p1, 2, p2, 7, float2(0.5f, 0.5f)), 1.0f);
  EXPECT_EQ(inverse_distance_interpolation(p0, 1, p1, 2, p2, 7, float2(3.0f, 0.5f)), 2.0f);
  // The midpoint of an edge, two vertices equally near: all three blend (here all three are equally near).
  EXPECT_NEAR(inverse_distance_interpolation(p0, 1, p1, 2, p2, 7, float2(2, 2)), 10.0f / 3.0f, 1e-5f);
  // The midpoint of the edge from p0 to p1: p2 is farther and weighs less.
  const float w_near = 1.0f / (2.0f + 1e-6f), w_far = 1.0f / (std::sqrt(20.0f) + 1e-6f);
  // p0 and p1 lie 2 away and p2 lies sqrt(20) away, each weighted 1 / (d + 1e-6).
  EXPECT_NEAR(inverse_distance_interpolation(p0, 1, p1, 2, p2, 7, float2(2, 0)),
              (w_near * 1 + w_near * 2 + w_far * 7) / (2 * w_near + w_far), 1e-5f);
  EXPECT_EQ(inverse_distance_interpolation(p0, 1, p1, 2, p2, 7, float2(5, 5)), outside);
}

TEST(TriangleGeometryTest, TextureLookupClampsIntoTheGrid) {
  // A 3 x 2 grid stored row by row: cell (x, y) is index y * 3 + x, and each channel holds that
  // index plus 0, 10 or 20.
  const float a[6] = {0, 1, 2, 3, 4, 5}, b[6] = {10, 11, 12, 13, 14, 15}, c[6] = {20, 21, 22, 23, 24, 25};
  const sycl::int2 size(3, 2);
  const auto x_of = [&](float2 pos) { return sample_texture(pos, size, a, b, c).x(); };
  EXPECT_EQ(x_of(float2(-0.5f, -0.5f)), 0.0f);
  // x = 6.2 clamps to column 2, and (1.7, 1.2) lands in cell (1, 1), index 4. A NaN x clamps to
  // column 0 and y = 1e30 to row 1, giving index 3.
  EXPECT_EQ(x_of(float2(3 + 3.2f, 0)), 2.0f);
  EXPECT_EQ(x_of(float2(1.7f, 1.2f)), 4.0f);
  EXPECT_EQ(x_of(float2(nan, 1e30f)), 3.0f);
  const sycl::float3 all = sample_texture(float2(2, 1), size, a, b, c);
  EXPECT_EQ(all.y(), 15.0f);
  EXPECT_EQ(all.z(), 25.0f);
}

}  // namespace
