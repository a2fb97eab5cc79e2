// The mesh rasterizer on one thread and on all cores (first argument 1 or 0): the bounding box and the placement
// kernel over 10^7 vertices as multiples of copying the bytes they move, and MeshRasterizer_RenderMesh on
// 2048 x 2048 in nanoseconds per candidate cell, with a 2-million-triangle terrain mesh and with a mesh mixing
// grid-sized and small triangles; the heightfield normals on 4096 x 4096 against the copy bound, and the
// tangent-space normal bake on 2048 x 2048 in cells per second, under a coarse mesh whose rays run from under a
// cell to a hundred cells; the point cloud's triangulation of 10^6 points uniform in a square, on the host, in
// seconds per run and points per second; and MeshRasterizer_RenderPointCloud of 10^6 such points on
// 1024 x 1024, with and without attributes (second argument 1 or 0): the whole run and its triangulation alone, in
// milliseconds, and the rasterization of the triangulated cloud timed on its own. The triplanar displacement of
// 10^7 vertices in grid order over 1024 x 1024 maps against the copy bound of its vertex and normal traffic, and
// MeshRasterizer_RenderMeshWithTriplanarDisplacement on 2048 x 2048 with a 2-million-triangle mesh and a few
// grid-sized triangles, without and with supersampling (second argument 0 or 1), in seconds per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/mesh_shapes.hpp"
#include "mesh_rasterizer/bounding_box.hpp"
#include "mesh_rasterizer/cell_rasterization.hpp"
#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "mesh_rasterizer/global_normals.hpp"
#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "mesh_rasterizer/point_cloud.hpp"
#include "mesh_rasterizer/render_point_cloud.hpp"
#include "mesh_rasterizer/triplanar_displacement.hpp"
#include "mesh_rasterizer/vertex_placement.hpp"

namespace {

using namespace mesh_rasterizer;

constexpr std::size_t vertex_count = 10'000'000;

std::vector<sycl::float3> random_vertices() {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<sycl::float3> v(vertex_count);
  for (sycl::float3& p : v) p = sycl::float3(value(random), value(random), value(random));
  return v;
}

// Reads 16 bytes per vertex.
void BM_BoundingBox(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::vector<sycl::float3> v = random_vertices();
  usm_ptr<sycl::float3, 1> vertices(v.size(), queue, v.data(), false, true);
  against_copy_bound(state, 16.0 * vertex_count,
                     [&] { benchmark::DoNotOptimize(compute_bounding_box(vertices, queue)); });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// Reads and writes 16 bytes per vertex.
void BM_Placement(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::vector<sycl::float3> v = random_vertices();
  sycl::float3* const vertex = v.data();
  const rotation_matrix matrix = rotation_matrix_from_angles(20, -30, 40);
  const float* const m = matrix.data();
  const placement place{sycl::float3(1, 2, 3), 1.0f, 0.5f, 0.5f, 0.5f, 2.0f};
  against_copy_bound(state, 32.0 * vertex_count, [&] {
    queue.parallel_for(sycl::range<1>(vertex_count), [=](sycl::id<1> i) { place_vertex(vertex[i], m, place); });
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

constexpr std::int32_t side = 2048;

MeshParameters render_record() {
  MeshParameters p{};
  p.width = side, p.height = side, p.height_ratio = 1.0f, p.zoom = 1.0f;
  return p;
}

// The terrain sampled every other cell of a 2047-cell grid: 1023 x 1023 squares, 2,093,058 triangles.
host_mesh terrain_render_mesh() { return terrain_mesh(fractal_terrain(2047, 2047, 11), 2); }

// A few triangles as large as the grid over many small ones.
host_mesh mixed_render_mesh() {
  host_mesh mesh = terrain_mesh(fractal_terrain(1024, 1024, 5), 4);
  std::mt19937 random(8);
  std::uniform_real_distribution<float> corner(0.0f, 1023.0f), z(0.0f, 1024.0f);
  for (int t = 0; t < 8; ++t) {
    const std::uint32_t base = mesh.vertex_count();
    for (int k = 0; k < 3; ++k)
      mesh.add_vertex(k == 1 ? 1023.0f : corner(random), k == 2 ? 1023.0f : corner(random), z(random));
    mesh.add_vertex(0, 0, z(random));
    mesh.add_triangle(base, base + 1, base + 2);
    mesh.add_triangle(base + 3, base + 1, base + 2);
  }
  return mesh;
}

// The cells the render's work-items cover: the counts of the placed triangles.
double candidate_cells_of(const host_mesh& mesh, const MeshParameters& params) {
  sycl::queue queue = cpu_queue();
  std::vector<sycl::float3> placed(mesh.vertex_count());
  std::memcpy(static_cast<void*>(placed.data()), mesh.vertices.data(), placed.size() * sizeof(sycl::float3));
  MeshRasterizer::vertex_array vertices(placed.size(), queue, placed.data(), false, true);
  MeshRasterizer::process_vertices(vertices, queue, params);
  const auto* triangles = reinterpret_cast<const sycl::uint3*>(mesh.triangles.data());
  double cells = 0;
  for (std::uint32_t t = 0; t < mesh.triangle_count(); ++t)
    cells += candidate_cells(corners_of(placed.data(), triangles, t), cell_limit(16384.0f));
  return cells;
}

void render_benchmark(benchmark::State& state, const host_mesh& mesh) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const MeshParameters params = render_record();
  const double candidates = candidate_cells_of(mesh, params);
  const std::vector<float> floor(std::size_t{side} * side, 0.0f);
  std::vector<float> heights, ids;
  const MeshData data = mesh.record();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    heights = floor, ids = floor;
    MeshParameters record = params;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    MeshRasterizer_RenderMesh(handle_of(&queue), &data, heights.data(), ids.data(), &record, &silent_callbacks());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ns_per_candidate_cell"] = seconds * 1e9 / static_cast<double>(state.iterations()) / candidates;
  state.counters["candidate_cells"] = candidates;
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

void BM_RenderTerrainMesh(benchmark::State& state) {
  static const host_mesh mesh = terrain_render_mesh();
  render_benchmark(state, mesh);
}

void BM_RenderMixedMesh(benchmark::State& state) {
  static const host_mesh mesh = mixed_render_mesh();
  render_benchmark(state, mesh);
}

// Reads 4 bytes and writes 16 per cell.
void BM_GlobalNormals(benchmark::State& state) {
  constexpr std::size_t normals_side = 4096;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  float_grid terrain = fractal_terrain(normals_side, normals_side, 4);
  usm_ptr<float, 2> heights(sycl::range<2>(normals_side, normals_side), queue, terrain.cells.data(), false, true);
  usm_ptr<sycl::float3, 2> normals(heights->range, queue);
  MeshParameters params{};
  params.height_ratio = 0.25f;
  const auto run = [&] {
    write_global_normals(heights, normals, params);
    queue.wait();
  };
  run();  // the output's pages are in memory before the timing, as the copy's are
  against_copy_bound(state, 20.0 * normals_side * normals_side, run);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

void BM_NormalMapBake(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  static const float_grid terrain = with_speckles(fractal_terrain(side, side, 6), 6);
  MeshParameters params{};
  params.width = side, params.height = side, params.height_ratio = 0.05f;
  // Lifted from half a cell above the ground at the left edge to fifty cells at the right: the rays' lengths vary
  // a hundredfold.
  const float cells_per_unit = static_cast<float>(side) * params.height_ratio;
  static const host_mesh mesh =
      normal_map_mesh(terrain, 64, params.height_ratio, 0.5f / cells_per_unit, 50.0f / cells_per_unit);
  const MeshData data = mesh.record();
  std::vector<float> heights = terrain.cells, x(heights.size()), y(heights.size()), z(heights.size()),
                     positions(2 * heights.size());
  for (auto _ : state)
    MeshRasterizer_ComputeTangentSpaceNormals(handle_of(&queue), &data, heights.data(), x.data(), y.data(), z.data(),
                                              positions.data(), &params, &silent_callbacks());
  state.counters["cells"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * side * side, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

std::vector<double> uniform_points(std::size_t count) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> coordinate(0.0, 1024.0);
  std::vector<double> points(2 * count);
  for (double& c : points) c = coordinate(random);
  return points;
}

void BM_DelaunayTriangulation(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<double> points = uniform_points(count);
  for (auto _ : state) {
    const DelaunayTriangulation triangulation(points);
    benchmark::DoNotOptimize(triangulation.triangle_indices.data());
  }
  state.counters["points"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                                                benchmark::Counter::kIsRate);
}

constexpr std::int32_t cloud_side = 1024;

// x, y, z of a million points uniform over the grid, on a slope.
std::vector<float> render_cloud() {
  const std::vector<double> xy = uniform_points(1'000'000);
  std::vector<float> points;
  for (std::size_t k = 0; k < xy.size(); k += 2)
    points.insert(points.end(), {float(xy[k]), float(xy[k + 1]), float(xy[k] * 0.01 + xy[k + 1] * 0.02)});
  return points;
}

// The seconds of the triangulation the export runs: its points moved off the border ring as the export moves them.
double triangulation_seconds(const std::vector<float>& points) {
  std::vector<double> coordinates;
  for (std::size_t k = 0; k < points.size(); k += 3)
    coordinates.insert(coordinates.end(), {moved_off_border(points[k], float(cloud_side)),
                                           moved_off_border(points[k + 1], float(cloud_side))});
  const auto start = std::chrono::steady_clock::now();
  const DelaunayTriangulation triangulation(coordinates);
  benchmark::DoNotOptimize(triangulation.triangle_indices.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderPointCloud(benchmark::State& state) {
  const thread_count threads(state);
  const bool attributes = state.range(1) != 0;
  sycl::queue queue = cpu_queue();
  static const std::vector<float> points = render_cloud();
  MeshParameters params{};
  params.width = cloud_side, params.height = cloud_side, params.point_count = int(points.size() / 3);
  const std::vector<float> blank(std::size_t{cloud_side} * cloud_side, 0.0f);
  std::vector<float> heights, ids, a, b, c;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    heights = ids = a = b = c = blank;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (MeshRasterizer_RenderPointCloud(handle_of(&queue), points.data(), heights.data(), ids.data(),
                                        attributes ? a.data() : nullptr, b.data(), c.data(), &params,
                                        &silent_callbacks()) != RUN_FINISHED)
      state.SkipWithError("the run failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["run_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["triangulation_ms"] = triangulation_seconds(points) * 1e3;
  state.SetLabel(std::to_string(threads.threads(state)) + " threads" + (attributes ? ", attributes" : ""));
}

// The part of the run after the triangulation, on the cloud triangulated once: its time is the rasterization's.
void BM_PointCloudRasterization(benchmark::State& state) {
  const thread_count threads(state);
  const bool attributes = state.range(1) != 0;
  static sycl::queue cloud_queue = cpu_queue();
  static const std::vector<float> points = render_cloud();
  MeshParameters params{};
  params.width = cloud_side, params.height = cloud_side, params.point_count = int(points.size() / 3);
  static triangulated_cloud cloud = triangulate_cloud(cloud_queue, points.data(), params);
  sycl::queue queue = cpu_queue();
  const std::vector<float> blank(std::size_t{cloud_side} * cloud_side, 0.0f);
  std::vector<float> heights, ids, a, b, c;
  for (auto _ : state) {
    state.PauseTiming();
    heights = ids = a = b = c = blank;
    state.ResumeTiming();
    rasterize_cloud(queue, cloud, heights.data(), ids.data(),
                    attribute_outputs{attributes ? a.data() : nullptr, b.data(), c.data()}, params, silent_callbacks());
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads" + (attributes ? ", attributes" : ""));
}

constexpr std::size_t map_side = 1024;

// A smooth map of n x n texels.
std::vector<float> displacement_map(std::size_t n, float phase) {
  std::vector<float> map(n * n);
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = 0.5f + 0.5f * std::sin(0.013f * static_cast<float>(i % n) + phase) *
                        std::cos(0.011f * static_cast<float>(i / n) - phase);
  return map;
}

// Reads a vertex and its normal and writes the vertex: 48 bytes per vertex. Out of place, so that every run starts
// from the same vertices; the twelve map reads of a vertex come from the caches, as the vertices go in grid order.
void BM_TriplanarDisplacement(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const auto row = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(vertex_count))));
  std::vector<sycl::float3> v(vertex_count), n(vertex_count), out(vertex_count);
  for (std::size_t i = 0; i < vertex_count; ++i) {
    const float x = static_cast<float>(i % row) / static_cast<float>(row);
    const float y = static_cast<float>(i / row) / static_cast<float>(row);
    v[i] = sycl::float3(x, y, 0.2f + 0.1f * std::sin(9.0f * x));
    n[i] = sycl::float3(std::sin(7.0f * y), std::cos(5.0f * x), 1.0f);
  }
  const std::vector<float> xy = displacement_map(map_side, 0.0f), xz = displacement_map(map_side, 1.0f),
                           yz = displacement_map(map_side, 2.0f);
  const triplanar_displacement displacement{xy.data(),       xz.data(),       yz.data(), map_side, map_side, 1.0f,
                                            float(map_side), float(map_side), 0.02f,     -0.5f,    2.0f};
  const auto run = [&] {
    launch_displacement<false>(queue, displacement, v.data(), n.data(), out.data(), vertex_count);
    queue.wait();
  };
  run();
  against_copy_bound(state, 48.0 * vertex_count, run);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// The 2-million-triangle terrain mesh as the displaced render takes it (x, y fractions of the grid, z in height
// units, faces up), with normals leaning every way, and eight triangles as large as the grid.
host_mesh displaced_render_mesh() {
  const host_mesh in_cells = terrain_render_mesh();
  host_mesh mesh;
  const float to_fraction = 1.0f / static_cast<float>(side);
  for (std::uint32_t i = 0; i < in_cells.vertex_count(); ++i) {
    const float* p = &in_cells.vertices[4 * i];
    mesh.add_vertex(p[0] * to_fraction, p[1] * to_fraction, p[2] * to_fraction);
    mesh.add_normal(std::sin(0.37f * static_cast<float>(i)), std::cos(0.23f * static_cast<float>(i)), 1.0f);
  }
  for (std::size_t t = 0; t < in_cells.triangles.size(); t += 4)
    mesh.add_triangle(in_cells.triangles[t], in_cells.triangles[t + 2], in_cells.triangles[t + 1]);
  std::mt19937 random(8);
  std::uniform_real_distribution<float> corner(0.0f, 1.0f), z(0.0f, 0.8f);
  for (int t = 0; t < 8; ++t) {
    const std::uint32_t base = mesh.vertex_count();
    mesh.add_vertex(0.0f, corner(random), z(random));
    mesh.add_vertex(corner(random), 1.0f, z(random));
    mesh.add_vertex(1.0f, corner(random), z(random));
    for (int k = 0; k < 3; ++k) mesh.add_normal(0.0f, 0.0f, 1.0f);
    mesh.add_triangle(base, base + 1, base + 2);  // clockwise in cells: it faces up
  }
  return mesh;
}

void BM_TriplanarRender(benchmark::State& state) {
  const thread_count threads(state);
  const bool supersample = state.range(1) != 0;
  sycl::queue queue = cpu_queue();
  static const host_mesh mesh = displaced_render_mesh();
  static const std::vector<float> xy = displacement_map(side, 0.0f), xz = displacement_map(side, 1.0f),
                                  yz = displacement_map(side, 2.0f);
  MeshParameters params{};
  params.width = side, params.height = side, params.height_ratio = 1.0f;
  params.displacement_scale = 0.002f, params.displacement_offset = -0.5f, params.supersample = supersample;
  const MeshData data = mesh.record();
  const std::vector<float> floor(std::size_t{side} * side, 0.0f);
  std::vector<float> heights;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    heights = floor;
    MeshParameters record = params;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (MeshRasterizer_RenderMeshWithTriplanarDisplacement(handle_of(&queue), &data, heights.data(), xy.data(),
                                                           xz.data(), yz.data(), &record,
                                                           &silent_callbacks()) != RUN_FINISHED)
      state.SkipWithError("the run failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
  state.SetLabel(std::to_string(threads.threads(state)) + " threads" + (supersample ? ", supersampled" : ""));
}

// One thread and all cores (first argument 1 or 0), each with a switch off and on (second argument 0 or 1).
void threads_and_switch(benchmark::internal::Benchmark* b) {
  b->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoundingBox)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Placement)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTerrainMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderMixedMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalNormals)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NormalMapBake)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DelaunayTriangulation)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPointCloud)->Apply(threads_and_switch);
BENCHMARK(BM_PointCloudRasterization)->Apply(threads_and_switch);
BENCHMARK(BM_TriplanarDisplacement)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TriplanarRender)->Apply(threads_and_switch);

BENCHMARK_MAIN();
