#include "ao_launch.hpp"

#include <algorithm>
#include <cstddef>

#include "ao_sweep.hpp"
#include "kernels/accessor_pointer.hpp"
#include "sweep_launch.hpp"

namespace lighting {
namespace {

// The most the sums of the extra slots may take: every thread of eight gets a slot of its own up to 1024 x 1024
// cells; a larger grid shares its directions among fewer slots.
constexpr std::size_t spare_sum_bytes = std::size_t{64} << 20;

std::int32_t compute_units(const sycl::queue& queue) {
  return static_cast<std::int32_t>(queue.get_device().get_info<sycl::info::device::max_compute_units>());
}

// How many sums of their own the directions share out: on the CPU one per compute unit, so that each thread adds
// into sums no other thread writes, within spare_sum_bytes for all but the caller's accumulator. A GPU adds into
// the accumulator alone, within the memory its estimate counts.
std::int32_t sweep_slots(const sycl::queue& queue, std::size_t cells, std::int32_t count) {
  if (!queue.get_device().is_cpu()) return 1;
  const auto units = static_cast<std::size_t>(compute_units(queue));
  const std::size_t affordable = 1 + spare_sum_bytes / std::max<std::size_t>(1, cells * sizeof(photon_sum));
  return static_cast<std::int32_t>(std::max<std::size_t>(1, std::min({units, affordable, std::size_t(count)})));
}

// The sums of the slots past the first, slot after slot, zeroed; the first slot is the caller's accumulator. At
// least one cell: a buffer is never empty.
sycl::buffer<photon_sum> zeroed_spare_sums(sycl::queue& queue, std::size_t cells, std::int32_t slots) {
  sycl::buffer<photon_sum> spare{sycl::range<1>(std::max<std::size_t>(1, cells * std::size_t(slots - 1)))};
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{spare, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(spare.get_range(), [=](sycl::id<1> i) { sum[i] = 0; });
  });
  return spare;
}

// The sweeps of both passes, direction d adding into slot d % slots (accumulator, then spare slot by slot).
// weight_of(cgh) makes the weights' accessors in each command group and returns what gives direction d's weight:
// weight(d).
template <typename WeightOf>
void submit_ao_sweeps(const Parameters& params, sycl::buffer<float, 2>& heights,
                      sycl::buffer<sycl::float3, 2>& normals, sycl::buffer<photon_sum, 2>& accumulator,
                      sycl::buffer<photon_sum>& spare, sycl::buffer<sycl::float3>& directions,
                      sycl::buffer<sycl::float2>& offsets, sycl::queue& queue, std::int32_t count, std::int32_t slots,
                      const WeightOf& weight_of) {
  const std::int32_t side = params.width;
  const float ratio = cell_height_ratio(params);
  const auto pass_of = [&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    const sycl::accessor sum{accumulator, cgh, sycl::read_write};
    const sycl::accessor spare_sum{spare, cgh, sycl::read_write};
    const auto weight = weight_of(cgh);
    return [=](const sycl::float3& direction, std::int32_t d, std::int32_t slot) {
      photon_sum* sums = slot == 0 ? kernels::pointer_of(sum)
                                   : kernels::pointer_of(spare_sum) + std::int64_t{slot - 1} * side * side;
      const ao_grids grids{kernels::pointer_of(height), kernels::pointer_of(normal), sums, side};
      return ao_pass_of(grids, direction, weight(d), ratio);
    };
  };
  // With a slot per compute unit, one kernel for every direction; with fewer, a kernel per group of directions.
  if (slots == compute_units(queue) && count > slots)
    submit_slot_sweeps<ao_line_block>(queue, side, directions, offsets, count, slots, pass_of);
  else
    submit_direction_sweeps<ao_line_block>(queue, side, directions, offsets, count, slots, pass_of);
}

// Submits the merge of the slots into the accumulator and the conversion of every cell's sum:
// output = value_of(sum).
template <typename ValueOf>
void submit_merge_and_conversion(sycl::buffer<photon_sum, 2>& accumulator, sycl::buffer<photon_sum>& spare,
                                 std::int32_t slots, sycl::buffer<float, 2>& output, sycl::queue& queue,
                                 const ValueOf& value_of) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{accumulator, cgh, sycl::read_write};
    const sycl::accessor spare_sum{spare, cgh, sycl::read_only};
    const sycl::accessor result{output, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = output.get_range()[1], cells = output.get_range().size();
    cgh.parallel_for(output.get_range(), [=, spares = kernels::pointer_of(spare_sum)](sycl::id<2> cell) {
      photon_sum total = sum[cell];
      for (std::int32_t slot = 1; slot < slots; ++slot)
        total += spares[std::size_t(slot - 1) * cells + cell[0] * columns + cell[1]];
      sum[cell] = total;
      result[cell] = value_of(total);
    });
  });
}

// Both passes: the sweeps over the slots, then their merge and conversion.
template <typename WeightOf, typename ValueOf>
void trace_ao_passes(const Parameters& params, sycl::buffer<float, 2>& heights,
                     sycl::buffer<sycl::float3, 2>& normals, sycl::buffer<float, 2>& output,
                     sycl::buffer<photon_sum, 2>& accumulator, sycl::buffer<sycl::float3>& directions,
                     sycl::buffer<sycl::float2>& offsets, sycl::queue& queue, std::int32_t count,
                     const WeightOf& weight_of, const ValueOf& value_of) {
  const std::size_t cells = accumulator.get_range().size();
  const std::int32_t slots = sweep_slots(queue, cells, count);
  sycl::buffer<photon_sum> spare = zeroed_spare_sums(queue, cells, slots);
  submit_ao_sweeps(params, heights, normals, accumulator, spare, directions, offsets, queue, count, slots,
                   weight_of);
  submit_merge_and_conversion(accumulator, spare, slots, output, queue, value_of);
}

}  // namespace

void raytrace_ao(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                 sycl::buffer<float, 2>& occlusion, sycl::buffer<photon_sum, 2>& accumulator,
                 sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                 std::int32_t count, std::int32_t total) {
  const float per_unit = occlusion_per_unit(total);
  trace_ao_passes(
      params, heights, normals, occlusion, accumulator, directions, offsets, queue, count,
      [](sycl::handler&) { return [](std::int32_t) { return 1.0f; }; },
      [=](photon_sum sum) { return occlusion_of(sum, per_unit); });
}

void raytrace_ao_sl(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                    sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                    sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets,
                    sycl::buffer<float>& weights, sycl::queue& queue, std::int32_t count, float scale) {
  trace_ao_passes(
      params, heights, normals, output, accumulator, directions, offsets, queue, count,
      [&](sycl::handler& cgh) {
        const sycl::accessor weight{weights, cgh, sycl::read_only};
        return [=](std::int32_t d) { return weight[d]; };
      },
      [=](photon_sum sum) { return scale * static_cast<float>(sum); });
}

}  // namespace lighting
