/*
 * Submits the composition as one SYCL kernel with one work-item per row. Whether albedo grids are
 * read and whether the diffuse light is worked out from the heights are both template switches, so
 * each of the four kernels holds no runtime branch on them. submit_composition folds the host-side
 * constants, takes the accessors inside the command group, and has each work-item optionally fill
 * its diffuse row and then compose that row into the three channels.
 */
#include "light_composition_launch.hpp"

#include <cstdint>

#include "diffuse_light.hpp"
#include "kernels/accessor_pointer.hpp"
#include "light_composition.hpp"
#include "surface_normals.hpp"

namespace lighting {
namespace {

using kernels::pointer_of;

// The diffuse grid's accessor: read, or written whole when the kernel works the diffuse light out itself.
template <bool diffuse_from_heights>
auto diffuse_accessor(sycl::buffer<float, 2>& diffuse, sycl::handler& cgh) {
  // When the kernel fills the diffuse grid itself, each row is written in full before it is read,
  // so its old contents are never needed.
  if constexpr (diffuse_from_heights)
    return sycl::accessor{diffuse, cgh, sycl::write_only, sycl::no_init};
  else
    return sycl::accessor{diffuse, cgh, sycl::read_only};
}

// heights is read only when the diffuse light is worked out from it (and may be null otherwise).
template <bool with_albedo_grids, bool diffuse_from_heights>
void submit_composition(const Parameters& params, sycl::buffer<float, 2>* heights, const light_term_buffers& terms,
                        const channel_buffers& composed, const channel_buffers& albedo, sycl::queue& queue) {
  // These are folded once on the host and captured by value into the kernel.
  const composition_constants k = composition_constants_of(params);
  const normal_factors factors = normal_factors_of(params);
  const light_vector light = light_of(params);
  // The first composed channel sets the shape; every grid that is read is indexed as rows x
  // columns of this range.
  const sycl::range<2> range = composed.channel_0.get_range();
  const auto rows = static_cast<std::int64_t>(range[0]);
  const auto columns = static_cast<std::int64_t>(range[1]);
  queue.submit([&](sycl::handler& cgh) {
    const auto diffuse = diffuse_accessor<diffuse_from_heights>(terms.diffuse, cgh);
    const sycl::accessor shadow{terms.shadow, cgh, sycl::read_only};
    const sycl::accessor occlusion{terms.occlusion, cgh, sycl::read_only};
    const sycl::accessor out_0{composed.channel_0, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor out_1{composed.channel_1, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor out_2{composed.channel_2, cgh, sycl::write_only, sycl::no_init};
    // A null heights pointer is never dereferenced, because without diffuse_from_heights this
    // yields nullptr and no accessor is made.
    const auto height = [&] {
      if constexpr (diffuse_from_heights)
        return sycl::accessor{*heights, cgh, sycl::read_only};
      else
        return nullptr;
    }();
    // This is a lambda rather than a value, so the pointers are taken from the captured accessors
    // inside the kernel.
    const auto grids = [=] {
      return composition_grids{pointer_of(diffuse),
                               pointer_of(shadow),
                               pointer_of(occlusion),
                               {pointer_of(out_0), pointer_of(out_1), pointer_of(out_2)}};
    };
    // Row r of the diffuse grid first, when this kernel works it out.
    const auto prepare_row = [=](std::int64_t r) __attribute__((always_inline)) {
      if constexpr (diffuse_from_heights)
        diffuse_light_row(pointer_of(height), r, rows, columns, factors, light, pointer_of(diffuse) + r * columns);
    };
    // There is one work-item per row; compose_row loops over the columns itself.
    const sycl::range<1> row_range(range[0]);
    if constexpr (with_albedo_grids) {
      const sycl::accessor albedo_0{albedo.channel_0, cgh, sycl::read_only};
      const sycl::accessor albedo_1{albedo.channel_1, cgh, sycl::read_only};
      const sycl::accessor albedo_2{albedo.channel_2, cgh, sycl::read_only};
      // The albedo pointers start at row r, so albedo_rows indexes them by column alone.
      cgh.parallel_for(row_range, [=](sycl::id<1> id) {
        const auto r = static_cast<std::int64_t>(id[0]);
        const std::int64_t row = r * columns;
        // The same work-item writes diffuse row r and then reads it, so no other work-item has to
        // finish first.
        prepare_row(r);
        compose_row(grids(), r, columns, k,
                    albedo_rows{{pointer_of(albedo_0) + row, pointer_of(albedo_1) + row, pointer_of(albedo_2) + row}});
      });
    } else {
      cgh.parallel_for(row_range, [=](sycl::id<1> id) {
        const auto r = static_cast<std::int64_t>(id[0]);
        prepare_row(r);
        compose_row(grids(), r, columns, k, uniform_albedo{k.albedo});
      });
    }
  });
}

}  // namespace

// The runtime has_albedo flag selects the matching template; heights is never read on this path.
void compose_light(const Parameters& params, const light_term_buffers& terms, const channel_buffers& composed,
                   const channel_buffers& albedo, bool has_albedo, sycl::queue& queue) {
  if (has_albedo)
    submit_composition<true, false>(params, nullptr, terms, composed, albedo, queue);
  else
    submit_composition<false, false>(params, nullptr, terms, composed, albedo, queue);
}

void compose_direct_light(const Parameters& params, sycl::buffer<float, 2>& heights, const light_term_buffers& terms,
                          const channel_buffers& composed, const channel_buffers& albedo, bool has_albedo,
                          sycl::queue& queue) {
  if (has_albedo)
    submit_composition<true, true>(params, &heights, terms, composed, albedo, queue);
  else
    submit_composition<false, true>(params, &heights, terms, composed, albedo, queue);
}

}  // namespace lighting
