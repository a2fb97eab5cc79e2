/*
 * Drives the mesh rasterizer exports over a terrain. rendered_meshes draws a torus plainly and
 * supersampled, plus a coarse mesh of the terrain. rendered_point_cloud renders a sampled cloud
 * twice, bare and with colour grids. baked_normal_map bakes tangent-space normals against a coarse
 * mesh and measures how far each cell's sample lies from its centre. rendered_displaced_shapes
 * draws a sphere and a box under three displacement modes. Every export call passes through a
 * check that turns anything but RUN_FINISHED into std::runtime_error naming the export.
 */
#include "mesh_demo.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/mesh_shapes.hpp"

namespace {

// Samples of the coarse terrain mesh: one every 16 cells.
constexpr std::size_t coarse_step = 16;

// export_name is copied into the message, so any C string works.
void expect_finished(RunStatus status, const char* export_name) {
  if (status != RUN_FINISHED)
    throw std::runtime_error(std::string(export_name) + " returned " + std::to_string(status));
}

// Each call starts from the unchanged terrain, so the three renders of rendered_meshes do not
// build on one another.
mesh_render render(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                   const host_mesh& mesh, MeshParameters params) {
  const auto render_mesh = terrain_library.symbol<decltype(MeshRasterizer_RenderMesh)>("MeshRasterizer_RenderMesh");
  mesh_render grids{terrain, float_grid(terrain.width, terrain.height)};
  // data holds pointers into mesh's vectors, so mesh must stay alive and unchanged until the
  // export returns.
  const MeshData data = mesh.record();
  // A supersampled run leaves the doubled size in params, which is a copy here.
  const RunStatus status =
      render_mesh(queue, &data, grids.heights.cells.data(), grids.ids.cells.data(), &params, &console_callbacks());
  expect_finished(status, "MeshRasterizer_RenderMesh");
  return grids;
}

// Red the terrain's height, green and blue ramps across it.
colour_grids terrain_colours(const float_grid& terrain) {
  colour_grids colours{terrain, float_grid(terrain.width, terrain.height), float_grid(terrain.width, terrain.height)};
  for (std::size_t y = 0; y < terrain.height; ++y)
    for (std::size_t x = 0; x < terrain.width; ++x) {
      // The ramps reach (width - 1) / width rather than 1. For width 4, green runs 0, 0.25, 0.5,
      // 0.75.
      colours[1].at(x, y) = static_cast<float>(x) / static_cast<float>(terrain.width);
      colours[2].at(x, y) = static_cast<float>(y) / static_cast<float>(terrain.height);
    }
  return colours;
}

}  // namespace

point_cloud_renders rendered_point_cloud(const library& terrain_library, PelorinQueue* queue,
                                         const float_grid& terrain) {
  const auto render_cloud =
      terrain_library.symbol<decltype(MeshRasterizer_RenderPointCloud)>("MeshRasterizer_RenderPointCloud");
  const std::vector<float> points = sampled_point_cloud(terrain, demo_point_cloud_points, demo_point_cloud_seed);
  MeshParameters params{};
  params.width = static_cast<std::int32_t>(terrain.width), params.height = static_cast<std::int32_t>(terrain.height);
  // point_count counts the cloud as groups of three floats. Any leftover floats are dropped by the
  // integer division.
  params.point_count = static_cast<std::int32_t>(points.size() / 3);
  // flat is one new grid copied into every starting height and id grid of both runs.
  const float_grid flat(terrain.width, terrain.height);
  // colours and painted start as the same grids. The first run passes no attribute grids. The
  // second paints into painted, which leaves colours as the unpainted reference.
  point_cloud_renders renders{{flat, flat}, terrain_colours(terrain), terrain_colours(terrain)};
  expect_finished(
      render_cloud(queue, points.data(), renders.surface.heights.cells.data(), renders.surface.ids.cells.data(),
                   nullptr, nullptr, nullptr, &params, &console_callbacks()),
      "MeshRasterizer_RenderPointCloud");
  // The second run's heights and ids land in this local and are not returned.
  mesh_render painted_surface{flat, flat};
  expect_finished(
      render_cloud(queue, points.data(), painted_surface.heights.cells.data(), painted_surface.ids.cells.data(),
                   renders.painted[0].cells.data(), renders.painted[1].cells.data(), renders.painted[2].cells.data(),
                   &params, &console_callbacks()),
      "MeshRasterizer_RenderPointCloud");
  return renders;
}

mesh_renders rendered_meshes(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  if (terrain.width != terrain.height) throw std::invalid_argument("the mesh demo needs a square terrain");
  const auto side = static_cast<std::int32_t>(terrain.width);
  // 48 rings by 24 segments gives 1152 vertices and 2304 triangles.
  const host_mesh torus = torus_mesh(48, 24);
  MeshParameters supersampled = demo_torus_parameters(side);
  // supersampled differs from the plain torus parameters only in supersample = 1.
  supersampled.supersample = 1;
  return {
      render(terrain_library, queue, terrain, torus, demo_torus_parameters(side)),
      render(terrain_library, queue, terrain, torus, supersampled),
      render(terrain_library, queue, terrain, terrain_mesh(terrain, coarse_step), demo_coarse_mesh_parameters(side))};
}

normal_map baked_normal_map(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto bake = terrain_library.symbol<decltype(MeshRasterizer_ComputeTangentSpaceNormals)>(
      "MeshRasterizer_ComputeTangentSpaceNormals");
  const MeshParameters params =
      demo_normal_map_parameters(static_cast<std::int32_t>(terrain.width), static_cast<std::int32_t>(terrain.height));
  // params.height_ratio scales the mesh heights, so the mesh and the bake use one vertical scale.
  const host_mesh mesh = normal_map_mesh(terrain, coarse_step, params.height_ratio);
  const MeshData data = mesh.record();
  // The export takes writable heights, so it gets a copy rather than the const terrain.
  float_grid heights = terrain;
  const float_grid blank(terrain.width, terrain.height);
  normal_map map{{blank, blank, blank}, blank};
  // Two floats per cell, an x and a y, which are read back below as positions[2 * i] and
  // positions[2 * i + 1].
  std::vector<float> positions(2 * terrain.cells.size());
  const RunStatus status =
      bake(queue, &data, heights.cells.data(), map.channels[0].cells.data(), map.channels[1].cells.data(),
           map.channels[2].cells.data(), positions.data(), &params, &console_callbacks());
  if (status != RUN_FINISHED)
    throw std::runtime_error("MeshRasterizer_ComputeTangentSpaceNormals returned " + std::to_string(status));
  for (std::size_t y = 0; y < terrain.height; ++y)
    for (std::size_t x = 0; x < terrain.width; ++x) {
      const std::size_t i = y * terrain.width + x;
      // The distance is measured from the cell centre (x + 0.5, y + 0.5). For cell (3, 2), a
      // sample at (3.5, 2.5) gives 0 and one at (4.5, 2.5) gives 1.
      const float dx = positions[2 * i] - (static_cast<float>(x) + 0.5f);
      const float dy = positions[2 * i + 1] - (static_cast<float>(y) + 0.5f);
      map.sample_offsets.at(x, y) = std::sqrt(dx * dx + dy * dy);
    }
  return map;
}

displaced_renders rendered_displaced_shapes(const library& terrain_library, PelorinQueue* queue,
                                            const float_grid& terrain) {
  if (terrain.width != terrain.height) throw std::invalid_argument("the mesh demo needs a square terrain");
  const auto render_displaced = terrain_library.symbol<decltype(MeshRasterizer_RenderMeshWithTriplanarDisplacement)>(
      "MeshRasterizer_RenderMeshWithTriplanarDisplacement");
  const auto side = static_cast<std::int32_t>(terrain.width);
  const host_mesh shapes = sphere_and_box_mesh();
  const MeshData data = shapes.record();
  // Three square maps with the terrain's width, each from its own seed, are passed as the xy, xz
  // and yz planes.
  const float_grid xy = fractal_terrain(terrain.width, demo_displacement_map_seeds[0]);
  const float_grid xz = fractal_terrain(terrain.width, demo_displacement_map_seeds[1]);
  const float_grid yz = fractal_terrain(terrain.width, demo_displacement_map_seeds[2]);
  // Each render copies the terrain afresh and rebuilds its parameters, so the three modes do not
  // affect one another.
  const auto render = [&](bool horizontal, bool supersample) {
    float_grid heights = terrain;
    MeshParameters params = demo_displacement_parameters(side, horizontal, supersample);
    expect_finished(render_displaced(queue, &data, heights.cells.data(), xy.cells.data(), xz.cells.data(),
                                     yz.cells.data(), &params, &console_callbacks()),
                    "MeshRasterizer_RenderMeshWithTriplanarDisplacement");
    return heights;
  };
  // The order matches displaced_renders: along normals, horizontal, then supersampled.
  return {render(false, false), render(true, false), render(false, true)};
}
