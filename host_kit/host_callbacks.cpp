/*
 * Builds two fixed Callbacks records, one printing progress and texts to the console and one doing
 * nothing. Each is a function-local static built on first use, so every call returns the same
 * reference, valid for the program's lifetime.
 */
#include "host_callbacks.hpp"

#include <iostream>

namespace {

void show_progress(double percent) { std::cout << "  progress " << percent << " %\n"; }
// Fills both query slots in the console record, and each answers false.
bool never_cancel() { return false; }
void show_info(const char* text) { std::cout << "  info: " << text << '\n'; }
void show_error(const char* text) { std::cerr << "  error: " << text << '\n'; }
void show_memory_begin(size_t bytes) { std::cout << "  device memory for the run: " << bytes << " bytes\n"; }
void show_memory_end(size_t) {}
void unused() {}

}  // namespace

const Callbacks& console_callbacks() {
  static const Callbacks callbacks = {show_progress, never_cancel,      show_info,       unused,
                                      show_error,    show_memory_begin, show_memory_end, never_cancel};
  return callbacks;
}

const Callbacks& silent_callbacks() {
  static const Callbacks callbacks = {[](double) {}, [] { return false; }, [](const char*) {},
                                      [] {},         [](const char*) {},   [](size_t) {},
                                      [](size_t) {}, [] { return false; }};
  return callbacks;
}
