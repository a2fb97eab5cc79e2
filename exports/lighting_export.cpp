// Shade and SunLightIntegral: light of a heightfield from the lighting module's kernels.
#include "lighting/parameters.hpp"
