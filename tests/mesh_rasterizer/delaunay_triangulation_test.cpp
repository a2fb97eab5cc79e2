// The point-cloud triangulation: empty circumcircles checked by brute force, clockwise triangles, paired
// half-edges, triangles that tile the hull, the count of triangles, the point sets that admit no triangulation,
// duplicates, co-circular points and points that join no triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "tests/mesh_rasterizer/point_clouds.hpp"

namespace mesh_rasterizer {
namespace {

using index = DelaunayTriangulation::index;
constexpr index none = DelaunayTriangulation::none;

plane_point corner(const DelaunayTriangulation& triangulation, index e) {
  return point_at(triangulation.coordinates, triangulation.triangle_indices[e]);
}

// Twice the signed area of (a, b, c), negative for a clockwise turn.
double doubled_area(const plane_point& a, const plane_point& b, const plane_point& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The in-circle determinant of p against the clockwise triangle (a, b, c) in extended precision, divided by the
// size of its terms: below 0 when p lies inside the circumcircle.
long double relative_in_circle(const plane_point& a, const plane_point& b, const plane_point& c, const plane_point& p) {
  const long double dx = static_cast<long double>(a.x) - p.x, dy = static_cast<long double>(a.y) - p.y;
  const long double ex = static_cast<long double>(b.x) - p.x, ey = static_cast<long double>(b.y) - p.y;
  const long double fx = static_cast<long double>(c.x) - p.x, fy = static_cast<long double>(c.y) - p.y;
  const long double ap = dx * dx + dy * dy, bp = ex * ex + ey * ey, cp = fx * fx + fy * fy;
  const long double det = dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx);
  const long double size = std::fabs(dx) * (std::fabs(ey) * cp + bp * std::fabs(fy)) +
                           std::fabs(dy) * (std::fabs(ex) * cp + bp * std::fabs(fx)) +
                           ap * (std::fabs(ex * fy) + std::fabs(ey * fx));
  return det / size;
}

// The half-edges on the hull: those without an opposite.
std::size_t hull_edge_count(const DelaunayTriangulation& triangulation) {
  std::size_t count = 0;
  for (const index o : triangulation.opposite) count += o == none ? 1 : 0;
  return count;
}

std::size_t hull_ring_length(const DelaunayTriangulation& triangulation) {
  std::size_t length = 0;
  index e = triangulation.hull_entry;
  do {
    ++length;
    e = triangulation.hull_after[e];
  } while (e != triangulation.hull_entry && length <= triangulation.hull_after.size());
  return length;
}

struct cloud {
  std::string name;
  std::vector<double> points;
};

class TriangulatedCloud : public testing::TestWithParam<cloud> {};

TEST_P(TriangulatedCloud, NoPointLiesInsideACircumcircle) {
  const std::vector<double>& points = GetParam().points;
  const DelaunayTriangulation triangulation(points);
  const index n = points.size() / 2;
  for (index e = 0; e < triangulation.triangle_indices.size(); e += 3) {
    const plane_point a = corner(triangulation, e), b = corner(triangulation, e + 1), c = corner(triangulation, e + 2);
    // Only points near the circle need the careful test.
    const plane_point centre = circumcentre(a, b, c);
    const double radius = squared_distance(centre, a);
    for (index k = 0; k < n; ++k) {
      const plane_point p = point_at(points, k);
      if (squared_distance(centre, p) > radius * (1.0 + 1e-6)) continue;
      if (k == triangulation.triangle_indices[e] || k == triangulation.triangle_indices[e + 1] ||
          k == triangulation.triangle_indices[e + 2])
        continue;
      ASSERT_GE(relative_in_circle(a, b, c, p), -1e-12L) << "point " << k << " inside triangle " << e / 3;
    }
  }
}

TEST_P(TriangulatedCloud, EveryTriangleTurnsClockwise) {
  const DelaunayTriangulation triangulation(GetParam().points);
  for (index e = 0; e < triangulation.triangle_indices.size(); e += 3)
    ASSERT_LT(doubled_area(corner(triangulation, e), corner(triangulation, e + 1), corner(triangulation, e + 2)), 0.0)
        << "triangle " << e / 3;
}

TEST_P(TriangulatedCloud, OppositeHalfEdgesPairUpAndJoinTheSamePoints) {
  const DelaunayTriangulation triangulation(GetParam().points);
  ASSERT_EQ(triangulation.opposite.size(), triangulation.triangle_indices.size());
  const auto following = [](index e) { return e % 3 == 2 ? e - 2 : e + 1; };
  for (index e = 0; e < triangulation.opposite.size(); ++e) {
    const index o = triangulation.opposite[e];
    if (o == none) continue;
    ASSERT_EQ(triangulation.opposite[o], e);
    EXPECT_EQ(triangulation.triangle_indices[o], triangulation.triangle_indices[following(e)]);
    EXPECT_EQ(triangulation.triangle_indices[following(o)], triangulation.triangle_indices[e]);
  }
  EXPECT_EQ(hull_ring_length(triangulation), hull_edge_count(triangulation));
}

TEST_P(TriangulatedCloud, TrianglesTileTheHull) {
  const DelaunayTriangulation triangulation(GetParam().points);
  double area = 0.0;
  for (index e = 0; e < triangulation.triangle_indices.size(); e += 3)
    area -= doubled_area(corner(triangulation, e), corner(triangulation, e + 1), corner(triangulation, e + 2)) / 2;
  const double hull = std::fabs(triangulation.hull_area()) / 2;
  EXPECT_NEAR(area, hull, 1e-10 * hull);
}

// Lattice points with a tiny jitter: four points nearly on one circle, where rounding decides.
std::vector<double> jittered_lattice(int side) {
  std::vector<double> points = lattice_points(side);
  const std::vector<double> jitter = uniform_points(points.size() / 2, 1e-9, 7);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] += jitter[i];
  return points;
}

INSTANTIATE_TEST_SUITE_P(Clouds, TriangulatedCloud,
                         testing::Values(cloud{"uniform", uniform_points(3000, 1024.0, 1)},
                                         cloud{"lattice", lattice_points(50)},
                                         cloud{"jittered_lattice", jittered_lattice(40)},
                                         cloud{"unit_square", uniform_points(2000, 1.0, 2)}),
                         [](const testing::TestParamInfo<cloud>& info) { return info.param.name; });

TEST(DelaunayTriangulation, RandomPointsGiveTwiceTheirCountLessTheHullLessTwoTriangles) {
  for (const std::size_t n : {3, 4, 10, 1000, 20000}) {
    SCOPED_TRACE(n);
    const std::vector<double> points = uniform_points(n, 100.0, static_cast<std::uint32_t>(n));
    const DelaunayTriangulation triangulation(points);
    EXPECT_EQ(triangle_count(triangulation), 2 * n - hull_edge_count(triangulation) - 2);
    EXPECT_LE(triangle_count(triangulation), n == 3 ? 1 : 2 * n - 5);
  }
}

TEST(DelaunayTriangulation, ThreePointsGiveOneClockwiseTriangle) {
  // Counter-clockwise as given: the triangle is stored the other way round.
  const std::vector<double> points{0.0, 0.0, 4.0, 0.0, 0.0, 3.0};
  const DelaunayTriangulation triangulation(points);
  ASSERT_EQ(triangle_count(triangulation), 1u);
  EXPECT_LT(doubled_area(corner(triangulation, 0), corner(triangulation, 1), corner(triangulation, 2)), 0.0);
  EXPECT_DOUBLE_EQ(triangulation.hull_area(), 12.0);  // twice the area, positive for the clockwise hull
}

TEST(DelaunayTriangulation, PointSetsWithoutATriangleAreRefused) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<double> points;
  } cases[] = {
      {"no points", {}},
      {"one point", {1.0, 2.0}},
      {"two points", {1.0, 2.0, 3.0, 5.0}},
      {"all equal", {2.5, 1.5, 2.5, 1.5, 2.5, 1.5, 2.5, 1.5}},
      {"on one line", {0.0, 0.0, 1.0, 1.0, 3.0, 3.0, -2.0, -2.0, 7.0, 7.0}},
      {"no finite point", {nan, 0.0, 1.0, inf, -inf, nan}},
      {"two finite points", {0.0, 0.0, nan, 1.0, 1.0, 0.0, 2.0, inf}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const DelaunayTriangulation triangulation(c.points);
      ADD_FAILURE() << "triangulated into " << triangle_count(triangulation) << " triangles";
    } catch (const not_triangulation& refusal) {
      EXPECT_STREQ(refusal.what(), "not triangulation");
    }
  }
}

// The points of the triangles, each as its coordinates in ascending order.
std::set<std::array<double, 6>> triangles_by_position(const DelaunayTriangulation& triangulation) {
  std::set<std::array<double, 6>> triangles;
  for (const index_triple& t : triangle_set(triangulation.triangle_indices)) {
    std::array<std::pair<double, double>, 3> corners;
    for (int k = 0; k < 3; ++k) {
      const plane_point p = point_at(triangulation.coordinates, t[k]);
      corners[k] = {p.x, p.y};
    }
    std::sort(corners.begin(), corners.end());
    triangles.insert({corners[0].first, corners[0].second, corners[1].first, corners[1].second, corners[2].first,
                      corners[2].second});
  }
  return triangles;
}

std::set<index> used_points(const DelaunayTriangulation& triangulation) {
  return {triangulation.triangle_indices.begin(), triangulation.triangle_indices.end()};
}

TEST(DelaunayTriangulation, ExactDuplicatesJoinOnce) {
  const std::vector<double> unique = uniform_points(300, 10.0, 3);
  std::vector<double> points = unique;
  for (std::size_t k = 0; k < 300; k += 7) points.insert(points.end(), {unique[2 * k], unique[2 * k + 1]});
  const DelaunayTriangulation once(unique);
  const DelaunayTriangulation twice(points);
  EXPECT_EQ(triangles_by_position(twice), triangles_by_position(once));
  EXPECT_EQ(used_points(twice).size(), 300u);
}

TEST(DelaunayTriangulation, NearDuplicatesNearTheOriginJoinOnce) {
  // Within 2.2e-16 of each other in x and y: only the first of a pair in insertion order joins. The copies stay
  // away from the middle, where a copy of the first seed would become the second.
  const std::vector<double> unique = uniform_points(300, 1.0, 4);
  std::vector<double> points = unique;
  std::vector<std::pair<index, index>> pairs;
  for (index k = 0; k < 300; ++k) {
    if (unique[2 * k] >= 0.3) continue;
    pairs.emplace_back(k, points.size() / 2);
    points.insert(points.end(), {unique[2 * k] + 1.5e-16, unique[2 * k + 1] - 1.5e-16});
  }
  ASSERT_GT(pairs.size(), 50u);
  const DelaunayTriangulation triangulation(points);
  EXPECT_EQ(triangle_count(triangulation), triangle_count(DelaunayTriangulation(unique)));
  const std::set<index> used = used_points(triangulation);
  EXPECT_EQ(used.size(), 300u);
  for (const auto& [original, copy] : pairs) EXPECT_NE(used.count(original), used.count(copy)) << "point " << original;
}

TEST(DelaunayTriangulation, NearEqualityIsAnAbsoluteTolerance) {
  const double ulp_at_half = std::nextafter(0.5, 1.0) - 0.5;
  const double ulp_at_two = std::nextafter(2.0, 3.0) - 2.0;
  EXPECT_TRUE(nearly_equal({0.5, 0.5}, {0.5 + ulp_at_half, 0.5 - ulp_at_half}));
  EXPECT_TRUE(nearly_equal({1e-300, 0.0}, {-1e-300, 2.220446049250313e-16}));
  EXPECT_FALSE(nearly_equal({0.0, 0.0}, {0.0, 2.3e-16}));
  // From 2 on, neighbouring doubles lie more than the tolerance apart.
  EXPECT_FALSE(nearly_equal({2.0, 5.0}, {2.0 + ulp_at_two, 5.0}));
}

TEST(DelaunayTriangulation, TheSquareKeepsTheDiagonalItWasBuiltWith) {
  // All four corners lie on one circle: the in-circle test is 0 for both diagonals, and 0 counts as legal.
  const std::vector<double> points{0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  const DelaunayTriangulation triangulation(points);
  ASSERT_EQ(triangle_count(triangulation), 2u);
  for (const index_triple& t : triangle_set(triangulation.triangle_indices)) {
    EXPECT_TRUE(std::count(t.begin(), t.end(), 1u) == 1 && std::count(t.begin(), t.end(), 2u) == 1);
  }
}

TEST(DelaunayTriangulation, NegativeCoordinatesSeedNearTheirMiddle) {
  // The middle of the points is (-990, -990): the seed is the small right triangle there, whose circumcentre is
  // the middle of its long side. Maxima starting at 0 would put the middle at (-500, -500), next to a corner.
  const std::vector<double> points{-990.0,  -990.0, -989.0,  -990.0,  -990.0, -989.0, -1000.0,
                                   -1000.0, -980.0, -1000.0, -1000.0, -980.0, -980.0, -980.0};
  const DelaunayTriangulation triangulation(points);
  EXPECT_EQ(triangulation.seed_center.x, -989.5);
  EXPECT_EQ(triangulation.seed_center.y, -989.5);
  EXPECT_EQ(triangle_count(triangulation), 8u);
}

TEST(DelaunayTriangulation, PointsWithoutFiniteCoordinatesJoinNoTriangle) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> finite = uniform_points(500, 50.0, 5);
  // Every 50th point is preceded by one with a coordinate that is not finite.
  std::vector<double> points;
  std::map<index, index> finite_index_of;
  const double bad[][2] = {{nan, 1.0}, {2.0, nan}, {inf, 3.0}, {4.0, -inf}, {nan, inf}};
  for (index k = 0; k < 500; ++k) {
    if (k % 50 == 0) points.insert(points.end(), {bad[k / 50 % 5][0], bad[k / 50 % 5][1]});
    finite_index_of[points.size() / 2] = k;
    points.insert(points.end(), {finite[2 * k], finite[2 * k + 1]});
  }
  const DelaunayTriangulation triangulation(points);
  std::vector<index> renumbered;
  for (const index i : triangulation.triangle_indices) {
    ASSERT_TRUE(finite_index_of.count(i)) << "point " << i << " is not finite";
    renumbered.push_back(finite_index_of[i]);
  }
  EXPECT_EQ(triangle_set(renumbered), triangle_set(DelaunayTriangulation(finite).triangle_indices));
}

TEST(DelaunayTriangulation, LinkingPastTheLastHalfEdgeThrows) {
  const std::vector<double> points{0.0, 0.0, 1.0, 0.0, 0.0, 1.0};
  DelaunayTriangulation triangulation(points);
  try {
    triangulation.link(4, none);
    FAIL() << "linked half-edge 4 of 3";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot link edge");
  }
  triangulation.link(3, none);  // the next half-edge is appended
  EXPECT_EQ(triangulation.opposite.size(), 4u);
}

}  // namespace
}  // namespace mesh_rasterizer
