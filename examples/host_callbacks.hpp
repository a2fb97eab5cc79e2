// The callbacks record the demo hands to the library: texts and progress go to the console.
#pragma once

#include "pelorin_terrain.h"

const Callbacks& console_callbacks();
