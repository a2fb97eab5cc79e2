#include "mesh_demo.hpp"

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
