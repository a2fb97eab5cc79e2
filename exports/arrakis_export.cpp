// DuneSimulation: sand moved by the wind and by avalanches over the caller's heightfield; the module's kernels so
// far.
#include "arrakis/avalanche_launch.hpp"
#include "arrakis/wind_field_launch.hpp"
