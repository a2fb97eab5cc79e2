/*
 * Checks the exported call that displaces a mesh's vertices with three planar maps and raises a
 * height grid to its triangles. Each test builds a mesh, maps and a floor, passes them through the
 * fixture's run helper or the export directly, and reads back the heights, the parameter record
 * and what the run reported. Errors, progress and the opened and closed memory notices go through
 * the recording callbacks into host_b's lists (errors of asynchronous SYCL exceptions into
 * host_a's), which host_b::clear empties between cases. A double-precision reference renderer
 * supplies the expected heights for the sphere test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/queues.hpp"
#include "host_kit/mesh_shapes.hpp"
#include "mesh_rasterizer/parameters.hpp"
#include "tests/support/device_hog.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace test_support;
using floats = std::vector<float>;
using strings = std::vector<std::string>;
using notices = std::vector<std::size_t>;

// Bytes in a mebibyte, used for the 64 MiB notice threshold and the simulated device's spare
// capacity.
constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

// Three smooth maps of width x height texels, different on each plane.
struct maps {
  // Row-major texels, row r and column k at index r * w + k, the layout reference_render::sample
  // reads back.
  floats xy, xz, yz;

  // Each plane gets its own sine or cosine pattern kept within [0, 1], so a sample taken from the
  // wrong plane or the wrong texel changes the result.
  maps(std::int32_t w, std::int32_t h) : xy(std::size_t(w) * h), xz(xy.size()), yz(xy.size()) {
    for (std::int32_t r = 0; r < h; ++r)
      for (std::int32_t k = 0; k < w; ++k) {
        const std::size_t i = std::size_t(r) * w + k;
        xy[i] = 0.5f + 0.5f * std::sin(0.31f * k) * std::cos(0.23f * r);
        xz[i] = 0.5f + 0.5f * std::cos(0.17f * k + 0.4f * r);
        yz[i] = 0.5f + 0.5f * std::sin(0.27f * k - 0.13f * r);
      }
  }
};

MeshParameters grid_of(std::int32_t w, std::int32_t h) {
  MeshParameters p{};
  p.width = w, p.height = h, p.height_ratio = 0.5f, p.displacement_scale = 0.04f, p.displacement_offset = -0.2f;
  return p;
}

// A floor of heights from 0.05 to 0.146, repeating every 97 cells, so an unchanged grid can be
// told from one rewritten with any single value.
floats ramp(std::int32_t w, std::int32_t h) {
  floats g(std::size_t(w) * h);
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = 0.05f + 0.001f * float(i % 97);
  return g;
}

// Centred at (0.45, 0.55, 0.3) with radius 0.3, so the undisplaced sphere stays within the unit
// square in x and y.
host_mesh sphere() { return sphere_mesh({0.45f, 0.55f, 0.3f}, 0.3f, 24, 32); }

class TriplanarExportTest : public frame_fixture {
 protected:
  // The queue defaults to the fixture's own and the callbacks to host_b's recorder; params is
  // passed by pointer because the run may write the supersampled size back into it.
  RunStatus run(const host_mesh& m, floats& heights, const maps& on, MeshParameters& params, sycl::queue* q = nullptr,
                const Callbacks& record = host_b::run_record()) {
    // The record only refers to the mesh's arrays, so m must outlive the call.
    const MeshData data = m.record();
    return MeshRasterizer_RenderMeshWithTriplanarDisplacement(
        handle_of(q ? q : &queue), &data, heights.data(), on.xy.data(), on.xz.data(), on.yz.data(), &params, &record);
  }

  sycl::queue queue = library_queue();
};

// Unusable meshes and records; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(TriplanarExportTest, MissingOrUnusableInputsAreRefusedBeforeTheRun) {
  // Every case starts from the same valid sphere, maps and floor, so the one spoiled field alone
  // is what makes the call fail.
  const host_mesh m = sphere();
  const maps on(16, 16);
  floats heights = ramp(16, 16);
  const floats before = heights;
  const MeshData data = m.record();
  const Callbacks record = host_b::run_record();
  PelorinQueue* q = handle_of(&queue);
  const float* xy = on.xy.data();
  // Each case changes one thing through a captureless lambda, which converts to the plain function
  // pointer stored here.
  const struct {
    const char* what;
    void (*spoil)(MeshData&, MeshParameters&);
  } cases[] = {
      {"no vertices", [](MeshData& d, MeshParameters&) { d.vertices = nullptr; }},
      {"no normals", [](MeshData& d, MeshParameters&) { d.normals = nullptr; }},
      {"no triangles", [](MeshData& d, MeshParameters&) { d.triangles = nullptr; }},
      {"index at vertex_count", [](MeshData& d, MeshParameters&) { d.vertex_count = 40; }},
      {"negative rows", [](MeshData&, MeshParameters& p) { p.height = -16; }},
      {"doubled past 32 bits", [](MeshData&, MeshParameters& p) { p.height = 1 << 30, p.supersample = 1; }},
  };
  // With vertex_count cut to 40, the sphere's triangle indices reach past the vertices; a height
  // of 1 << 30 doubled by supersampling no longer fits in 32 bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_b::clear();
    MeshData spoiled = data;
    MeshParameters params = grid_of(16, 16);
    c.spoil(spoiled, params);
    // The copy is taken after spoiling, so the check below shows the refused call wrote nothing
    // back into the record.
    const MeshParameters as_given = params;
    EXPECT_EQ(
        MeshRasterizer_RenderMeshWithTriplanarDisplacement(q, &spoiled, heights.data(), xy, xy, xy, &params, &record),
        RUN_FAILED);
    // Exactly one message per refusal, and it has to begin with "Error: ".
    ASSERT_EQ(host_b::error.size(), 1u);
    EXPECT_EQ(host_b::error[0].rfind("Error: ", 0), 0u) << host_b::error[0];
    EXPECT_EQ(std::memcmp(&params, &as_given, sizeof as_given), 0);
  }
  // No case got far enough to announce a memory estimate.
  EXPECT_TRUE(host_b::opened.empty());
  EXPECT_TRUE(same_bits(heights, before, 16));
}

TEST_F(TriplanarExportTest, AnEmptyMeshOrOneBelowTheTerrainChangesNothing) {
  const maps on(40, 24);
  const floats floor = ramp(40, 24);
  host_mesh below = sphere();
  // Vertices are stored as four floats, so v + 2 is each z; lowering it by 1 puts the sphere's z
  // in [-1, -0.4], below every floor value once divided by the height_ratio.
  for (std::size_t v = 0; v < below.vertices.size(); v += 4) below.vertices[v + 2] -= 1.0f;
  for (const std::uint8_t supersample : {0, 1}) {
    SCOPED_TRACE(int(supersample));
    // The null entry stands for a mesh with no vertices or triangles at all.
    for (const host_mesh* m : {static_cast<const host_mesh*>(&below), static_cast<const host_mesh*>(nullptr)}) {
      MeshParameters params = grid_of(40, 24);
      params.supersample = supersample;
      floats heights = floor;
      EXPECT_EQ(run(m ? *m : host_mesh{}, heights, on, params), RUN_FINISHED);
      EXPECT_TRUE(same_bits(heights, floor, 40));
      // With supersampling the record's width and height come back doubled even when nothing was
      // drawn.
      EXPECT_EQ(params.width, supersample ? 80 : 40);
      EXPECT_EQ(params.height, supersample ? 48 : 24);
    }
  }
  // Four runs in all (two meshes, with and without supersampling), each reporting one progress
  // value of 0.
  EXPECT_EQ(host_b::progress, std::vector<double>(4, 0.0));
}

// Floors near the float limit under no surface: the supersampled mean of four equal copies is the copy.
TEST_F(TriplanarExportTest, SupersampledFloorsNearTheFloatLimitComeBackAsTheyWere) {
  const maps on(4, 4);
  host_mesh one_vertex;
  one_vertex.add_vertex(0.3f, 0.6f, 0.1f);
  one_vertex.normals = {0.0f, 0.0f, 1.0f, 0.0f};
  // Four copies of 1.2e38 sum to 4.8e38, beyond the float maximum of about 3.4e38, so the mean
  // must come back without that sum overflowing to infinity.
  for (const float level : {-1.2e38f, 1.2e38f}) {
    SCOPED_TRACE(level);
    MeshParameters params = grid_of(4, 4);
    params.supersample = 1;
    floats heights(16, level);
    EXPECT_EQ(run(one_vertex, heights, on, params), RUN_FINISHED);
    EXPECT_TRUE(same_bits(heights, floats(16, level), 4));
  }
}

// The displaced sphere against a slow computation in double: each vertex displaced, then over every cell centre
// the highest front-facing triangle enlarged by 1.005.
class reference_render {
 public:
  // The maps are read at the scaled coordinate minus half a texel: XY by (x, y), XZ by (x, z), YZ
  // by (y, z), with z always scaled by the width.
  reference_render(const host_mesh& m, const maps& on, const MeshParameters& p, bool horizontal)
      : width(p.width), height(p.height) {
    const std::size_t n = m.vertex_count();
    for (std::size_t i = 0; i < n; ++i) {
      const double x = m.vertices[4 * i], y = m.vertices[4 * i + 1], z = m.vertices[4 * i + 2];
      const double nx = m.normals[4 * i], ny = m.normals[4 * i + 1], nz = m.normals[4 * i + 2];
      const double a = sample(on.xy, width * x - 0.5, height * y - 0.5);
      const double b = sample(on.xz, width * x - 0.5, width * z - 0.5);
      const double c = sample(on.yz, width * y - 0.5, width * z - 0.5);
      // The plane weights are |n| per axis in the horizontal form and n to the fourth otherwise;
      // with all weights zero only the offset remains.
      const auto facing = [&](double v) { return horizontal ? std::abs(v) : v * v * v * v; };
      const double px = facing(nx), py = facing(ny), pz = facing(nz), sum = px + py + pz;
      const double d =
          p.displacement_scale * (p.displacement_offset + (sum > 0 ? (px * c + py * b + pz * a) / sum : 0));
      const double length = std::hypot(nx, ny);
      // The horizontal form moves along the unit normal's x and y with no z; the other moves along
      // the raw normal, so a normal of length 2 moves twice as far.
      const std::array<double, 3> move =
          horizontal ? std::array<double, 3>{length > 0 ? nx / length : 0, length > 0 ? ny / length : 0, 0}
                     : std::array<double, 3>{nx, ny, nz};
      // Grid space: x by width, y by height, z divided by the height_ratio.
      grid.push_back({(x + d * move[0]) * width, (y + d * move[1]) * height, (z + d * move[2]) / p.height_ratio});
    }
    // Only a pointer is kept, so the mesh passed in must outlive the renderer.
    triangles = &m.triangles;
  }

  // The highest cover of cell (x, y), or none.
  double at(std::int32_t cx, std::int32_t cy, double enlargement = 1.005) const {
    // Stays minus infinity when no triangle covers the cell centre.
    double best = -std::numeric_limits<double>::infinity();
    const double px = cx + 0.5, py = cy + 0.5;
    // Triangles take four indices each; only the first three are read.
    for (std::size_t t = 0; t < triangles->size(); t += 4) {
      const auto& p0 = grid[(*triangles)[t]];
      const auto& p1 = grid[(*triangles)[t + 1]];
      const auto& p2 = grid[(*triangles)[t + 2]];
      const double cross = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
      // Only a negative signed area counts as front-facing here.
      if (cross >= 0) continue;  // back faces, and slivers of no area
      const double gx = (p0[0] + p1[0] + p2[0]) / 3, gy = (p0[1] + p1[1] + p2[1]) / 3;
      // The point brought back into the unenlarged triangle.
      const double qx = gx + (px - gx) / enlargement, qy = gy + (py - gy) / enlargement;
      const double w1 = ((qx - p0[0]) * (p2[1] - p0[1]) - (qy - p0[1]) * (p2[0] - p0[0])) / cross;
      const double w2 = ((p1[0] - p0[0]) * (qy - p0[1]) - (p1[1] - p0[1]) * (qx - p0[0])) / cross;
      const double w0 = 1 - w1 - w2;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      // The height is interpolated at the cell centre itself, from the enlarged triangle's corners.
      const double u1 = ((px - p0[0]) * (p2[1] - p0[1]) - (py - p0[1]) * (p2[0] - p0[0])) / cross;
      const double u2 = ((p1[0] - p0[0]) * (py - p0[1]) - (p1[1] - p0[1]) * (px - p0[0])) / cross;
      // Just outside the original triangle this extrapolates the plane slightly beyond its
      // corners.
      best = std::max(best, (1 - u1 - u2) * p0[2] + u1 * p1[2] + u2 * p2[2]);
    }
    return best;
  }

 private:
  // Bilinear sampling that is linear from texel -1 to the last texel and flat beyond; row index
  // times width assumes the map has the grid's size.
  double sample(const floats& map, double column, double row) const {
    const auto pair = [](double c, std::int32_t count) {
      // Truncation toward zero: c = -0.5 gives t = 0, texels 0 and 1 and fraction -0.5,
      // extrapolating towards -1; c = -1.5 gives t = -1 and texel 0 twice.
      const auto t = static_cast<std::int64_t>(c);
      const std::int64_t first = std::clamp<std::int64_t>(t, 0, count - 1);
      // Past the end both texels are count - 1, so any fraction leaves the edge value.
      const std::int64_t second = std::min<std::int64_t>(std::max<std::int64_t>(t, -1) + 1, count - 1);
      return std::array<double, 3>{double(first), double(second), c - double(first)};
    };
    const auto [k0, k1, fc] = pair(column, width);
    const auto [r0, r1, fr] = pair(row, height);
    const auto v = [&](double r, double k) { return double(map[std::size_t(r) * width + std::size_t(k)]); };
    const double top = v(r0, k0) * (1 - fc) + v(r0, k1) * fc, bottom = v(r1, k0) * (1 - fc) + v(r1, k1) * fc;
    return top + (bottom - top) * fr;
  }

  std::int32_t width, height;
  // Each vertex after displacement, in grid units, indexed as the triangles' indices are.
  std::vector<std::array<double, 3>> grid;
  const std::vector<std::uint32_t>* triangles;
};

TEST_F(TriplanarExportTest, ADisplacedSphereMatchesASlowRenderAwayFromItsSilhouette) {
  constexpr std::int32_t w = 48, h = 40;
  const maps on(w, h);
  const host_mesh m = sphere();
  for (const std::uint8_t horizontal : {0, 1}) {
    SCOPED_TRACE(int(horizontal));
    MeshParameters params = grid_of(w, h);
    params.horizontal_displacement = horizontal;
    // Starting from 0, the expected value below is 0 wherever the cover is lower or missing.
    floats heights(std::size_t(w) * h, 0.0f);
    EXPECT_EQ(run(m, heights, on, params), RUN_FINISHED);
    const reference_render reference(m, on, params, horizontal != 0);
    std::size_t compared = 0;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        // Near the silhouette a cell's cover depends on the last bits of the inside test.
        const double inner = reference.at(x, y, 0.99), outer = reference.at(x, y, 1.02);
        if (std::isinf(inner) != std::isinf(outer)) continue;
        const double expected = std::max(0.0, reference.at(x, y));
        ++compared;
        // The tolerance grows with the height: 2e-3 at 0, 4e-3 at a height of 1.
        ASSERT_NEAR(heights[std::size_t(y) * w + x], expected, 2e-3 * (1 + expected)) << x << ", " << y;
      }
    // At least 1536 of the 1920 cells have to be compared, so the silhouette skip cannot hide most
    // of the grid.
    EXPECT_GT(compared, std::size_t(w) * h * 8 / 10);
  }
}

TEST_F(TriplanarExportTest, TheTwoFormsMoveTheVerticesDifferently) {
  constexpr std::int32_t w = 32, h = 32;
  const maps on(w, h);
  floats along(std::size_t(w) * h, 0.0f), sideways = along;
  MeshParameters params = grid_of(w, h), horizontal = params;
  horizontal.horizontal_displacement = 1;
  // A scale five times that of grid_of, so the two directions of move give clearly different
  // heights.
  params.displacement_scale = horizontal.displacement_scale = 0.2f;
  EXPECT_EQ(run(sphere(), along, on, params), RUN_FINISHED);
  EXPECT_EQ(run(sphere(), sideways, on, horizontal), RUN_FINISHED);
  EXPECT_FALSE(same_bits(along, sideways, w));
}

// Non-finite displaced vertices (a height_ratio of 0, non-finite normals or map values) draw nothing and reach no
// float-to-integer conversion (UndefinedBehaviorSanitizer would stop here).
TEST_F(TriplanarExportTest, VerticesThatAreNotFiniteDrawNothing) {
  constexpr std::int32_t w = 24, h = 20;
  const floats floor = ramp(w, h);
  const struct {
    const char* what;
    void (*spoil)(host_mesh&, maps&, MeshParameters&);
  } cases[] = {
      {"height_ratio 0", [](host_mesh&, maps&, MeshParameters& p) { p.height_ratio = 0.0f; }},
      {"NaN normals", [](host_mesh& m, maps&, MeshParameters&) { std::fill(m.normals.begin(), m.normals.end(), nan); }},
      {"infinite normals",
       [](host_mesh& m, maps&, MeshParameters&) { std::fill(m.normals.begin(), m.normals.end(), inf); }},
      {"NaN maps", [](host_mesh&, maps& on, MeshParameters&) { std::fill(on.xy.begin(), on.xy.end(), nan); }},
      {"infinite maps",
       [](host_mesh&, maps& on, MeshParameters&) {
         // The comma runs both fills in the one lambda, spoiling two planes at once.
         std::fill(on.xz.begin(), on.xz.end(), inf), std::fill(on.yz.begin(), on.yz.end(), -inf);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_mesh m = sphere_mesh({0.5f, 0.5f, 0.0f}, 0.3f, 12, 16);
    maps on(w, h);
    MeshParameters params = grid_of(w, h);
    c.spoil(m, on, params);
    floats heights = floor;
    // The run still finishes; only the non-finite vertices draw nothing.
    EXPECT_EQ(run(m, heights, on, params), RUN_FINISHED);
    EXPECT_TRUE(same_bits(heights, floor, w));
  }
}

TEST_F(TriplanarExportTest, TheNoticesCarryTheEstimateOncePast64MiB) {
  // The grid term alone is 16 × 2048 × 2049 = 67,141,632 bytes, 32,768 above 64 MiB = 67,108,864,
  // so the notice is due whatever the mesh.
  constexpr std::int32_t w = 2048, h = 2049;
  const maps on(w, h);
  floats heights(std::size_t(w) * h, 0.0f);
  MeshParameters params = grid_of(w, h);
  const host_mesh m = sphere();
  const std::uint64_t estimate = mesh_rasterizer::displacement_memory_estimate(m.record(), params);
  // Per vertex 32 bytes, per triangle 16, per grid cell 16.
  EXPECT_EQ(estimate, 32 * m.vertex_count() + 16 * m.triangle_count() + 16 * std::uint64_t(w) * h);
  EXPECT_GT(estimate, 64 * MiB);
  EXPECT_EQ(run(m, heights, on, params), RUN_FINISHED);
  // One notice opened and one closed, each carrying the estimate.
  EXPECT_EQ(host_b::opened, notices{estimate});
  EXPECT_EQ(host_b::closed, notices{estimate});
  // Supersampling raises the per-cell cost from 16 to 28 bytes.
  params = grid_of(w, h), params.supersample = 1;
  EXPECT_EQ(mesh_rasterizer::displacement_memory_estimate(m.record(), params),
            32 * m.vertex_count() + 16 * m.triangle_count() + 28 * std::uint64_t(w) * h);
}

// A device with memory of its own: the same heights up to rounding, and the caller's arrays never written.
TEST_F(TriplanarExportTest, ADeviceWithMemoryOfItsOwnGivesTheSameHeights) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  constexpr std::int32_t w = 36, h = 28;
  const maps on(w, h);
  // Copies of the inputs, compared after both runs to show that neither the device run nor the
  // host run wrote into them.
  const maps maps_as_given = on;
  const host_mesh m = sphere();
  const host_mesh as_given = m;
  for (const std::uint8_t supersample : {0, 1}) {
    SCOPED_TRACE(int(supersample));
    MeshParameters on_gpu = grid_of(w, h), on_cpu = on_gpu;
    on_gpu.supersample = on_cpu.supersample = supersample;
    floats gpu_heights = ramp(w, h), cpu_heights = gpu_heights;
    EXPECT_EQ(run(m, gpu_heights, on, on_gpu, &gpu_queue), RUN_FINISHED);
    EXPECT_EQ(run(m, cpu_heights, on, on_cpu), RUN_FINISHED);
    // The supersampled width written back into the record matches on both devices.
    EXPECT_EQ(on_gpu.width, on_cpu.width);
    for (std::size_t i = 0; i < cpu_heights.size(); ++i) ASSERT_NEAR(gpu_heights[i], cpu_heights[i], 1e-5f) << i;
  }
  EXPECT_EQ(m.vertices, as_given.vertices);
  EXPECT_EQ(m.normals, as_given.normals);
  EXPECT_TRUE(same_bits(on.xy, maps_as_given.xy, w) && same_bits(on.xz, maps_as_given.xz, w) &&
              same_bits(on.yz, maps_as_given.yz, w));
  // Every device allocation made by the runs has been freed.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// A host that takes device memory between the check and the run, leaving room for less than the run needs.
TEST_F(TriplanarExportTest, MemoryRunningOutAtEachAllocationGivesTwoAndLeavesTheHeights) {
  constexpr std::int32_t w = 64, h = 64;
  // One float map or height grid, in bytes.
  constexpr std::size_t grid = std::size_t(w) * h * 4;
  const maps on(w, h);
  const host_mesh m = sphere();
  // Sixteen bytes per vertex and per triangle, matching the sizes the rooms below add up.
  const std::size_t vertices = 16 * std::size_t(m.vertex_count()), triangles = 16 * std::size_t(m.triangle_count());
  const floats floor = ramp(w, h);
  for (const std::uint8_t supersample : {0, 1}) {
    SCOPED_TRACE(int(supersample));
    MeshParameters params = grid_of(w, h);
    params.supersample = supersample;
    const std::uint64_t estimate = mesh_rasterizer::displacement_memory_estimate(m.record(), params);
    // Capacity is the estimate plus 256 MiB, so the hog below decides how much is really free.
    const device_config config = with_memory(usable_device("Sim GPU"), 256 * MiB + estimate);
    const simulated_device gpu(config);
    sycl::queue gpu_queue = library_queue(gpu.device());
    // Room for all the allocations before each one in turn: the vertices, the triangles, the three maps, the
    // normals; with supersampling then the doubled heights (the heights fit where the maps were).
    // Without supersampling only the first and the last of the allocations before the displacement: the rest
    // are those of the supersampled run, whose record is then already doubled.
    std::vector<std::size_t> rooms = {0, vertices + triangles + 3 * grid};
    if (supersample)
      rooms.insert(rooms.end(), {vertices, vertices + triangles, vertices + triangles + grid,
                                 vertices + triangles + 2 * grid, 2 * vertices + triangles + 3 * grid});
    std::size_t doubled = 0;
    for (const std::size_t room : rooms) {
      SCOPED_TRACE(room);
      host_b::clear();
      // The hog takes all but room bytes of the capacity during the run, after the run's memory
      // check.
      const Callbacks record = device_hog::record<host_b>(gpu_queue, config.memory_capacity - room);
      MeshParameters call = params;
      floats heights = floor;
      EXPECT_EQ(run(m, heights, on, call, &gpu_queue, record), RUN_OUT_OF_DEVICE_MEMORY);
      // The hog's memory is returned before the checks, so the bytes_in_use check below sees only
      // the run's own allocations.
      ASSERT_TRUE(device_hog::release());
      EXPECT_EQ(host_b::error,
                strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate memory on device"});
      // Every opened notice was closed despite the failure.
      EXPECT_EQ(host_b::closed, host_b::opened);
      EXPECT_TRUE(same_bits(heights, floor, w));
      EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
      // The record stays doubled once the run got past the maps.
      doubled += call.width == 2 * w;
      // Rooms above vertices + triangles + 2 grids let the three maps fit, so the run got past the
      // point where supersampling doubles the record.
      if (room > vertices + triangles + 2 * grid) EXPECT_EQ(call.width, supersample ? 2 * w : w);
    }
    // Only the two largest supersampled rooms get that far.
    EXPECT_EQ(doubled, supersample ? 2u : 0u);
  }
}

TEST_F(TriplanarExportTest, AnAsynchronousErrorGivesThree) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  // The simulated launch fails with this message, which has to reach the host as an asynchronous
  // exception.
  gpu.fail_launch(1, sycl_error("launch timed out"));
  const maps on(32, 32);
  MeshParameters params = grid_of(32, 32);
  floats heights = ramp(32, 32);
  EXPECT_EQ(run(sphere(), heights, on, params, &gpu_queue), RUN_FAILED);
  // The asynchronous error is recorded through host_a's error list, not host_b's.
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
  // Notices stay balanced and device memory is freed on this path too.
  EXPECT_EQ(host_b::closed, host_b::opened);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
