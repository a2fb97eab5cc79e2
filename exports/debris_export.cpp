// DebrisSimulation: rock debris scattered over the caller's heightfield.
#include "debris/parameters.hpp"
