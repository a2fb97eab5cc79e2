// DuneSimulation: sand moved by the wind over the caller's heightfield; the module's kernels so far.
#include "arrakis/wind_field_launch.hpp"
