// MeshRasterizer_RenderPointCloud over hostile clouds, records, grids, pointers and devices.
#include <cstdint>
#include <vector>

#include "fuzz_support.hpp"
#include "mesh_rasterizer/parameters.hpp"

namespace {

using fuzz::most_finite;

// byte % 64 gives up to 63 points, three floats each.
constexpr unsigned most_points = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  MeshParameters p{};
  // The record is zero except for the one chance in eight of raw bytes, and the shape then
  // overrides its width and height.
  if (in.chance(32)) in.raw(&p, sizeof p);
  p.width = shape.width, p.height = shape.height;

  // Points mostly over the grid and its border ring, some far off or not finite, and sometimes exact repeats.
  const unsigned count = in.byte() % most_points;
  std::vector<float> points;
  for (unsigned k = 0; k < count; ++k) {
    // Now and then a point repeats the last three floats exactly; k > 0 ensures a previous point
    // exists.
    if (k > 0 && in.chance(16)) {
      points.insert(points.end(), points.end() - 3, points.end());
      continue;
    }
    // x spans the width and y the height, plus a ring of 2 on each side: byte / 255 times (extent
    // + 4) minus 2, so for extent 10 byte 0 gives -2 and byte 255 gives 12.
    for (const std::int32_t extent : {shape.width, shape.height}) {
      const float across = static_cast<float>(extent) + 4.0f;
      points.push_back(in.chance(24) ? in.number(1.0f, -most_finite, most_finite)
                                     : static_cast<float>(in.byte()) / 255.0f * across - 2.0f);
    }
    // Heights are drawn around 0.5, any float allowed.
    points.push_back(in.number(0.5f, -most_finite, most_finite));
  }
  // The rare count casts a word to signed, whose remainder by 8 lies in -7 to 7, so after
  // subtracting 4 it lies in -11 to 3.
  p.point_count = in.chance(16) ? static_cast<std::int32_t>(in.word()) % 8 - 4 : static_cast<std::int32_t>(count);
  // Never above the points held, so the export never reads past the vector.
  if (p.point_count > static_cast<std::int32_t>(count)) p.point_count = static_cast<std::int32_t>(count);
  const float* const given_points = in.chance(8) ? nullptr : points.data();

  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid ids = in.grid_or_null(shape, 8);
  // The three paint grids are dropped more often than the heights or ids.
  fuzz::guarded_grid a = in.grid_or_null(shape, 48);
  fuzz::guarded_grid b = in.grid_or_null(shape, 24);
  fuzz::guarded_grid c = in.grid_or_null(shape, 24);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("MeshRasterizer_RenderPointCloud", MeshRasterizer_RenderPointCloud, queue.handle(),
                        {given_points, heights.data(), ids.data(), a.data(), b.data(), c.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing =
      queue.handle() == nullptr || !heights.present() || !ids.present() || !with_parameters || !with_record;
  // point_cloud_refusal judges the record and the point pointer, a null one included.
  const bool refused = missing || mesh_rasterizer::point_cloud_refusal(p, given_points).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  // A paint grid may change only when all three were given; otherwise all three must stay as they
  // were.
  const bool painted = a.present() && b.present() && c.present();
  if (painted)
    fuzz::check_grids(status, started, shape, {&heights, &ids, &a, &b, &c}, {});
  else
    fuzz::check_grids(status, started, shape, {&heights, &ids}, {&a, &b, &c});
  if (status != RUN_FINISHED) return 0;
  // Only a finished run owes ids in [0, 1], in the cells it changed.
  fuzz::check(ids.changed_cells_all([](float id) { return id >= 0.0f && id <= 1.0f; }), "an id outside [0, 1]");
  return 0;
}
