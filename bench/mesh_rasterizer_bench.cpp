// The point cloud's triangulation of 10^6 points uniform in a square, on the host, in seconds per run and points
// per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh_rasterizer/delaunay_triangulation.hpp"

namespace {

std::vector<double> uniform_points(std::size_t count) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> coordinate(0.0, 1024.0);
  std::vector<double> points(2 * count);
  for (double& c : points) c = coordinate(random);
  return points;
}

void BM_DelaunayTriangulation(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<double> points = uniform_points(count);
  for (auto _ : state) {
    const mesh_rasterizer::DelaunayTriangulation triangulation(points);
    benchmark::DoNotOptimize(triangulation.triangle_indices.data());
  }
  state.counters["points"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DelaunayTriangulation)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
