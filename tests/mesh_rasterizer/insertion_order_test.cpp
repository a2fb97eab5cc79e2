// The insertion order of the triangulation: by distance from the centre, then x, then y.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "mesh_rasterizer/insertion_order.hpp"
#include "tests/mesh_rasterizer/point_clouds.hpp"

namespace mesh_rasterizer {
namespace {

// Numbers the points 0 to n - 1 from the flat array of x, y pairs and returns their ids in the
// order insertion_sequence yields them.
std::vector<point_index> order_of(const std::vector<double>& points, const plane_point& centre) {
  std::vector<point_index> ids(points.size() / 2);
  std::iota(ids.begin(), ids.end(), 0);
  std::vector<point_index> order;
  for (const insertion_point& p : insertion_sequence(ids, points, centre)) order.push_back(p.id);
  return order;
}

// Each case is worked by hand. For example, (3, 0), (1, 0) and (0, 2) lie at squared distances 9,
// 1 and 4, giving 1, 2, 0. In the last case (0, -5) and (0, 5) tie at 25 with equal x, so y puts 3
// before 1.
TEST(InsertionOrder, SortsByDistanceThenXThenY) {
  const struct {
    const char* name;
    std::vector<double> points;
    plane_point centre;
    std::vector<point_index> order;
  } cases[] = {
      {"one point", {7.0, -3.0}, {0.0, 0.0}, {0}},
      {"by distance", {3.0, 0.0, 1.0, 0.0, 0.0, 2.0}, {0.0, 0.0}, {1, 2, 0}},
      {"around an offset centre", {10.0, 10.0, 12.5, 10.0, 10.0, 11.0}, {10.0, 10.0}, {0, 2, 1}},
      // All eight at squared distance 25: ascending x, and ascending y for equal x.
      {"on one circle",
       {5.0, 0.0, 3.0, 4.0, 0.0, 5.0, -3.0, 4.0, -5.0, 0.0, 0.0, -5.0, 3.0, -4.0, 4.0, 3.0},
       {0.0, 0.0},
       {4, 3, 5, 2, 6, 1, 7, 0}},
      {"nearer, on the circle, farther", {10.0, 0.0, 0.0, 5.0, 1.0, 1.0, 0.0, -5.0}, {0.0, 0.0}, {2, 3, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(order_of(c.points, c.centre), c.order);
  }
}

TEST(InsertionOrder, EqualPointsEndUpTogether) {
  // Two places, each given four times, interleaved.
  const std::vector<double> points{1.0, 2.0, 2.0, 1.0, 1.0, 2.0, 2.0, 1.0, 1.0, 2.0, 2.0, 1.0, 1.0, 2.0, 2.0, 1.0};
  // Even ids sit at (1, 2) and odd ids at (2, 1), all at squared distance 5, so the lower x puts
  // the four copies of (1, 2) first.
  const std::vector<point_index> order = order_of(points, {0.0, 0.0});
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(order[k] % 2, 0u) << k;
  for (std::size_t k = 4; k < 8; ++k) EXPECT_EQ(order[k] % 2, 1u) << k;
}

TEST(InsertionOrder, RepeatsOnTheSamePoints) {
  const std::vector<double> points = uniform_points(10000, 64.0, 9);
  const std::vector<point_index> order = order_of(points, {31.7, 30.2});
  // A second call on the same input must give the same order, and squared distances must never
  // decrease along it.
  EXPECT_EQ(order_of(points, {31.7, 30.2}), order);
  for (std::size_t k = 1; k < order.size(); ++k)
    ASSERT_LE(squared_distance(point_at(points, order[k - 1]), {31.7, 30.2}),
              squared_distance(point_at(points, order[k]), {31.7, 30.2}));
}

}  // namespace
}  // namespace mesh_rasterizer
