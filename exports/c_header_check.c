/* The public header must stay plain C: hosts include it from C as well as C++. */
#include "pelorin_terrain.h"
