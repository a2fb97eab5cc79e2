// FlowSimulation: the drainage of the caller's heightfield as a flow map.
#include "flow/parameters.hpp"
