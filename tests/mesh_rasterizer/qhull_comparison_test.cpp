// The triangulation against Qhull's Delaunay triangulation of the same points: random points in general position
// have one Delaunay triangulation, so both must give the same triangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "tests/mesh_rasterizer/point_clouds.hpp"

namespace mesh_rasterizer {
namespace {

// The lower facets of Qhull's lifted hull: the Delaunay triangles, as point indices.
std::set<index_triple> qhull_triangles(std::vector<double> points) {
  qhT state;
  qhT* qh = &state;
  qh_zero(qh, stderr);
  char options[] = "qhull d Qt Qbb Qc Qz";
  const int failure =
      qh_new_qhull(qh, 2, static_cast<int>(points.size() / 2), points.data(), False, options, nullptr, stderr);
  std::set<index_triple> triangles;
  if (failure == 0) {
    facetT* facet;
    vertexT* vertex;
    vertexT** vertexp;
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      index_triple triangle{};
      std::size_t corner = 0;
      FOREACHvertex_(facet->vertices) triangle[corner++] = static_cast<std::uint64_t>(qh_pointid(qh, vertex->point));
      std::sort(triangle.begin(), triangle.end());
      triangles.insert(triangle);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int long_blocks = 0;
  int long_bytes = 0;
  qh_memfreeshort(qh, &long_blocks, &long_bytes);
  EXPECT_EQ(failure, 0);
  return triangles;
}

TEST(QhullComparison, RandomPointsGiveQhullsTriangles) {
  const struct {
    std::size_t count;
    double side;
  } clouds[] = {{500, 1.0}, {5000, 1024.0}, {20000, 3.0e5}};
  for (const auto& cloud : clouds) {
    SCOPED_TRACE(cloud.count);
    const std::vector<double> points = uniform_points(cloud.count, cloud.side, static_cast<std::uint32_t>(cloud.count));
    const std::set<index_triple> expected = qhull_triangles(points);
    ASSERT_GT(expected.size(), cloud.count);
    EXPECT_EQ(triangle_set(DelaunayTriangulation(points).triangle_indices), expected);
  }
}

}  // namespace
}  // namespace mesh_rasterizer
