// MeshRasterizer_RenderMesh over hostile meshes, records, grids, pointers and devices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "mesh_rasterizer/parameters.hpp"

namespace {

using P = MeshParameters;
using fuzz::most_finite;

// The fields that in.record() decodes, each around its typical value and now and then beyond its
// bounds; width and height then come from the shape, and every other field is 0 unless the one
// chance in eight of raw bytes filled the whole record.
const fuzz::field_range<P> ranges[] = {
    {"height_ratio", &P::height_ratio, 0.5f, 1e-3f, 1e3f},
    {"rotation_x", &P::rotation_x, 30.0f, -720.0f, 720.0f},
    {"rotation_y", &P::rotation_y, 30.0f, -720.0f, 720.0f},
    {"rotation_z", &P::rotation_z, 30.0f, -720.0f, 720.0f},
    {"zoom", &P::zoom, 1.0f, 1e-3f, 4.0f},
    {"offset_x", &P::offset_x, 0.1f, -2.0f, 2.0f},
    {"offset_y", &P::offset_y, 0.1f, -2.0f, 2.0f},
    {"offset_z", &P::offset_z, 0.1f, -2.0f, 2.0f},
};

// read_mesh takes each count as a byte modulo this, so a mesh has at most 47 vertices and 47
// triangles.
constexpr std::uint32_t most_elements = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Grids of 2^31 cells or more are drawn only when the queue is a small simulated device, which
  // must refuse them.
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // A byte divisible by 3 (86 of the 256 values) sets the flag, so roughly one call in three snaps
  // or supersamples.
  p.snap_bottom = in.byte() % 3 == 0;
  p.supersample = in.byte() % 3 == 0;
  // These two fields have no range, so they take raw bits.
  in.raw(&p.point_count, sizeof p.point_count);
  in.raw(&p.reserved55, sizeof p.reserved55);
  // Now and then a size that cannot double within 32 bits.
  if (p.supersample != 0 && in.chance(8)) p.width = INT32_MAX / 2 + 1;

  // Every coordinate, the fourth included, is drawn around 1 and may be any float or a hostile
  // value.
  const fuzz::fuzzed_mesh arrays = fuzz::read_mesh(
      in, most_elements, [](fuzz::input& bytes, std::size_t) { return bytes.number(1.0f, -most_finite, most_finite); });
  const MeshData& mesh = arrays.record;

  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  // The id grid is left out far more often than the heights, and its absence alone does not demand
  // a refusal.
  fuzz::guarded_grid ids = in.grid_or_null(shape, 48);
  const bool with_record = in.given(8), with_parameters = in.given(8), with_mesh = in.given(8);
  const Callbacks record = fuzz::run_record();
  // A copy from before the call, since the export may write back into p; the checks compare the
  // two.
  const P given = p;

  const RunStatus status = fuzz::call_export("MeshRasterizer_RenderMesh", MeshRasterizer_RenderMesh, queue.handle(),
                                             {with_mesh ? &mesh : nullptr, heights.data(), ids.data()},
                                             with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing =
      queue.handle() == nullptr || !with_mesh || !heights.present() || !with_parameters || !with_record;
  // Each refusal() returns a value when the record or the mesh is one the export must refuse.
  const bool refused =
      missing || mesh_rasterizer::refusal(given).has_value() || mesh_rasterizer::refusal(mesh).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  fuzz::check_grids(status, started, shape, {&heights, &ids}, {});
  fuzz::check_mesh_record(status, started, p, given);
  fuzz::check_heights_only_rose(status, given, heights, shape);
  // Only a finished run without supersampling owes ids in [0, 1], and only in the cells it
  // changed.
  if (status == RUN_FINISHED && given.supersample == 0)
    fuzz::check(ids.changed_cells_all([](float id) { return id >= 0.0f && id <= 1.0f; }), "an id outside [0, 1]");
  return 0;
}
