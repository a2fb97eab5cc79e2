// The composition kernel of a lighting run: three channels of composed light from the light terms, or, in a run
// without ray passes, from the diffuse light it works out itself.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// The light terms a composition reads (each only when its switches call for it; an unread one may be a one-cell
// placeholder).
struct light_term_buffers {
  sycl::buffer<float, 2>& diffuse;
  sycl::buffer<float, 2>& shadow;
  sycl::buffer<float, 2>& occlusion;
};

// Three grids, one per colour channel.
struct channel_buffers {
  sycl::buffer<float, 2>& channel_0;
  sycl::buffer<float, 2>& channel_1;
  sycl::buffer<float, 2>& channel_2;
};

// Submits, without waiting, one kernel that writes every cell of the three composed grids (their previous contents
// discarded): the sky colour times the ambient term plus the sun colour times the direct term, times the
// reflectance of the channel, from the albedo grids when has_albedo is set (else they are not touched), from
// params.albedo otherwise.
void compose_light(const Parameters& params, const light_term_buffers& terms, const channel_buffers& composed,
                   const channel_buffers& albedo, bool has_albedo, sycl::queue& queue);

// The same composition with direct light and neither shadows nor occlusion: one kernel that works each row's
// diffuse light out from the heights (each cell's normal as the normal kernel makes it, used at once), writes it
// into terms.diffuse (its previous contents discarded) and composes the row while it is still in the cache. No
// normal grid is made and the diffuse light is not read back from memory; the bits are those of the normal, diffuse
// and composition kernels in turn.
void compose_direct_light(const Parameters& params, sycl::buffer<float, 2>& heights, const light_term_buffers& terms,
                          const channel_buffers& composed, const channel_buffers& albedo, bool has_albedo,
                          sycl::queue& queue);

}  // namespace lighting
