/*
 * Computes sun exposure at half resolution. The sun sample set is written on the host first. Then
 * the heights are downsampled, the half grid's normals are computed, the ray pass raytrace_ao_sl
 * accumulates weighted exposure into a half-size grid, and the result is upsampled into the
 * caller's exposure array. All stages go on one queue and pass data to each other only through
 * buffers.
 */
#include "sun_exposure.hpp"

#include <cstddef>

#include "ao_launch.hpp"
#include "frame/grid_buffers.hpp"
#include "kernels/accessor_pointer.hpp"
#include "photon_map.hpp"
#include "resampling/magic_kernel.hpp"
#include "resampling/upsample.hpp"
#include "sun_samples.hpp"
#include "surface_normals_launch.hpp"

namespace lighting {
namespace {

// The three buffers have one entry per sample; counts holds what write_sun_samples reports, and it
// sets the ray pass's direction count and its scale.
struct sun_sample_set {
  sycl::buffer<sycl::float3> directions;
  sycl::buffer<sycl::float2> offsets;
  sycl::buffer<float> weights;
  sun_sample_counts counts;
};

// The sample set of params, written on the host before any kernel runs.
sun_sample_set sample_sun(const Parameters& params) {
  // sun_refusal keeps the day range between 1 and 366, so this cast to int32 holds.
  const auto days = static_cast<std::int32_t>(sun_day_count(params.first_day, params.last_day));
  const sycl::range<1> capacity(static_cast<std::size_t>(sun_sample_count(days)));
  sun_sample_set set{
      sycl::buffer<sycl::float3>(capacity), sycl::buffer<sycl::float2>(capacity), sycl::buffer<float>(capacity), {}};
  // The host accessors discard the new buffers' contents; they stay alive until the function
  // returns.
  const sycl::host_accessor direction{set.directions, sycl::write_only, sycl::no_init};
  const sycl::host_accessor offset{set.offsets, sycl::write_only, sycl::no_init};
  const sycl::host_accessor weight{set.weights, sycl::write_only, sycl::no_init};
  set.counts = write_sun_samples(params, direction.data(), offset.data(), weight.data());
  return set;
}

}  // namespace

// For example, sample_count 100 gives 0.67 / 6,553,600 ≈ 1.02e-7.
float sun_exposure_scale(std::int32_t sample_count) { return 0.67f / static_cast<float>(sample_count * 65536); }

// One work item per fine row, using the separate rounding variant. Negative values are written as
// 0, and so are NaNs, since they fail the > 0 test.
void upsample_exposure(sycl::buffer<float, 2>& half_exposure, sycl::buffer<float, 2>& exposure, sycl::queue& queue) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor half{half_exposure, cgh, sycl::read_only};
    const sycl::accessor whole{exposure, cgh, sycl::write_only, sycl::no_init};
    const sycl::range<2> half_range = half_exposure.get_range();
    const std::size_t columns = exposure.get_range()[1];
    cgh.parallel_for(sycl::range<1>(exposure.get_range()[0]), [=, cells = kernels::pointer_of(half),
                                                               out = kernels::pointer_of(whole)](sycl::id<1> row) {
      const auto at = [=](std::size_t r, std::size_t c) { return cells[r * half_range[1] + c]; };
      float* out_row = out + row[0] * columns;
      resampling::for_each_fine_cell_in_row(
          row[0], columns, half_range[0], half_range[1], [&](std::size_t x, const resampling::coarse_taps& taps) {
            const float value = resampling::upsample_normalisation *
                                resampling::upsample_sum<resampling::upsample_rounding::separate>(at, taps);
            out_row[x] = value > 0.0f ? value : 0.0f;
          });
    });
  });
}

void integrate_sun_light(sycl::queue& queue, const float* heights, float* exposure, const Parameters& params) {
  // The range is rows by columns, that is height by width.
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  sycl::buffer<float, 2> height_grid = make_read_only_buffer(heights, range, queue);
  sycl::buffer<float, 2> exposure_grid = make_buffer(exposure, range, queue, true);
  sun_sample_set sun = sample_sun(params);
  // Halved whole: extent stays the grid's world size, so the half grid's cells are twice as wide.
  Parameters half_params = params;
  // The halving uses integer division, so width 5 becomes 2; sun_refusal's 2 x 2 minimum keeps
  // both sides at least 1.
  half_params.width = params.width / 2;
  half_params.height = params.height / 2;
  // The half grid's range comes from the downsampling, and the normals, photon map and half
  // exposure take that same range.
  sycl::buffer<float, 2> half_heights = resampling::make_downsampled_magic(height_grid, queue);
  const sycl::range<2> half_range = half_heights.get_range();
  sycl::buffer<sycl::float3, 2> half_normals(half_range);
  sycl::buffer<photon_sum, 2> half_photon_map(half_range);
  compute_normals_and_init_photonmap(half_params, half_heights, half_photon_map, half_normals, queue);
  sycl::buffer<float, 2> half_exposure(half_range);
  // The ray pass runs direction_count directions, and its sums are scaled by the sample count.
  raytrace_ao_sl(half_params, half_heights, half_normals, half_exposure, half_photon_map, sun.directions, sun.offsets,
                 sun.weights, queue, sun.counts.direction_count, sun_exposure_scale(sun.counts.sample_count));
  // This writes every cell of the caller's full-size exposure grid from the half grid.
  upsample_exposure(half_exposure, exposure_grid, queue);
}

}  // namespace lighting
