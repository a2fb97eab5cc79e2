#include "mesh_demo.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "demo_parameters.hpp"
#include "host_callbacks.hpp"
#include "mesh_shapes.hpp"

namespace {

// Samples of the coarse terrain mesh: one every 16 cells.
constexpr std::size_t coarse_step = 16;

mesh_render render(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                   const host_mesh& mesh, MeshParameters params) {
  const auto render_mesh = terrain_library.symbol<decltype(MeshRasterizer_RenderMesh)>("MeshRasterizer_RenderMesh");
  mesh_render grids{terrain, float_grid(terrain.width, terrain.height)};
  const MeshData data = mesh.record();
  // A supersampled run leaves the doubled size in params, which is a copy here.
  const RunStatus status =
      render_mesh(queue, &data, grids.heights.cells.data(), grids.ids.cells.data(), &params, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("MeshRasterizer_RenderMesh returned " + std::to_string(status));
  return grids;
}

}  // namespace

mesh_renders rendered_meshes(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  if (terrain.width != terrain.height) throw std::invalid_argument("the mesh demo needs a square terrain");
  const auto side = static_cast<std::int32_t>(terrain.width);
  const host_mesh torus = torus_mesh(48, 24);
  MeshParameters supersampled = demo_torus_parameters(side);
  supersampled.supersample = 1;
  return {render(terrain_library, queue, terrain, torus, demo_torus_parameters(side)),
          render(terrain_library, queue, terrain, torus, supersampled),
          render(terrain_library, queue, terrain, terrain_mesh(terrain, coarse_step),
                 demo_coarse_mesh_parameters(side))};
}

normal_map baked_normal_map(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto bake = terrain_library.symbol<decltype(MeshRasterizer_ComputeTangentSpaceNormals)>(
      "MeshRasterizer_ComputeTangentSpaceNormals");
  const MeshParameters params = demo_normal_map_parameters(static_cast<std::int32_t>(terrain.width),
                                                           static_cast<std::int32_t>(terrain.height));
  const host_mesh mesh = normal_map_mesh(terrain, coarse_step, params.height_ratio);
  const MeshData data = mesh.record();
  float_grid heights = terrain;
  const float_grid blank(terrain.width, terrain.height);
  normal_map map{{blank, blank, blank}, blank};
  std::vector<float> positions(2 * terrain.cells.size());
  const RunStatus status = bake(queue, &data, heights.cells.data(), map.channels[0].cells.data(),
                                map.channels[1].cells.data(), map.channels[2].cells.data(), positions.data(), &params,
                                &console_callbacks());
  if (status != RUN_FINISHED)
    throw std::runtime_error("MeshRasterizer_ComputeTangentSpaceNormals returned " + std::to_string(status));
  for (std::size_t y = 0; y < terrain.height; ++y)
    for (std::size_t x = 0; x < terrain.width; ++x) {
      const std::size_t i = y * terrain.width + x;
      const float dx = positions[2 * i] - (static_cast<float>(x) + 0.5f);
      const float dy = positions[2 * i + 1] - (static_cast<float>(y) + 0.5f);
      map.sample_offsets.at(x, y) = std::sqrt(dx * dx + dy * dy);
    }
  return map;
}
