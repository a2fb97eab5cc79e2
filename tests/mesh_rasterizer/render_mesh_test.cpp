/*
 * Tests MeshRasterizer_RenderMesh, the export that rasterizes a host mesh into a caller's height
 * grid and, if one is given, an id grid. Each test builds a mesh (square or torus_mesh),
 * parameters from grid_of and a floor grid, usually from ramp. It runs them through the fixture's
 * run helper on the library queue or a simulated device queue. It then checks the returned status,
 * compares grids bit for bit with same_bits, and inspects what host_b recorded: errors, progress,
 * and opened and closed memory notices. The refusal test clears that shared host_b record before
 * each of its cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frame/queues.hpp"
#include "host_kit/mesh_shapes.hpp"
#include "mesh_rasterizer/cell_winner.hpp"
#include "mesh_rasterizer/parameters.hpp"
#include "tests/support/device_hog.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace test_support;
using mesh_rasterizer::triangle_id;
using floats = std::vector<float>;
using strings = std::vector<std::string>;
using notices = std::vector<std::size_t>;

// 1048576 bytes. The tests expect a small run's notices to carry 64 * MiB, and a run whose
// estimate exceeds that to carry the estimate itself.
constexpr std::size_t MiB = std::size_t{1} << 20;

// The unit square as two triangles, flat at height z.
host_mesh square(float z) {
  // Corners go counter-clockwise from the origin, so triangles (0,1,2) and (0,2,3) share the
  // diagonal 0-2 and together cover the square.
  host_mesh m;
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) m.add_vertex(x, y, z);
  m.add_triangle(0, 1, 2);
  m.add_triangle(0, 2, 3);
  return m;
}

// Value-initialising leaves supersample, rotations and offsets at zero, so each test sets only the
// fields it varies.
MeshParameters grid_of(std::int32_t w, std::int32_t h) {
  MeshParameters p{};
  p.width = w, p.height = h, p.height_ratio = 0.5f, p.zoom = 1.0f;
  return p;
}

// Cell i holds 0.3 + 0.001 * (i % 97); for example, i = 100 gives 0.303. Because the floor is not
// constant, a cell the render left alone can be told apart from one it overwrote.
floats ramp(std::int32_t w, std::int32_t h) {
  floats g(std::size_t(w) * h);
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = 0.3f + 0.001f * float(i % 97);
  return g;
}

class RenderMeshTest : public frame_fixture {
 protected:
  // The MeshData from m.record() lives until the export returns. A null ids runs without an id
  // grid, and a null queue falls back to the fixture's queue.
  RunStatus run(const host_mesh& m, floats& heights, floats* ids, MeshParameters& params, sycl::queue* on = nullptr,
                const Callbacks& record = host_b::run_record()) {
    const MeshData data = m.record();
    return MeshRasterizer_RenderMesh(handle_of(on ? on : &queue), &data, heights.data(), ids ? ids->data() : nullptr,
                                     &params, &record);
  }

  sycl::queue queue = library_queue();
};

// Unusable meshes and records; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(RenderMeshTest, MissingOrUnusableInputsAreRefusedBeforeTheRun) {
  host_mesh m = square(1.0f);
  floats heights = ramp(8, 8), ids(64, 0.0f);
  const floats before = heights;
  const MeshData data = m.record();
  const Callbacks record = host_b::run_record();
  PelorinQueue* q = handle_of(&queue);
  // Each spoil function breaks one field of a copy of a usable record, so every case differs from
  // a good call in exactly one way.
  const struct {
    const char* what;
    void (*spoil)(MeshData&, MeshParameters&);
  } cases[] = {
      {"no vertices", [](MeshData& d, MeshParameters&) { d.vertices = nullptr; }},
      {"no triangles", [](MeshData& d, MeshParameters&) { d.triangles = nullptr; }},
      {"index at vertex_count", [](MeshData& d, MeshParameters&) { d.vertex_count = 3; }},
      {"negative rows", [](MeshData&, MeshParameters& p) { p.height = -8; }},
      {"doubled past 32 bits", [](MeshData&, MeshParameters& p) { p.width = 1 << 30, p.supersample = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_b::clear();
    MeshData spoiled = data;
    MeshParameters spoiled_params = grid_of(8, 8);
    c.spoil(spoiled, spoiled_params);
    // Keeps a byte copy so the memcmp below shows that a refused call never doubles or otherwise
    // rewrites the caller's parameters.
    const MeshParameters as_given = spoiled_params;
    EXPECT_EQ(MeshRasterizer_RenderMesh(q, &spoiled, heights.data(), ids.data(), &spoiled_params, &record), RUN_FAILED);
    ASSERT_EQ(host_b::error.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the "Error: " prefix.
    EXPECT_EQ(host_b::error[0].rfind("Error: ", 0), 0u) << host_b::error[0];
    EXPECT_EQ(std::memcmp(&spoiled_params, &as_given, sizeof as_given), 0);
  }
  // No memory notice is opened in any case, which shows that refusal happens before the run
  // begins.
  EXPECT_TRUE(host_b::opened.empty());
  EXPECT_TRUE(same_bits(heights, before, 8));
  EXPECT_TRUE(same_bits(ids, floats(64, 0.0f), 8));
}

TEST_F(RenderMeshTest, ASquareFittedToTheGridCoversEveryCell) {
  floats heights(32 * 32, 0.0f), ids(32 * 32, -1.0f);
  MeshParameters params = grid_of(32, 32);
  params.offset_z = 0.25f;
  EXPECT_EQ(run(square(4.0f), heights, &ids, params), RUN_FINISHED);
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // The square is flat, so every cell gets the same height. A cell may take either triangle's
    // id, since the two meet along the diagonal.
    ASSERT_FLOAT_EQ(heights[i], 0.75f) << i;
    ASSERT_TRUE(ids[i] == triangle_id(0) || ids[i] == triangle_id(1)) << i;
  }
  // Progress is reported once, at 0.0.
  EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
  EXPECT_EQ(host_b::opened, notices{64 * MiB});
  EXPECT_EQ(host_b::closed, notices{64 * MiB});
}

TEST_F(RenderMeshTest, AMeshBelowTheFloorOrWithoutTrianglesChangesNothing) {
  const floats floor = ramp(40, 24), old_ids(40 * 24, 0.5f);
  MeshParameters below = grid_of(40, 24);
  // This offset puts the whole torus below the ramp floor, so no cell is raised.
  below.offset_z = -3.0f;
  floats heights = floor, ids = old_ids;
  EXPECT_EQ(run(torus_mesh(12, 8), heights, &ids, below), RUN_FINISHED);
  EXPECT_TRUE(same_bits(heights, floor, 40));
  EXPECT_TRUE(same_bits(ids, old_ids, 40));
  for (const std::uint8_t supersample : {0, 1}) {
    SCOPED_TRACE(int(supersample));
    MeshParameters params = grid_of(40, 24);
    params.supersample = supersample;
    EXPECT_EQ(run(host_mesh{}, heights, &ids, params), RUN_FINISHED);
    EXPECT_TRUE(same_bits(heights, floor, 40));
    EXPECT_TRUE(same_bits(ids, old_ids, 40));
    // Even with no triangles to draw, supersampling leaves the doubled width in the caller's
    // parameters.
    EXPECT_EQ(params.width, supersample ? 80 : 40);
  }
}

TEST_F(RenderMeshTest, WithoutAnIdGridOnlyTheHeightsChange) {
  MeshParameters params = grid_of(48, 40);
  params.rotation_x = 50, params.rotation_y = 20, params.zoom = 0.8f;
  floats with_ids = ramp(48, 40), ids(48 * 40, 0.0f), without_ids = ramp(48, 40);
  MeshParameters again = params;
  EXPECT_EQ(run(torus_mesh(16, 10), with_ids, &ids, params), RUN_FINISHED);
  EXPECT_EQ(run(torus_mesh(16, 10), without_ids, nullptr, again), RUN_FINISHED);
  EXPECT_TRUE(same_bits(without_ids, with_ids, 48));
  // Guards against a vacuous pass: the torus must actually change some heights.
  EXPECT_FALSE(same_bits(with_ids, ramp(48, 40), 48));
}

// A supersampled render is the 2 x 2 mean of a render at twice the size, and leaves the doubled size behind.
TEST_F(RenderMeshTest, SupersamplingAveragesARenderAtTwiceTheSize) {
  constexpr std::int32_t w = 30, h = 20;
  MeshParameters params = grid_of(w, h);
  params.rotation_z = 30, params.rotation_x = 60, params.offset_x = 0.1f;
  MeshParameters doubled = params;
  doubled.width = 2 * w, doubled.height = 2 * h;
  params.supersample = 1;
  const floats floor = ramp(w, h);
  floats big_heights(4 * w * h), big_ids(4 * w * h, 0.25f);
  // Upsamples the floor so each of its cells fills a 2 x 2 block; for example, big cell (3, 5)
  // copies floor cell (1, 2).
  for (std::int32_t y = 0; y < 2 * h; ++y)
    for (std::int32_t x = 0; x < 2 * w; ++x) big_heights[y * 2 * w + x] = floor[(y / 2) * w + x / 2];
  floats heights = floor, ids(w * h, 0.25f);
  EXPECT_EQ(run(torus_mesh(20, 12), heights, &ids, params), RUN_FINISHED);
  EXPECT_EQ(run(torus_mesh(20, 12), big_heights, &big_ids, doubled), RUN_FINISHED);
  EXPECT_EQ(params.width, 2 * w);
  EXPECT_EQ(params.height, 2 * h);
  const auto mean = [&](const floats& big, std::int32_t x, std::int32_t y) {
    // i is the top-left cell of the block for (x, y); the block's other cells are at i + 1, i + 2w
    // and i + 2w + 1.
    const std::size_t i = std::size_t(2 * y) * 2 * w + 2 * x;
    // The sum order is fixed because same_bits compares exact bits, and float addition is not
    // associative.
    return (((big[i + 1] + big[i]) + big[i + 2 * w]) + big[i + 2 * w + 1]) * 0.25f;
  };
  floats expected_heights(w * h), expected_ids(w * h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      expected_heights[y * w + x] = mean(big_heights, x, y);
      expected_ids[y * w + x] = mean(big_ids, x, y);
    }
  EXPECT_TRUE(same_bits(heights, expected_heights, w));
  EXPECT_TRUE(same_bits(ids, expected_ids, w));
}

// Floors near the float limit under no surface: the supersampled mean of four equal copies is the copy, not an
// overflow, for the heights and the ids alike.
TEST_F(RenderMeshTest, SupersampledFloorsNearTheFloatLimitComeBackAsTheyWere) {
  host_mesh one_vertex;
  // A mesh with a vertex but no triangle leaves every cell at the floor level.
  one_vertex.add_vertex(0.3f, 0.6f, 0.1f);
  for (const float level : {-1.2e38f, 1.2e38f, -3.4028235e38f}) {
    SCOPED_TRACE(level);
    MeshParameters params = grid_of(4, 4);
    params.supersample = 1;
    floats heights(16, level), ids(16, level);
    EXPECT_EQ(run(one_vertex, heights, &ids, params), RUN_FINISHED);
    EXPECT_TRUE(same_bits(heights, floats(16, level), 4));
    EXPECT_TRUE(same_bits(ids, floats(16, level), 4));
  }
}

TEST_F(RenderMeshTest, TheNoticesCarryTheEstimateOncePast64MiB) {
  // 2048 x 2049 cells is large enough that the estimate passes 64 MiB, as the next check requires.
  constexpr std::int32_t w = 2048, h = 2049;
  floats heights(std::size_t(w) * h, 0.0f);
  MeshParameters params = grid_of(w, h);
  const host_mesh m = square(1.0f);
  const std::uint64_t estimate = mesh_rasterizer::memory_estimate(m.record(), params);
  EXPECT_GT(estimate, 64 * MiB);
  // With no id grid, the notices must still carry the same estimate.
  EXPECT_EQ(run(m, heights, nullptr, params), RUN_FINISHED);
  EXPECT_EQ(host_b::opened, notices{estimate});
  EXPECT_EQ(host_b::closed, notices{estimate});
}

// A device with memory of its own: the same grids, and the caller's mesh is never written.
TEST_F(RenderMeshTest, ADeviceWithMemoryOfItsOwnGivesTheSameGrids) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  const host_mesh m = torus_mesh(14, 9);
  // Copied so the check below can show that the caller's vertices are unchanged after the device
  // runs.
  const host_mesh as_given = m;
  for (const std::uint8_t supersample : {0, 1}) {
    SCOPED_TRACE(int(supersample));
    MeshParameters on_gpu = grid_of(36, 28), on_cpu = on_gpu;
    on_gpu.supersample = on_cpu.supersample = supersample;
    on_gpu.rotation_y = on_cpu.rotation_y = 35;
    floats gpu_heights = ramp(36, 28), gpu_ids(36 * 28, 0.0f), cpu_heights = gpu_heights, cpu_ids = gpu_ids;
    EXPECT_EQ(run(m, gpu_heights, &gpu_ids, on_gpu, &gpu_queue), RUN_FINISHED);
    EXPECT_EQ(run(m, cpu_heights, &cpu_ids, on_cpu), RUN_FINISHED);
    EXPECT_TRUE(same_bits(gpu_heights, cpu_heights, 36));
    EXPECT_TRUE(same_bits(gpu_ids, cpu_ids, 36));
  }
  EXPECT_EQ(m.vertices, as_given.vertices);
  // All device memory is released once the runs return.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// A host that takes device memory between the check and the run.
TEST_F(RenderMeshTest, MemoryTakenAfterTheCheckGivesTwoWithTheMemoryText) {
  MeshParameters params = grid_of(64, 64);
  const host_mesh m = torus_mesh(10, 6);
  const std::uint64_t estimate = mesh_rasterizer::memory_estimate(m.record(), params);
  // The simulated device's capacity is set to 256 MiB plus the run's estimate.
  const device_config config = with_memory(usable_device("Sim GPU"), 256 * MiB + estimate);
  const simulated_device gpu(config);
  sycl::queue gpu_queue = library_queue(gpu.device());
  // Room for the vertices and triangles only.
  const Callbacks record = device_hog::record<host_b>(gpu_queue, config.memory_capacity - 64 * 64 * 4);
  floats heights = ramp(64, 64);
  // The run is expected to report RUN_OUT_OF_DEVICE_MEMORY rather than a general failure.
  EXPECT_EQ(run(m, heights, nullptr, params, &gpu_queue, record), RUN_OUT_OF_DEVICE_MEMORY);
  ASSERT_TRUE(device_hog::release());
  EXPECT_EQ(host_b::error,
            strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate memory on device"});
  // Every notice that was opened is closed, even on a failed run.
  EXPECT_EQ(host_b::closed, host_b::opened);
  // The failed run leaves the caller's heights untouched.
  EXPECT_TRUE(same_bits(heights, ramp(64, 64), 64));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(RenderMeshTest, AnAsynchronousErrorGivesThree) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  // Arranges for a launch on the simulated device to fail with the given SYCL error.
  gpu.fail_launch(2, sycl_error("launch timed out"));
  MeshParameters params = grid_of(32, 32);
  floats heights = ramp(32, 32);
  EXPECT_EQ(run(torus_mesh(8, 6), heights, nullptr, params, &gpu_queue), RUN_FAILED);
  // The asynchronous message is recorded in host_a's errors, not host_b's.
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
  EXPECT_EQ(host_b::closed, host_b::opened);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
