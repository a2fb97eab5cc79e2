// The pyramid walk: levels built finest first, worked coarsest first, each merged before its finer level works,
// and what a stop leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resampling/coarsest_first.hpp"

namespace {

struct level {
  int depth;  // 0 at the root
};

// The calls a walk makes, as "make 1", "work 3 at 0", "merge 3" (levels by depth).
std::vector<std::string> walk(int coarser_levels, int stop_after_merges) {
  std::vector<std::string> calls;
  level root{0};
  int merges = 0;
  resampling::run_coarsest_first(
      root, coarser_levels,
      [&](level& finer, int depth) {
        EXPECT_EQ(finer.depth, depth - 1);
        calls.push_back("make " + std::to_string(depth));
        return std::make_unique<level>(level{depth});
      },
      [&](level& l, int index) { calls.push_back("work " + std::to_string(l.depth) + " at " + std::to_string(index)); },
      [&](level& l) {
        calls.push_back("merge " + std::to_string(l.depth));
        ++merges;
      },
      [&] { return merges == stop_after_merges; });
  return calls;
}

TEST(CoarsestFirstTest, WorksEachLevelFromTheCoarsestAndMergesItBeforeItsFinerLevel) {
  using calls = std::vector<std::string>;
  EXPECT_EQ(walk(0, -1), (calls{"work 0 at 0"}));
  EXPECT_EQ(walk(2, -1),
            (calls{"make 1", "make 2", "work 2 at 0", "merge 2", "work 1 at 1", "merge 1", "work 0 at 2"}));
}

TEST(CoarsestFirstTest, AStopLeavesTheCoarserLevelsUnmergedAndWorksTheLevelTheLastMergeWroteInto) {
  using calls = std::vector<std::string>;
  EXPECT_EQ(walk(3, 0), (calls{"make 1", "make 2", "make 3", "work 3 at 0"}));
  EXPECT_EQ(walk(3, 2),
            (calls{"make 1", "make 2", "make 3", "work 3 at 0", "merge 3", "work 2 at 1", "merge 2", "work 1 at 2"}));
}

}  // namespace
