// The debris run's parameters: the C record of the public header under the module's name, and the records a run
// refuses.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace debris {

using Parameters = DebrisParameters;
static_assert(sizeof(Parameters) == 48 && offsetof(Parameters, resolution) == 0 && offsetof(Parameters, extent) == 4 &&
              offsetof(Parameters, height_scale) == 8 && offsetof(Parameters, particle_count) == 12 &&
              offsetof(Parameters, max_size) == 16 && offsetof(Parameters, min_size) == 20 &&
              offsetof(Parameters, friction) == 24 && offsetof(Parameters, deflection) == 28 &&
              offsetof(Parameters, render_unmoved) == 36 && offsetof(Parameters, size_distribution) == 40 &&
              offsetof(Parameters, seed) == 44);

// render_unmoved is a byte of which any non-zero value is true.
inline bool renders_unmoved(const Parameters& params) { return params.render_unmoved != 0; }

// Why a run cannot use the record, or none when it can: a resolution of 0 or of 2^31 and more; an extent, height_scale
// or max_size that is not finite or not above 0 (the kernels divide by extent and max_size); a max_size / height_scale
// that is not finite (the largest rocks would be too tall for floats); a min_size that is not finite, is negative or
// is above 3 x max_size (rocks that large would stand upside down); a friction or deflection that is not finite.
std::optional<std::string_view> refusal(const Parameters& params);

}  // namespace debris
