// MeshRasterizer_RenderMeshWithTriplanarDisplacement over hostile meshes, normals, maps, records, grids, pointers
// and devices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "mesh_rasterizer/parameters.hpp"

namespace {

using P = MeshParameters;
using fuzz::most_finite;

// The displacement fields drawn by in.record, each with a typical value and bounds; the switches
// and unread fields are filled below.
const fuzz::field_range<P> ranges[] = {
    {"height_ratio", &P::height_ratio, 0.5f, 1e-3f, 1e3f},
    {"displacement_scale", &P::displacement_scale, 0.05f, -4.0f, 4.0f},
    {"displacement_offset", &P::displacement_offset, -0.5f, -4.0f, 4.0f},
};

// The most elements read_mesh draws for one mesh.
constexpr std::uint32_t most_elements = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // horizontal_displacement is 0 or 1; supersample is 1 for about a third of byte values (0, 3, 6,
  // ...).
  p.horizontal_displacement = in.byte() % 2;
  p.supersample = in.byte() % 3 == 0;
  // Seven floats laid out one after another from rotation_x.
  in.raw(&p.rotation_x, sizeof(float) * 7);  // fields the displacement never reads
  in.raw(&p.reserved55, sizeof p.reserved55);
  // Now and then a size that cannot double within 32 bits.
  if (p.supersample != 0 && in.chance(8)) p.height = INT32_MAX / 2 + 1;

  // Mostly over the grid (x and y fractions, z heights times the ratio), now and then anywhere.
  fuzz::fuzzed_mesh arrays = fuzz::read_mesh(in, most_elements, [](fuzz::input& bytes, std::size_t k) {
    // k picks the component: z around 0.3 within [-1, 2], x and y around 0.5 within [-0.5, 1.5].
    return k == 2 ? bytes.number(0.3f, -1.0f, 2.0f) : bytes.number(0.5f, -0.5f, 1.5f);
  });
  // Four floats per vertex, each drawn from the whole finite range.
  std::vector<float> normals(4 * std::size_t{arrays.record.vertex_count});
  for (float& n : normals) n = in.number(0.5f, -most_finite, most_finite);
  arrays.record.normals = in.chance(8) ? nullptr : normals.data();
  const MeshData& mesh = arrays.record;

  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid xy = in.grid_or_null(shape, 8), xz = in.grid_or_null(shape, 8), yz = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8), with_mesh = in.given(8);
  const Callbacks record = fuzz::run_record();
  // The record as passed, so the refusal rules and check_mesh_record judge the input even if the
  // run writes to p.
  const P given = p;
  const std::vector<float> normals_before = normals, vertices_before = arrays.vertices;

  const RunStatus status = fuzz::call_export(
      "MeshRasterizer_RenderMeshWithTriplanarDisplacement", MeshRasterizer_RenderMeshWithTriplanarDisplacement,
      queue.handle(), {with_mesh ? &mesh : nullptr, heights.data(), xy.data(), xz.data(), yz.data()},
      with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !with_mesh || !heights.present() || !xy.present() ||
                       !xz.present() || !yz.present() || !with_parameters || !with_record;
  // Besides missing pointers, the call must refuse whatever the reference refusal rules reject in
  // the record or the mesh.
  const bool refused =
      missing || mesh_rasterizer::refusal(given).has_value() || mesh_rasterizer::displacement_refusal(mesh).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  // Only the heights are written; the three projection maps must come back as given.
  fuzz::check_grids(status, started, shape, {&heights}, {&xy, &xz, &yz});
  const auto same_bits = [](const std::vector<float>& a, const std::vector<float>& b) {
    // An empty vector may hold no storage, so it counts as unchanged without reaching memcmp.
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  };
  // Checked whatever the status: no run may write to the caller's normals or vertices.
  fuzz::check(same_bits(normals, normals_before) && same_bits(arrays.vertices, vertices_before), "the mesh changed");
  fuzz::check_mesh_record(status, started, p, given);
  fuzz::check_heights_only_rose(status, given, heights, shape);
  return 0;
}
