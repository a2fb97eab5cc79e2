#include "callbacks.hpp"

namespace {

void ignore_progress(double) {}
bool never_cancel() { return false; }
void ignore_text(const char*) {}
void ignore_bytes(size_t) {}
void ignore() {}

constexpr Callbacks defaults = {ignore_progress, never_cancel, ignore_text, ignore,
                                ignore_text,     ignore_bytes, ignore_bytes, never_cancel};

constinit Callbacks copies[] = {defaults, defaults, defaults, defaults, defaults, defaults,
                                defaults, defaults, defaults, defaults, defaults, defaults};
static_assert(std::size(copies) == static_cast<std::size_t>(module_id::thermal_shaper) + 1);

}  // namespace

const Callbacks do_nothing_callbacks = defaults;

Callbacks& module_callbacks(module_id module) { return copies[static_cast<std::size_t>(module)]; }

void report_error(module_id module, const std::string& text) { module_callbacks(module).error(text.c_str()); }
