// Random triangle meshes in grid space for the renders' tests: triangles of many sizes scattered over and around
// a grid, some sharing an edge with the one before.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include <sycl/sycl.hpp>

namespace mesh_test {

struct triangle_mesh {
  std::vector<sycl::float3> vertices;
  std::vector<sycl::uint3> triangles;
};

// count triangles whose centres lie within margin cells of a width x height grid and whose corners lie up to
// largest cells from their centres, at heights in [-1, 3]; every third one also gets a neighbour sharing an edge.
inline triangle_mesh random_triangles(std::size_t count, unsigned seed, float width, float height, float margin,
                                      float largest) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> centre_x(-margin, width + margin), centre_y(-margin, height + margin),
      spread(-1.0f, 1.0f), z(-1.0f, 3.0f), size(0.3f, largest);
  triangle_mesh m;
  for (std::size_t t = 0; t < count; ++t) {
    const float cx = centre_x(random), cy = centre_y(random), s = size(random);
    const auto base = static_cast<unsigned>(m.vertices.size());
    for (int k = 0; k < 3; ++k) m.vertices.emplace_back(cx + s * spread(random), cy + s * spread(random), z(random));
    m.triangles.emplace_back(base, base + 1, base + 2);
    if (t % 3 == 2) m.triangles.emplace_back(base, base - 1, base + 2);
  }
  return m;
}

}  // namespace mesh_test
