// ColorTransportSimulation: the caller's colours carried downhill over its heightfield.
#include "color_transport/parameters.hpp"
