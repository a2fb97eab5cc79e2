/*
 * Turns one call of an export into the raw pointers it passes. Each call_argument resolves to its
 * data, its grid's cells or null. argument() finds an argument by its header name so a test can
 * change it. pointers() then gathers the queue, the arguments in order, the record and the
 * callbacks, nulling each one whose given flag is off.
 */
#include "export_call.hpp"

#include <stdexcept>
#include <string>
#include <utility>

void* call_argument::address() const {
  if (!given) return nullptr;
  if (data) return data.get();
  // Data takes precedence over the grid. An empty grid yields null, just as a left-out argument
  // does. The const_cast only fits the cells into the void* slot.
  return grid.cells.empty() ? nullptr : const_cast<float*>(grid.cells.data());
}

export_call::export_call(std::size_t width, std::size_t height, std::vector<call_argument> arguments,
                         std::shared_ptr<void> record)
    : width_(width), height_(height), arguments_(std::move(arguments)), record_(std::move(record)) {}

call_argument& export_call::argument(std::string_view name) {
  // This is a linear search by name, and the first match wins if two arguments share a name.
  for (call_argument& a : arguments_)
    if (name == a.name) return a;
  throw std::out_of_range("no argument " + std::string(name));
}

const call_argument& export_call::argument(std::string_view name) const {
  // Reuses the non-const search; the result goes back out as const, so the cast changes nothing.
  return const_cast<export_call*>(this)->argument(name);
}

call_pointers export_call::pointers(PelorinQueue* queue, const Callbacks* callbacks) const {
  call_pointers call{
      queue_given ? queue : nullptr, {}, record_given ? record_.get() : nullptr, callbacks_given ? callbacks : nullptr};
  // Vector order is kept, because invoke_export casts each pointer to the export's parameter at
  // the same position.
  for (const call_argument& a : arguments_) call.arguments.push_back(a.address());
  return call;
}
