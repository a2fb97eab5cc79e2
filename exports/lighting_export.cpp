// Shade and SunLightIntegral: the light of a heightfield; the module's kernels so far.
#include "lighting/parameters.hpp"
