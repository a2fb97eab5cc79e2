// Runs under a chosen order of work-items: what every result that the algorithm makes exact must not depend on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hostsycl/testing.hpp"

namespace test_support {

using hostsycl::testing::work_item_order;

// The orders a launch may run its work-items in, for what must hold under each.
inline constexpr work_item_order every_work_item_order[] = {work_item_order::in_order(), work_item_order::reversed(),
                                                            work_item_order::shuffled(1),
                                                            work_item_order::shuffled(0x5eed)};

inline std::string name_of(const work_item_order& order) {
  switch (order.how) {
    case work_item_order::arrangement::in_order:
      return "in order";
    case work_item_order::arrangement::reversed:
      return "reversed";
    case work_item_order::arrangement::shuffled:
      break;
  }
  return "shuffled:" + std::to_string(order.seed);
}

// What run() returns when launches run their work-items in the given order.
template <typename Run>
auto with_work_item_order(const work_item_order& order, const Run& run) {
  const hostsycl::testing::scoped_work_item_order scope(order);
  return run();
}

// Calls body() once under each work-item order.
template <typename Body>
void under_every_work_item_order(const Body& body) {
  for (const work_item_order& order : every_work_item_order) {
    SCOPED_TRACE(name_of(order));
    with_work_item_order(order, body);
  }
}

}  // namespace test_support
