// One level of the colour transport's pit-filling pyramid: the flow module's level, whose new coarser levels
// clear their fill marks with a plain kernel.
#pragma once

#include "flow/drainage.hpp"

namespace color_transport {

using LaplacianLevel = flow::BasicLaplacianLevel<flow::kernel_clearing>;

}  // namespace color_transport
