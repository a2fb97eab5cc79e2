// The walk of a Laplacian pyramid that every pyramid module makes: build the levels below the root, work them
// from the coarsest, each merged back into its finer level before that one is worked, and work the root last.
#pragma once

#include <deque>
#include <memory>

namespace resampling {

// Builds coarser_levels levels below root, level d (1 for the first below the root) by make_coarser(finer, d),
// which returns a std::unique_ptr<Level>. Then, from the coarsest, work(level, index) with index 0 for the
// coarsest, and merge(level) into its finer level, which drops it. stopped() is asked before each level below
// the root: once it says yes, the rest are neither worked nor merged, and the level the last merge wrote into is
// worked last in place of the root.
template <typename Level, typename MakeCoarser, typename Work, typename Merge, typename Stopped>
void run_coarsest_first(Level& root, int coarser_levels, const MakeCoarser& make_coarser, const Work& work,
                        const Merge& merge, const Stopped& stopped) {
  std::deque<std::unique_ptr<Level>> levels;
  for (int depth = 1; depth <= coarser_levels; ++depth)
    levels.push_back(make_coarser(levels.empty() ? root : *levels.back(), depth));
  int index = 0;
  for (; !levels.empty() && !stopped(); ++index) {
    Level& level = *levels.back();
    work(level, index);
    merge(level);
    levels.pop_back();
  }
  work(levels.empty() ? root : *levels.back(), index);
}

}  // namespace resampling
