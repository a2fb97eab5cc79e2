// Two host tasks run at once and are both joined: each sees the other running, and a failure surfaces only after
// both have ended, the first task's when both fail.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>

#include "lighting/both_tasks.hpp"

namespace lighting {
namespace {

// Each task waits for the other to start: with tasks run one after the other this would never return.
TEST(RunBoth, RunsBothTasksAtOnce) {
  std::latch both_started(2);
  std::atomic<int> ended{0};
  run_both([&] { both_started.arrive_and_wait(), ++ended; }, [&] { both_started.arrive_and_wait(), ++ended; });
  EXPECT_EQ(ended.load(), 2);
}

TEST(RunBoth, AFailureSurfacesAfterBothTasksHaveEnded) {
  const struct {
    const char* what;
    bool first_throws, second_throws;
    const char* expected;
  } cases[] = {{"first fails", true, false, "first"},
               {"second fails", false, true, "second"},
               {"both fail", true, true, "first"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The failing task throws only once the other has started, and the other goes on after that: the call may
    // only return once it has finished.
    std::latch both_started(2);
    std::atomic<bool> first_finished{false}, second_finished{false};
    const auto task = [&](bool throws, const char* name, std::atomic<bool>& finished) {
      return [&, throws, name] {
        both_started.arrive_and_wait();
        if (throws) throw std::runtime_error(name);
        finished = true;
      };
    };
    try {
      run_both(task(c.first_throws, "first", first_finished), task(c.second_throws, "second", second_finished));
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
    EXPECT_EQ(first_finished.load(), !c.first_throws);
    EXPECT_EQ(second_finished.load(), !c.second_throws);
  }
}

}  // namespace
}  // namespace lighting
