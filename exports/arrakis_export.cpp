// DuneSimulation: sand moved by the wind and by avalanches over the caller's heightfield.
#include "arrakis/avalanche_launch.hpp"
