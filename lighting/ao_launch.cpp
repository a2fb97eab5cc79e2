#include "ao_launch.hpp"

#include "ao_sweep.hpp"
#include "kernels/accessor_pointer.hpp"
#include "sweep_launch.hpp"

namespace lighting {
namespace {

// The sweeps of both passes. weight_of(cgh) makes the weights' accessors in each command group and returns what
// gives direction d's weight: weight(d).
template <typename WeightOf>
void submit_ao_sweeps(const Parameters& params, sycl::buffer<float, 2>& heights,
                      sycl::buffer<sycl::float3, 2>& normals, sycl::buffer<photon_sum, 2>& accumulator,
                      sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets,
                      sycl::queue& queue, std::int32_t count, const WeightOf& weight_of) {
  const std::int32_t side = params.width;
  const float ratio = cell_height_ratio(params);
  submit_direction_sweeps<ao_line_block>(queue, side, directions, offsets, count, [&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    const sycl::accessor sum{accumulator, cgh, sycl::read_write};
    const auto weight = weight_of(cgh);
    return [=](const sycl::float3& direction, std::int32_t d) {
      const ao_grids grids{kernels::pointer_of(height), kernels::pointer_of(normal), kernels::pointer_of(sum), side};
      return ao_pass_of(grids, direction, weight(d), ratio);
    };
  });
}

// Submits the conversion of every cell's sum: output = value_of(sum).
template <typename ValueOf>
void submit_conversion(sycl::buffer<photon_sum, 2>& accumulator, sycl::buffer<float, 2>& output, sycl::queue& queue,
                       const ValueOf& value_of) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{accumulator, cgh, sycl::read_only};
    const sycl::accessor result{output, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(output.get_range(), [=](sycl::id<2> cell) { result[cell] = value_of(sum[cell]); });
  });
}

}  // namespace

void raytrace_ao(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                 sycl::buffer<float, 2>& occlusion, sycl::buffer<photon_sum, 2>& accumulator,
                 sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                 std::int32_t count, std::int32_t total) {
  submit_ao_sweeps(params, heights, normals, accumulator, directions, offsets, queue, count,
                   [](sycl::handler&) { return [](std::int32_t) { return 1.0f; }; });
  const float per_unit = occlusion_per_unit(total);
  submit_conversion(accumulator, occlusion, queue, [=](photon_sum sum) { return occlusion_of(sum, per_unit); });
}

void raytrace_ao_sl(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                    sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                    sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets,
                    sycl::buffer<float>& weights, sycl::queue& queue, std::int32_t count, float scale) {
  submit_ao_sweeps(params, heights, normals, accumulator, directions, offsets, queue, count,
                   [&](sycl::handler& cgh) {
                     const sycl::accessor weight{weights, cgh, sycl::read_only};
                     return [=](std::int32_t d) { return weight[d]; };
                   });
  submit_conversion(accumulator, output, queue, [=](photon_sum sum) { return scale * static_cast<float>(sum); });
}

}  // namespace lighting
