// The host's callbacks record as the library keeps it: one static copy per module, which error reports use.
#pragma once

#include <string>

#include "pelorin_terrain.h"

static_assert(sizeof(Callbacks) == 64 && alignof(Callbacks) == 8);
static_assert(offsetof(Callbacks, error) == 32 && offsetof(Callbacks, memory_budget_begin) == 40 &&
              offsetof(Callbacks, memory_budget_end) == 48);

// The parts of the library that keep a callbacks copy of their own.
enum class module_id {
  device,
  debris,
  lighting,
  thermal,
  color_transport,
  flow,
  parallel_erosion,
  mesh_rasterizer,
  arrakis,
  stamp_instancer,
  cellular3d,
  thermal_shaper,
};

// A record whose slots do nothing (the cancel query answers false).
extern const Callbacks do_nothing_callbacks;

// The record with each null slot replaced by its do-nothing slot: a host may zero-fill the record, or slots of it,
// to say "no callbacks".
Callbacks filled_in(const Callbacks& record);

// The module's copy of the record last given to it; holds do_nothing_callbacks until then.
Callbacks& module_callbacks(module_id module);

// Makes the record, its null slots filled in, the module's copy.
void keep_callbacks(module_id module, const Callbacks& record);

// Sends the text to the error slot of the module's copy.
void report_error(module_id module, const std::string& text);
