#include "ao_launch.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "ao_sweep.hpp"
#include "kernels/accessor_pointer.hpp"
#include "sweep_launch.hpp"

namespace lighting {
namespace {

// The most the sums of the slots may take: every thread of eight gets a slot of its own up to 1024 x 1024 cells of
// 64-bit sums, or 2048 x 1024 of 32-bit ones; a larger grid shares its directions among fewer slots.
constexpr std::size_t slot_sum_bytes = std::size_t{64} << 20;

std::int32_t compute_units(const sycl::queue& queue) {
  return static_cast<std::int32_t>(queue.get_device().get_info<sycl::info::device::max_compute_units>());
}

// How many slots of sums of their own, of sum_bytes per cell, the directions share out: on the CPU one per compute
// unit, so that each thread adds into sums no other thread writes, as many as slot_sum_bytes holds. None on a GPU,
// which adds into the accumulator itself, within the memory its estimate counts.
std::int32_t sweep_slots(const sycl::queue& queue, std::size_t cells, std::int32_t count, std::size_t sum_bytes) {
  if (!queue.get_device().is_cpu()) return 0;
  const auto units = static_cast<std::size_t>(compute_units(queue));
  const std::size_t affordable = slot_sum_bytes / std::max<std::size_t>(1, cells * sum_bytes);
  return static_cast<std::int32_t>(std::min({units, affordable, std::size_t(count)}));
}

// Whether the sums of a slot stay within 32 bits whichever of directions 0 to count - 1 it sweeps: the largest
// terms of all of them add up to no more. A term is at most the direction's weight (1 without weights) x 2^18 x
// its length, the normals being unit vectors; the margin covers the rounding of the cosine.
bool slot_sums_fit_32_bits(sycl::buffer<sycl::float3>& directions, sycl::buffer<float>* weights, std::int32_t count) {
  constexpr double largest = std::numeric_limits<std::int32_t>::max();
  const sycl::host_accessor direction{directions, sycl::read_only};
  const std::optional<sycl::host_accessor<float, 1, sycl::access_mode::read>> weight =
      weights != nullptr ? std::make_optional(sycl::host_accessor{*weights, sycl::read_only}) : std::nullopt;
  double total = 0.0;
  for (std::int32_t d = 0; d < count && total <= largest; ++d) {
    const sycl::float3 v = direction[d];
    const double length = std::sqrt(double{v.x()} * v.x() + double{v.y()} * v.y() + double{v.z()} * v.z());
    const double scale = weight ? std::fabs(double{(*weight)[d]}) : 1.0;
    const double term = scale * cosine_units * length * (1.0 + 1e-4) + 1.0;
    total += term < largest ? term : largest;  // a weight or direction that is not finite gives the most
  }
  return total <= largest;
}

// The slots' sums, slot after slot, zeroed. At least one cell: a buffer is never empty.
template <typename Sum>
sycl::buffer<Sum> zeroed_slot_sums(sycl::queue& queue, std::size_t cells, std::int32_t slots) {
  sycl::buffer<Sum> sums{sycl::range<1>(std::max<std::size_t>(1, cells * std::size_t(slots)))};
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{sums, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(sums.get_range(), [=](sycl::id<1> i) { sum[i] = 0; });
  });
  return sums;
}

// The sweeps of both passes, direction d adding into slot d % slots of slot_sums (slot after slot).
// weight_of(cgh) makes the weights' accessors in each command group and returns what gives direction d's weight:
// weight(d).
template <typename Sum, int Dims, typename WeightOf>
void submit_ao_sweeps(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                      sycl::buffer<Sum, Dims>& slot_sums, sycl::buffer<sycl::float3>& directions,
                      sycl::buffer<sycl::float2>& offsets, sycl::queue& queue, std::int32_t count, std::int32_t slots,
                      const WeightOf& weight_of) {
  const std::int32_t side = params.width;
  const float ratio = cell_height_ratio(params);
  const auto pass_of = [&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    const sycl::accessor sum{slot_sums, cgh, sycl::read_write};
    const auto weight = weight_of(cgh);
    return [=](const sycl::float3& direction, std::int32_t d, std::int32_t slot) {
      Sum* sums = kernels::pointer_of(sum) + std::int64_t{slot} * side * side;
      const ao_grids<Sum> grids{kernels::pointer_of(height), kernels::pointer_of(normal), sums, side};
      return ao_pass_of(grids, direction, weight(d), ratio);
    };
  };
  // With a slot per compute unit, one kernel for every direction; with fewer, a kernel per group of directions.
  if (slots == compute_units(queue) && count > slots)
    submit_slot_sweeps<ao_line_block>(queue, side, directions, offsets, count, slots, pass_of);
  else
    submit_direction_sweeps<ao_line_block>(queue, side, directions, offsets, count, slots, pass_of);
}

// Submits the merge of the slots (slots of them in slot_sums) into the accumulator and the conversion of every
// cell's sum: output = value_of(sum).
template <typename Sum, typename ValueOf>
void submit_merge_and_conversion(sycl::buffer<photon_sum, 2>& accumulator, sycl::buffer<Sum>& slot_sums,
                                 std::int32_t slots, sycl::buffer<float, 2>& output, sycl::queue& queue,
                                 const ValueOf& value_of) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{accumulator, cgh, sycl::read_write};
    const sycl::accessor slot_sum{slot_sums, cgh, sycl::read_only};
    const sycl::accessor result{output, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = output.get_range()[1], cells = output.get_range().size();
    cgh.parallel_for(output.get_range(), [=, slot_cells = kernels::pointer_of(slot_sum)](sycl::id<2> cell) {
      photon_sum total = sum[cell];
      for (std::int32_t slot = 0; slot < slots; ++slot)
        total += slot_cells[std::size_t(slot) * cells + cell[0] * columns + cell[1]];
      sum[cell] = total;
      result[cell] = value_of(total);
    });
  });
}

// The sweeps into zeroed slots of Sum, then their merge and conversion.
template <typename Sum, typename WeightOf, typename ValueOf>
void trace_in_slots(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                    sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                    sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                    std::int32_t count, std::int32_t slots, const WeightOf& weight_of, const ValueOf& value_of) {
  sycl::buffer<Sum> slot_sums = zeroed_slot_sums<Sum>(queue, accumulator.get_range().size(), slots);
  submit_ao_sweeps(params, heights, normals, slot_sums, directions, offsets, queue, count, slots, weight_of);
  submit_merge_and_conversion(accumulator, slot_sums, slots, output, queue, value_of);
}

// Both passes: the sweeps, into 32-bit slots where their sums fit (even a single one, as it moves half the bytes
// of the accumulator), else into 64-bit ones where more than one fits, else into the accumulator itself; then the
// merge and conversion. weights holds the directions' weights, null when each weighs 1.
template <typename WeightOf, typename ValueOf>
void trace_ao_passes(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                     sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                     sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                     std::int32_t count, sycl::buffer<float>* weights, const WeightOf& weight_of,
                     const ValueOf& value_of) {
  const std::size_t cells = accumulator.get_range().size();
  const std::int32_t narrow_slots = sweep_slots(queue, cells, count, sizeof(std::int32_t));
  const std::int32_t wide_slots = sweep_slots(queue, cells, count, sizeof(photon_sum));
  if (narrow_slots > 0 && slot_sums_fit_32_bits(directions, weights, count)) {
    trace_in_slots<std::int32_t>(params, heights, normals, output, accumulator, directions, offsets, queue, count,
                                 narrow_slots, weight_of, value_of);
  } else if (wide_slots > 1) {
    trace_in_slots<photon_sum>(params, heights, normals, output, accumulator, directions, offsets, queue, count,
                               wide_slots, weight_of, value_of);
  } else {
    submit_ao_sweeps(params, heights, normals, accumulator, directions, offsets, queue, count, 1, weight_of);
    sycl::buffer<photon_sum> no_slots{sycl::range<1>(1)};
    submit_merge_and_conversion(accumulator, no_slots, 0, output, queue, value_of);
  }
}

}  // namespace

void raytrace_ao(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                 sycl::buffer<float, 2>& occlusion, sycl::buffer<photon_sum, 2>& accumulator,
                 sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                 std::int32_t count, std::int32_t total) {
  const float per_unit = occlusion_per_unit(total);
  trace_ao_passes(
      params, heights, normals, occlusion, accumulator, directions, offsets, queue, count, nullptr,
      [](sycl::handler&) { return [](std::int32_t) { return 1.0f; }; },
      [=](photon_sum sum) { return occlusion_of(sum, per_unit); });
}

void raytrace_ao_sl(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                    sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                    sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets,
                    sycl::buffer<float>& weights, sycl::queue& queue, std::int32_t count, float scale) {
  trace_ao_passes(
      params, heights, normals, output, accumulator, directions, offsets, queue, count, &weights,
      [&](sycl::handler& cgh) {
        const sycl::accessor weight{weights, cgh, sycl::read_only};
        return [=](std::int32_t d) { return weight[d]; };
      },
      [=](photon_sum sum) { return scale * static_cast<float>(sum); });
}

}  // namespace lighting
