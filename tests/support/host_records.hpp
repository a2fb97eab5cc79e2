// Hosts' callback records that keep what the library sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pelorin_terrain.h"

namespace test_support {

// A host's record: the slots are C function pointers, so what they receive goes to static storage. Several
// hosts (N) are needed to tell which record a text went to.
template <int N>
struct recorder {
  static inline std::vector<double> progress;
  static inline std::vector<std::string> info;
  static inline std::vector<std::string> error;
  static inline int cancel_queries = 0;
  static inline bool cancel_answer = false;
  static inline std::vector<std::size_t> opened;  // memory notices, received only through run_record()
  static inline std::vector<std::size_t> closed;

  static void clear() {
    progress.clear();
    info.clear();
    error.clear();
    cancel_queries = 0;
    cancel_answer = false;
    opened.clear();
    closed.clear();
  }

  static Callbacks record() {
    return {
        [](double percent) { progress.push_back(percent); },
        [] {
          ++cancel_queries;
          return cancel_answer;
        },
        [](const char* text) { info.emplace_back(text); },
        [] { ADD_FAILURE() << "reserved slot 3 called"; },
        [](const char* text) { error.emplace_back(text); },
        [](size_t) { ADD_FAILURE() << "memory notice from the device part"; },
        [](size_t) { ADD_FAILURE() << "memory notice from the device part"; },
        [] {
          ADD_FAILURE() << "reserved slot 7 called";
          return false;
        },
    };
  }

  // The record a host gives to an algorithm export: the run's memory notices are expected, and recorded.
  static Callbacks run_record() {
    Callbacks callbacks = record();
    callbacks.memory_budget_begin = [](size_t bytes) { opened.push_back(bytes); };
    callbacks.memory_budget_end = [](size_t bytes) { closed.push_back(bytes); };
    return callbacks;
  }
};

using host_a = recorder<0>;
using host_b = recorder<1>;

}  // namespace test_support
