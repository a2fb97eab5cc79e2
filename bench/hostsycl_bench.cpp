// Cost of the host runtime against the same work written directly with OpenMP.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <sycl/sycl.hpp>
#include <utility>
#include <vector>

#include "bench_support.hpp"

namespace {

constexpr std::size_t side = 4096;
constexpr float scale = 0.5f;

// c = a + s*b over side x side floats.
struct axpy_problem {
  std::vector<float> a = std::vector<float>(side * side, 1.0f);
  std::vector<float> b = std::vector<float>(side * side, 2.0f);
  std::vector<float> c = std::vector<float>(side * side, 0.0f);
  sycl::queue q{sycl::cpu_selector_v, sycl::property::queue::in_order{}};

  // What a kernel captures to work on raw pointers.
  struct pointers {
    const float* a;
    const float* b;
    float* c;
  };
  pointers raw() { return {a.data(), b.data(), c.data()}; }

  // Times launch() with a wait after each, reporting the bytes moved.
  template <typename Launch>
  void time(benchmark::State& state, const Launch& launch) {
    for (auto _ : state) {
      launch();
      q.wait();
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 3 * sizeof(float));
  }
};

// The reference: one OpenMP loop over rows.
void BM_Axpy_DirectOpenMP(benchmark::State& state) {
  axpy_problem p;
  const axpy_problem::pointers v = p.raw();
  p.time(state, [&] {
#pragma omp parallel for schedule(static)
    for (std::size_t r = 0; r < side; ++r)
      for (std::size_t col = 0; col < side; ++col)
        v.c[r * side + col] = v.a[r * side + col] + scale * v.b[r * side + col];
  });
}

void BM_Axpy_Buffers(benchmark::State& state) {
  axpy_problem p;
  const sycl::property_list in_place{sycl::property::buffer::use_host_ptr{}};
  sycl::buffer<float, 2> a(p.a.data(), sycl::range<2>(side, side), in_place);
  sycl::buffer<float, 2> b(p.b.data(), sycl::range<2>(side, side), in_place);
  sycl::buffer<float, 2> c(p.c.data(), sycl::range<2>(side, side), in_place);
  p.time(state, [&] {
    p.q.submit([&](sycl::handler& cgh) {
      sycl::accessor ra{a, cgh, sycl::read_only};
      sycl::accessor rb{b, cgh, sycl::read_only};
      sycl::accessor wc{c, cgh, sycl::write_only, sycl::no_init};
      cgh.parallel_for(sycl::range<2>(side, side), [=](sycl::id<2> i) { wc[i] = ra[i] + scale * rb[i]; });
    });
  });
}

void BM_Axpy_Usm(benchmark::State& state) {
  axpy_problem p;
  p.time(state, [&, v = p.raw()] {
    p.q.parallel_for(sycl::range<2>(side, side), [=](sycl::id<2> i) {
      const std::size_t k = i[0] * side + i[1];
      v.c[k] = v.a[k] + scale * v.b[k];
    });
  });
}

// The same work as an nd-range kernel without barriers, against a plain range kernel over a 1-D array.
void BM_NdRangeWithoutBarriers(benchmark::State& state) {
  axpy_problem p;
  const std::size_t local = static_cast<std::size_t>(state.range(0));
  p.time(state, [&, v = p.raw()] {
    p.q.parallel_for(sycl::nd_range<1>(sycl::range<1>(side * side), sycl::range<1>(local)), [=](sycl::nd_item<1> it) {
      const std::size_t k = it.get_global_id(0);
      v.c[k] = v.a[k] + scale * v.b[k];
    });
  });
}

void BM_RangeSameWork(benchmark::State& state) {
  axpy_problem p;
  p.time(state, [&, v = p.raw()] {
    p.q.parallel_for(sycl::range<1>(side * side), [=](sycl::id<1> k) { v.c[k] = v.a[k] + scale * v.b[k]; });
  });
}

// 256-item groups that pass two barriers, on one thread: reported as time per work-item per barrier.
void BM_TwoBarriersPerItem(benchmark::State& state) {
  constexpr std::size_t group = 256;
  constexpr std::size_t groups = 256;
  std::vector<float> data(group * groups, 1.0f);
  float* d = data.data();
  sycl::queue q{sycl::cpu_selector_v, sycl::property::queue::in_order{}};
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  for (auto _ : state) {
    q.submit([&](sycl::handler& cgh) {
      sycl::local_accessor<float, 1> tile(sycl::range<1>(group), cgh);
      cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(group * groups), sycl::range<1>(group)),
                       [=](sycl::nd_item<1> it) {
                         const std::size_t l = it.get_local_id(0);
                         tile[l] = d[it.get_global_id(0)];
                         sycl::group_barrier(it.get_group());
                         const float mirrored = tile[group - 1 - l];
                         sycl::group_barrier(it.get_group());
                         d[it.get_global_id(0)] = mirrored;
                       });
    });
    q.wait();
  }
  omp_set_num_threads(threads);
  const double item_barriers = static_cast<double>(state.iterations()) * group * groups * 2;
  state.counters["per_item_barrier"] =
      benchmark::Counter(item_barriers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Launches as short as a pyramid's coarse levels run: one diffusion step over a side x side grid, a work-item per
// row, the two grids swapping roles every launch as an iterated stencil's do.
struct short_launch_problem {
  std::size_t side;
  std::vector<float> from = std::vector<float>(side * side, 1.0f);
  std::vector<float> to = std::vector<float>(side * side, 0.0f);

  // One row of the step; the neighbours past the edges are the edge cells.
  static void diffuse_row(const float* in, float* out, std::size_t side, std::size_t row) {
    const float* centre = in + row * side;
    const float* up = row > 0 ? centre - side : centre;
    const float* down = row + 1 < side ? centre + side : centre;
    float* result = out + row * side;
    const auto cell = [&](std::size_t col, std::size_t left, std::size_t right) {
      const float around = up[col] + down[col] + centre[left] + centre[right];
      result[col] = centre[col] + 0.125f * (around - 4.0f * centre[col]);
    };
    cell(0, 0, 1);
    for (std::size_t col = 1; col + 1 < side; ++col) cell(col, col - 1, col + 1);
    cell(side - 1, side - 2, side - 1);
  }

  // Times launch(in, out) once per iteration, the grids swapping after each: the time per launch.
  template <typename Launch>
  void time(benchmark::State& state, const Launch& launch) {
    for (auto _ : state) {
      launch(static_cast<const float*>(from.data()), to.data());
      std::swap(from, to);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * side * side));
  }
};

// Arguments: the thread count (0 for all) and the grid's side.
void BM_ShortLaunch_Runtime(benchmark::State& state) {
  const thread_count threads(state);
  short_launch_problem p{static_cast<std::size_t>(state.range(1))};
  sycl::queue q{sycl::cpu_selector_v, sycl::property::queue::in_order{}};
  p.time(state, [&, side = p.side](const float* in, float* out) {
    q.parallel_for(sycl::range<1>(side),
                   [=](sycl::id<1> row) { short_launch_problem::diffuse_row(in, out, side, row); });
    q.wait();
  });
}

// The reference: a static OpenMP loop over the same rows, which gives each thread the same rows every launch.
void BM_ShortLaunch_StaticOpenMP(benchmark::State& state) {
  const thread_count threads(state);
  short_launch_problem p{static_cast<std::size_t>(state.range(1))};
  p.time(state, [side = p.side](const float* in, float* out) {
#pragma omp parallel for schedule(static)
    for (std::size_t row = 0; row < side; ++row) short_launch_problem::diffuse_row(in, out, side, row);
  });
}

}  // namespace

BENCHMARK(BM_Axpy_DirectOpenMP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Axpy_Buffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Axpy_Usm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RangeSameWork)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NdRangeWithoutBarriers)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoBarriersPerItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShortLaunch_Runtime)
    ->ArgsProduct({{1, 0}, {64, 128, 256, 512, 1024}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ShortLaunch_StaticOpenMP)
    ->ArgsProduct({{1, 0}, {64, 128, 256, 512, 1024}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
