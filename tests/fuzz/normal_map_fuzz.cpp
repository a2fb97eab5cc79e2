// MeshRasterizer_ComputeTangentSpaceNormals over hostile meshes, records, grids, pointers and devices.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "mesh_rasterizer/parameters.hpp"

namespace {

using P = MeshParameters;

// Only the height ratio gets a range here, typical 0.05.
const fuzz::field_range<P> ranges[] = {
    {"height_ratio", &P::height_ratio, 0.05f, 1e-3f, 1e3f},
};

// At most 47 vertices and 47 triangles, as byte modulo 48.
constexpr std::uint32_t most_elements = 48;

// A channel in [0, 1], or NaN where the heightfield's normal had no direction.
bool channel_value(float v) { return std::isnan(v) || (v >= 0.0f && v <= 1.0f); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // Raw bits over the seven floats that start at rotation_x.
  in.raw(&p.rotation_x, sizeof(float) * 7);  // fields the bake never reads
  // About one call in three supersamples.
  p.supersample = in.byte() % 3 == 0;

  // Mostly over the grid (x and y fractions, z heights times the ratio), now and then anywhere.
  const fuzz::fuzzed_mesh arrays = fuzz::read_mesh(in, most_elements, [](fuzz::input& bytes, std::size_t k) {
    // Coordinate 2 is z; x, y and the unused fourth are drawn around 0.5.
    return k == 2 ? bytes.number(0.02f, -1.0f, 1.0f) : bytes.number(0.5f, -0.5f, 1.5f);
  });
  const MeshData& mesh = arrays.record;

  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid x = in.grid_or_null(shape, 8), y = in.grid_or_null(shape, 8), z = in.grid_or_null(shape, 8);
  // Two floats per cell, each -7: that lies outside every grid's columns and rows, so the checks
  // below also fail on any pair that a finished run left unwritten.
  fuzz::guarded_grid positions =
      in.given(8) ? fuzz::guarded_grid(std::vector<float>(2 * shape.cells, -7.0f)) : fuzz::guarded_grid();
  const bool with_record = in.given(8), with_parameters = in.given(8), with_mesh = in.given(8);
  const Callbacks record = fuzz::run_record();
  const P given = p;

  const RunStatus status = fuzz::call_export(
      "MeshRasterizer_ComputeTangentSpaceNormals", MeshRasterizer_ComputeTangentSpaceNormals, queue.handle(),
      {with_mesh ? &mesh : nullptr, heights.data(), x.data(), y.data(), z.data(), positions.data()},
      with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  // Every grid is required here, the sample positions included.
  const bool missing = queue.handle() == nullptr || !with_mesh || !heights.present() || !x.present() || !y.present() ||
                       !z.present() || !positions.present() || !with_parameters || !with_record;
  const bool refused =
      missing || mesh_rasterizer::normal_map_refusal(given).has_value() || mesh_rasterizer::refusal(mesh).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  // The three channels are written; the heights are only read.
  fuzz::check_grids(status, started, shape, {&x, &y, &z}, {&heights});
  // Unlike the render, the bake must leave the record unchanged byte for byte, even when
  // supersampling.
  fuzz::check(std::memcmp(&p, &given, sizeof p) == 0, "the record changed");
  // check_grids does not cover the positions, so they are checked here.
  if (!started) fuzz::check(positions.unchanged(), "sample positions written by a run that did not start");
  if (status != RUN_FINISHED) return 0;
  // Each changed channel cell must lie in [0, 1] or be NaN.
  for (const fuzz::guarded_grid* channel : {&x, &y, &z})
    fuzz::check(channel->changed_cells_all(channel_value), "a channel outside [0, 1]");
  const float* position = positions.data();
  for (std::size_t c = 0; c < shape.cells; ++c) {
    const float px = position[2 * c], py = position[2 * c + 1];
    // For a width of 5 a column must lie in [0, 4].
    fuzz::check(std::isnan(px) || (px >= 0.0f && px <= static_cast<float>(shape.width - 1)),
                "a sample position outside the grid's columns");
    fuzz::check(std::isnan(py) || (py >= 0.0f && py <= static_cast<float>(shape.height - 1)),
                "a sample position outside the grid's rows");
  }
  return 0;
}
