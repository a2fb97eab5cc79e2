// The callbacks record the demo hands to the library: texts and progress go to the console.
#pragma once

#include "pelorin_terrain.h"

const Callbacks& console_callbacks();

// A record for runs whose texts and progress nobody reads: every slot does nothing, and the cancel query says no.
const Callbacks& silent_callbacks();
