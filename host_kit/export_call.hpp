// One call of an export as a host makes it: the grids and arrays it passes, what each is to the export, and the
// parameter record; each pointer of the call can be replaced by null.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "float_grid.hpp"
#include "pelorin_terrain.h"

// What the export does with a grid or array the caller passes.
enum class argument_role {
  read_only,  // reads it, never writes it
  in_out,     // reads it and writes it in place
  output,     // writes it
};

// One pointer argument of a call, between the queue and the record, with what it points to.
struct call_argument {
  const char* name;  // the parameter's name in the header
  argument_role role;
  bool optional;               // the export takes null here and leaves the input out or the output unwritten
  float_grid grid;             // a float array's values: a grid of width x height cells, or rows of a few floats each
  std::shared_ptr<void> data;  // what any other argument points to (a mesh record over its arrays, instances)
  bool given = true;           // false: the call passes null

  // What the call passes: the grid's cells, the data, or null when not given (or empty).
  void* address() const;
};

// The raw arguments of one call of an export, in the header's order; any may be null.
struct call_pointers {
  PelorinQueue* queue;
  std::vector<void*> arguments;  // the pointer arguments between the queue and the record
  void* record;                  // the parameter record
  const Callbacks* callbacks;    // ignored by an export that takes no callbacks record
};

// A usable call of an export at a given size: built by the export's row, changed by a test (an argument or the
// record left out, a field changed), run on a queue. Copies would share the record and the arrays, so it moves.
class export_call {
 public:
  export_call(std::size_t width, std::size_t height, std::vector<call_argument> arguments,
              std::shared_ptr<void> record);
  export_call(export_call&&) = default;
  export_call& operator=(export_call&&) = default;
  export_call(const export_call&) = delete;
  export_call& operator=(const export_call&) = delete;

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }

  std::vector<call_argument>& arguments() { return arguments_; }
  const std::vector<call_argument>& arguments() const { return arguments_; }
  // The argument of that name; throws std::out_of_range when the export has none.
  call_argument& argument(std::string_view name);
  const call_argument& argument(std::string_view name) const;

  // The parameter record, of the export's own record type.
  template <typename Record>
  Record& record() {
    return *static_cast<Record*>(record_.get());
  }
  bool record_given = true;     // false: the call passes a null record
  bool queue_given = true;      // false: the call passes a null queue
  bool callbacks_given = true;  // false: the call passes a null callbacks record

  // The pointers the call passes, on the given queue with the given callbacks record.
  call_pointers pointers(PelorinQueue* queue, const Callbacks* callbacks) const;

 private:
  std::size_t width_, height_;
  std::vector<call_argument> arguments_;
  std::shared_ptr<void> record_;
};
