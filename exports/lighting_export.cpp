// Shade and SunLightIntegral: the light of a heightfield.
#include "lighting/parameters.hpp"
