// The mesh renders: MeshRasterizer_RenderMesh, MeshRasterizer_RenderMeshWithTriplanarDisplacement,
// MeshRasterizer_ComputeTangentSpaceNormals and MeshRasterizer_RenderPointCloud; none is cancelled.
#include <cstdint>
#include <memory>
#include <utility>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/mesh_shapes.hpp"
#include "row_helpers.hpp"

namespace {

// Narrows a side to the 32-bit sizes the mesh parameter records take.
std::int32_t int32(std::size_t n) { return static_cast<std::int32_t>(n); }

// Samples of the coarse meshes laid over the terrain: one every 16 cells.
constexpr std::size_t coarse_step = 16;

// The mesh argument: a record of the call's own over arrays that live as long as it does.
struct mesh_argument {
  // Keeps the shape alive for as long as any copy of the argument's data does.
  std::shared_ptr<const host_mesh> mesh;
  // The call's own copy, so misuse edits made on it never reach a shared shape.
  MeshData record;
};

call_argument mesh(std::shared_ptr<const host_mesh> shape) {
  // One allocation holds the shape's owner and an empty record; the record is filled only
  // afterwards, from the stored shape, so it describes the very shape the owner keeps.
  const auto owner = std::make_shared<mesh_argument>(mesh_argument{std::move(shape), {}});
  owner->record = owner->mesh->record();
  // Aliasing shared_ptr: it points at the record but shares owner's control block, so holding data
  // keeps the whole mesh_argument, shape included, alive.
  return data_argument("mesh", argument_role::read_only, std::shared_ptr<void>(owner, &owner->record));
}

// Wraps a freshly built shape so that it goes through the shared overload.
call_argument mesh(host_mesh shape) { return mesh(std::make_shared<const host_mesh>(std::move(shape))); }

// The sphere and the box, built once: tens of thousands of triangles.
std::shared_ptr<const host_mesh> displaced_shapes() {
  // A function-local static, built on first use; every call shares this one shape, each through
  // its own record.
  static const auto shapes = std::make_shared<const host_mesh>(sphere_and_box_mesh());
  return shapes;
}

// Valid only when the call's mesh argument came from mesh(), whose data points at a MeshData; the
// reference edits that call's record alone.
MeshData& mesh_of(export_call& call) { return *static_cast<MeshData*>(call.argument("mesh").data.get()); }

// A torus over the terrain.
export_call render_call(std::size_t width, std::size_t) {
  std::vector<call_argument> arguments;
  arguments.push_back(mesh(torus_mesh(48, 24)));
  // The heights go in as in_out terrain; triangle_ids is a given but optional output, which the
  // export may take as null.
  arguments.push_back(in_out("heights", row_terrain(width, width)));
  arguments.push_back(optional(output("triangle_ids", width, width)));
  return {width, width, std::move(arguments), record_of(demo_torus_parameters(int32(width)))};
}

export_call displaced_render_call(std::size_t width, std::size_t) {
  std::vector<call_argument> arguments;
  arguments.push_back(mesh(displaced_shapes()));
  arguments.push_back(in_out("heights", row_terrain(width, width)));
  // Three square fractal maps, each with its own seed from demo_displacement_map_seeds.
  arguments.push_back(read_only("displacement_xy", fractal_terrain(width, demo_displacement_map_seeds[0])));
  arguments.push_back(read_only("displacement_xz", fractal_terrain(width, demo_displacement_map_seeds[1])));
  arguments.push_back(read_only("displacement_yz", fractal_terrain(width, demo_displacement_map_seeds[2])));
  return {width, width, std::move(arguments), record_of(demo_displacement_parameters(int32(width), false, false))};
}

export_call normal_map_call(std::size_t width, std::size_t height) {
  // The parameters come first because the mesh is built with their height_ratio.
  const MeshParameters parameters = demo_normal_map_parameters(int32(width), int32(height));
  float_grid terrain = row_terrain(width, height);
  std::vector<call_argument> arguments;
  // The mesh is sampled from terrain, every coarse_step cells, before the next statement moves
  // terrain into its argument; swapping the two would build it from a moved-from grid.
  arguments.push_back(mesh(normal_map_mesh(terrain, coarse_step, parameters.height_ratio)));
  arguments.push_back(read_only("heights", std::move(terrain)));
  for (const char* name : {"x_channel", "y_channel", "z_channel"}) arguments.push_back(output(name, width, height));
  arguments.push_back(output("sample_positions", 2 * width, height));  // x, y per cell
  return {width, height, std::move(arguments), record_of(parameters)};
}

// The terrain's point cloud drawn over flat grids; the attributes, when given, start from the terrain and masks.
export_call point_cloud_call(std::size_t width, std::size_t height) {
  // points is a flat list of x, y, z triples sampled from the terrain with the demo's point count
  // and seed.
  const std::vector<float> points =
      sampled_point_cloud(row_terrain(width, height), demo_point_cloud_points, demo_point_cloud_seed);
  // For 3000 floats this gives a 3 x 1000 grid, one row per point; the next line then overwrites
  // cells with the points.
  float_grid cloud(3, points.size() / 3);  // x, y, z per point
  cloud.cells = points;
  MeshParameters parameters{};
  parameters.width = int32(width), parameters.height = int32(height);
  // point_count is read back from the grid's height, the number of whole triples.
  parameters.point_count = static_cast<std::int32_t>(cloud.height);
  std::vector<call_argument> arguments;
  arguments.push_back(read_only("points", std::move(cloud)));
  // heights and triangle_ids start as zero-filled grids of the call's size.
  arguments.push_back(in_out("heights", float_grid(width, height)));
  arguments.push_back(in_out("triangle_ids", float_grid(width, height)));
  arguments.push_back(left_out(in_out("attribute_a", row_terrain(width, height))));
  arguments.push_back(left_out(in_out("attribute_b", row_mask(width, height, 1))));
  arguments.push_back(left_out(in_out("attribute_c", row_mask(width, height, 2))));
  return {width, height, std::move(arguments), record_of(parameters)};
}

const call_variant render_variants[] = {
    {"supersampled", [](export_call& call) { call.record<MeshParameters>().supersample = 1; }},
    {"coarse terrain mesh",
     [](export_call& call) {
       // Swaps in a coarse mesh sampled from the call's own heights every coarse_step cells, then
       // replaces the whole record with the coarse preset for that width, dropping any earlier
       // record edits.
       call.argument("mesh") = mesh(terrain_mesh(call.argument("heights").grid, coarse_step));
       call.record<MeshParameters>() = demo_coarse_mesh_parameters(int32(call.width()));
     }},
};

// Each variant flips a single flag in the record and leaves the shared shape and the displacement
// maps alone.
const call_variant displaced_render_variants[] = {
    {"horizontal", [](export_call& call) { call.record<MeshParameters>().horizontal_displacement = 1; }},
    {"supersampled", [](export_call& call) { call.record<MeshParameters>().supersample = 1; }},
};

const call_variant point_cloud_variants[] = {{"attributes", [](export_call& call) {
                                                give(call, {"attribute_a", "attribute_b", "attribute_c"});
                                              }}};

const export_benchmark render_benchmarks[] = {
    {"mesh_rasterizer_bench", "BM_RenderTerrainMesh/0", "2048 x 2048, 2.09 M triangles"}};
const export_benchmark displaced_render_benchmarks[] = {
    {"mesh_rasterizer_bench", "BM_TriplanarRender/0/0", "2048 x 2048, 2.09 M triangles"}};
const export_benchmark normal_map_benchmarks[] = {
    {"mesh_rasterizer_bench", "BM_NormalMapBake/0", "2048 x 2048, mesh every 64 cells"}};
const export_benchmark point_cloud_benchmarks[] = {
    {"mesh_rasterizer_bench", "BM_RenderPointCloud/0/0", "1024 x 1024, 10^6 points"}};

// The first two rows are square_only, since their calls use width for both sides; the last two
// leave it unset and size their arguments from width and height. Each misuse changes one thing in
// an otherwise usable call: for example, a record with a vertex count of 1 makes any triangle
// index above 0 point past the vertices. The normal-map row has no variants.
const export_row rows[] = {
    {.name = "MeshRasterizer_RenderMesh",
     .kind = export_kind::computing,
     .module = "mesh_rasterizer",
     .source = "exports/mesh_rasterizer_export.cpp",
     .frame = checked_frame,
     .square_only = true,
     .usable_call = render_call,
     .misuse = "a triangle index past the vertices",
     .misuse_call = [](export_call& call) { mesh_of(call).vertex_count = 1; },
     .unusable_size = without_columns<MeshParameters>,
     .variants = render_variants,
     .invoke = invoke_export<decltype(MeshRasterizer_RenderMesh)>,
     .benchmarks = render_benchmarks,
     .fuzz_target = "mesh_fuzz"},
    {.name = "MeshRasterizer_RenderMeshWithTriplanarDisplacement",
     .kind = export_kind::computing,
     .module = "mesh_rasterizer",
     .source = "exports/mesh_rasterizer_export.cpp",
     .frame = checked_frame,
     .square_only = true,
     .usable_call = displaced_render_call,
     .misuse = "normals missing for the vertices",
     .misuse_call = [](export_call& call) { mesh_of(call).normals = nullptr; },
     .unusable_size = without_columns<MeshParameters>,
     .variants = displaced_render_variants,
     .invoke = invoke_export<decltype(MeshRasterizer_RenderMeshWithTriplanarDisplacement)>,
     .benchmarks = displaced_render_benchmarks,
     .fuzz_target = "triplanar_fuzz"},
    {.name = "MeshRasterizer_ComputeTangentSpaceNormals",
     .kind = export_kind::computing,
     .module = "mesh_rasterizer",
     .source = "exports/mesh_rasterizer_export.cpp",
     .frame = checked_frame,
     .usable_call = normal_map_call,
     .misuse = "no height ratio",
     .misuse_call = [](export_call& call) { call.record<MeshParameters>().height_ratio = 0.0f; },
     .unusable_size = without_columns<MeshParameters>,
     .invoke = invoke_export<decltype(MeshRasterizer_ComputeTangentSpaceNormals)>,
     .benchmarks = normal_map_benchmarks,
     .fuzz_target = "normal_map_fuzz"},
    {.name = "MeshRasterizer_RenderPointCloud",
     .kind = export_kind::computing,
     .module = "mesh_rasterizer",
     .source = "exports/mesh_rasterizer_export.cpp",
     .frame = checked_frame,
     .usable_call = point_cloud_call,
     .misuse = "a positive point count without points",
     .misuse_call = [](export_call& call) { call.argument("points").given = false; },
     .unusable_size = without_columns<MeshParameters>,
     .variants = point_cloud_variants,
     .invoke = invoke_export<decltype(MeshRasterizer_RenderPointCloud)>,
     .benchmarks = point_cloud_benchmarks,
     .fuzz_target = "point_cloud_fuzz"},
};

}  // namespace

// A view over the static rows, valid for the whole run.
std::span<const export_row> mesh_rasterizer_rows() { return rows; }
