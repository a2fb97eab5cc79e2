/*
 * Keeps one callbacks record per module in a static array, each starting with all do-nothing
 * slots. keep_callbacks stores a host record with its null slots filled, so later calls such as
 * report_error can invoke any slot without a null check.
 */
#include "callbacks.hpp"

namespace {

void ignore_progress(double) {}
bool never_cancel() { return false; }
void ignore_text(const char*) {}
void ignore_bytes(size_t) {}
void ignore() {}

// Slot order follows the Callbacks layout: progress, cancel query, info, reserved, error, memory
// budget begin, memory budget end, reserved.
constexpr Callbacks defaults = {ignore_progress, never_cancel, ignore_text,  ignore,
                                ignore_text,     ignore_bytes, ignore_bytes, never_cancel};

// constinit makes the copies constant-initialized, so report_error already works before any
// keep_callbacks call or dynamic initialization.
constinit Callbacks copies[] = {defaults, defaults, defaults, defaults, defaults, defaults,
                                defaults, defaults, defaults, defaults, defaults, defaults};
static_assert(std::size(copies) == static_cast<std::size_t>(module_id::thermal_shaper) + 1);

}  // namespace

const Callbacks do_nothing_callbacks = defaults;

Callbacks filled_in(const Callbacks& record) {
  Callbacks filled = record;
  const auto fill = [](auto& slot, auto default_slot) {
    if (slot == nullptr) slot = default_slot;
  };
  fill(filled.progress, defaults.progress);
  fill(filled.cancel_requested, defaults.cancel_requested);
  fill(filled.info, defaults.info);
  fill(filled.reserved3, defaults.reserved3);
  fill(filled.error, defaults.error);
  fill(filled.memory_budget_begin, defaults.memory_budget_begin);
  fill(filled.memory_budget_end, defaults.memory_budget_end);
  fill(filled.reserved7, defaults.reserved7);
  return filled;
}

Callbacks& module_callbacks(module_id module) { return copies[static_cast<std::size_t>(module)]; }

void keep_callbacks(module_id module, const Callbacks& record) { module_callbacks(module) = filled_in(record); }

void report_error(module_id module, const std::string& text) { module_callbacks(module).error(text.c_str()); }
