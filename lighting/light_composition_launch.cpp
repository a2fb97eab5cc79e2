#include "light_composition_launch.hpp"

#include <cstdint>

#include "kernels/accessor_pointer.hpp"
#include "light_composition.hpp"

namespace lighting {
namespace {

using kernels::pointer_of;

template <bool with_albedo_grids>
void submit_composition(const Parameters& params, const light_term_buffers& terms, const channel_buffers& composed,
                        const channel_buffers& albedo, sycl::queue& queue) {
  const composition_constants k = composition_constants_of(params);
  const sycl::range<2> range = composed.channel_0.get_range();
  const auto columns = static_cast<std::int64_t>(range[1]);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor diffuse{terms.diffuse, cgh, sycl::read_only};
    const sycl::accessor shadow{terms.shadow, cgh, sycl::read_only};
    const sycl::accessor occlusion{terms.occlusion, cgh, sycl::read_only};
    const sycl::accessor out_0{composed.channel_0, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor out_1{composed.channel_1, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor out_2{composed.channel_2, cgh, sycl::write_only, sycl::no_init};
    const auto grids = [=] {
      return composition_grids{pointer_of(diffuse), pointer_of(shadow), pointer_of(occlusion),
                               {pointer_of(out_0), pointer_of(out_1), pointer_of(out_2)}};
    };
    const sycl::range<1> rows(range[0]);
    if constexpr (with_albedo_grids) {
      const sycl::accessor albedo_0{albedo.channel_0, cgh, sycl::read_only};
      const sycl::accessor albedo_1{albedo.channel_1, cgh, sycl::read_only};
      const sycl::accessor albedo_2{albedo.channel_2, cgh, sycl::read_only};
      cgh.parallel_for(rows, [=](sycl::id<1> id) {
        const auto r = static_cast<std::int64_t>(id[0]);
        const std::int64_t row = r * columns;
        compose_row(grids(), r, columns, k,
                    albedo_rows{{pointer_of(albedo_0) + row, pointer_of(albedo_1) + row, pointer_of(albedo_2) + row}});
      });
    } else {
      cgh.parallel_for(rows, [=](sycl::id<1> id) {
        compose_row(grids(), static_cast<std::int64_t>(id[0]), columns, k, uniform_albedo{k.albedo});
      });
    }
  });
}

}  // namespace

void compose_light(const Parameters& params, const light_term_buffers& terms, const channel_buffers& composed,
                   const channel_buffers& albedo, bool has_albedo, sycl::queue& queue) {
  if (has_albedo)
    submit_composition<true>(params, terms, composed, albedo, queue);
  else
    submit_composition<false>(params, terms, composed, albedo, queue);
}

}  // namespace lighting
