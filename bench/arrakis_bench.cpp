// The dune module's kernels: one avalanche sub-step with its application over 2048 x 2048 sand on a fractal
// terrain, on one thread and on all cores (argument 1 or 0), as multiples of copying the 20 bytes per cell it
// must move (height, sand and bedrock read; sand and height written).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "arrakis/avalanche_launch.hpp"
#include "bench_support.hpp"
#include "examples/fractal_terrain.hpp"

namespace {

using namespace arrakis;

constexpr std::int32_t side = 2048;
constexpr double cells = double{side} * side;
constexpr double substep_bytes = 20.0 * cells;

// The level's grids and the second pair the gathered sub-steps alternate with.
struct sand_grids {
  sand_grids() : bedrock(fractal_terrain(side, 5).cells) {
    for (std::size_t i = 0; i < bedrock.size(); ++i) {
      bedrock[i] *= 40.0f;
      height[0][i] = bedrock[i] + sand[0][i];
    }
  }
  std::vector<float> bedrock;
  std::vector<float> sand[2] = {std::vector<float>(bedrock.size(), 1.0f), std::vector<float>(bedrock.size())};
  std::vector<float> height[2] = {std::vector<float>(bedrock.size()), std::vector<float>(bedrock.size())};
  int current = 0;
};

constexpr avalanche_rule rule{0.5f, false};

void BM_AvalancheSubstepGathered(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  sand_grids grids;
  against_copy_bound(state, substep_bytes, [&] {
    const int from = grids.current, to = 1 - from;
    launch_avalanche_applied(queue, side, side, grids.height[from].data(), grids.sand[from].data(),
                             grids.bedrock.data(), grids.height[to].data(), grids.sand[to].data(), rule);
    queue.wait();
    grids.current = to;
  });
}

BENCHMARK(BM_AvalancheSubstepGathered)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
