// Whole runs of the particle erosion through its export, and single launches of its kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "erosion_test_support.hpp"
#include "frame/queues.hpp"
#include "kernels/fixed_point_sums.hpp"
#include "parallel_erosion/particle_walk.hpp"
#include "parallel_erosion/path_rendering.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace parallel_erosion {
namespace {

using namespace erosion_test;

class ErosionRunTest : public erosion_fixture {
 protected:
  sycl::queue queue = library_queue();
  // handle must stay declared after queue: members initialise in declaration order, and handle_of
  // takes queue's address.
  PelorinQueue* handle = handle_of(&queue);
};

// Three iterations on 96 x 80 cells: runs that must agree bit for bit (grids 96 wide).
Parameters agreement_parameters() {
  Parameters p = test_parameters(96, 80);
  p.iterations = 3.0f;
  return p;
}

void expect_same_grids(const run_grids& a, const run_grids& b) {
  // All four output grids must agree bit for bit, with 96 as their row width.
  EXPECT_TRUE(same_bits(a.heights, b.heights, 96));
  EXPECT_TRUE(same_bits(a.flow, b.flow, 96));
  EXPECT_TRUE(same_bits(a.deposition, b.deposition, 96));
  EXPECT_TRUE(same_bits(a.erosion, b.erosion, 96));
}

TEST_F(ErosionRunTest, ResultsDoNotDependOnTheThreadCount) {
  // The same parameters run under one thread and under four, with and without a stepped spawn
  // density. All four grids must match bit for bit, and the checks after that keep a run that did
  // nothing from passing.
  const Parameters p = agreement_parameters();
  const std::vector<float> density = stepped_mask(96 * 80, 7);
  for (const bool with_density : {false, true}) {
    SCOPED_TRACE(with_density ? "with spawn density" : "without spawn density");
    run_grids one(p), several(p);
    {
      // The braces end each guard before the next run, so each run sees only its own thread count.
      const thread_count_guard threads(1);
      ASSERT_EQ(run_erosion(handle, one, p, with_density ? density.data() : nullptr), RUN_FINISHED);
    }
    {
      const thread_count_guard threads(4);
      ASSERT_EQ(run_erosion(handle, several, p, with_density ? density.data() : nullptr), RUN_FINISHED);
    }
    expect_same_grids(one, several);
    // A fresh run_grids(p) holds the terrain as it was before any run, so equal heights would mean
    // the run changed nothing.
    EXPECT_FALSE(same_bits(one.heights, run_grids(p).heights)) << "the run changed nothing";
    // Flow must be above 0 somewhere and at most 1 everywhere; deposition is never negative.
    EXPECT_GT(*std::max_element(one.flow.begin(), one.flow.end()), 0.0f);
    EXPECT_LE(*std::max_element(one.flow.begin(), one.flow.end()), 1.0f);
    EXPECT_GE(*std::min_element(one.deposition.begin(), one.deposition.end()), 0.0f);
  }
  // Across the runs, the first info text is the opening "1", the last progress report is 100, and
  // no error was sent.
  EXPECT_EQ(host_a::info.front(), "1");
  EXPECT_EQ(host_a::progress.back(), 100.0);
  EXPECT_TRUE(host_a::error.empty());
}

// A run hands each level to level_eroded once, after its iterations, from the coarsest to the root, with the
// visits of its particles' points complete.
TEST_F(ErosionRunTest, EveryLevelIsHandedOverOnceAfterItsIterations) {
  const Parameters p = test_parameters(96, 80);
  run_grids grids(p);
  // Building the module directly lets level_eroded be set before erode runs; it gets no spawn
  // density.
  ParallelErosion module{queue,
                         p,
                         grids.heights.data(),
                         nullptr,
                         grids.flow.data(),
                         grids.deposition.data(),
                         grids.erosion.data(),
                         host_a::record()};
  std::vector<std::size_t> rows;
  std::vector<double> visits;
  // Each call records the level's range[0] and the total of its flow grid. The host accessor waits
  // for the level's work before the sum is taken in double.
  module.level_eroded = [&](LaplacianLevel& level) {
    rows.push_back(level.range[0]);
    const sycl::host_accessor counts{level.flow, sycl::read_only};
    visits.push_back(std::accumulate(counts.get_pointer(), counts.get_pointer() + counts.size(), 0.0));
  };
  ASSERT_TRUE(module.erode());
  // 80 rows halve to 40 and then 20, so three levels arrive coarsest first: 20, 40, 80.
  EXPECT_EQ(rows, (std::vector<std::size_t>{20, 40, 80}));
  // A total of visits above zero on each level shows its particles' points were counted before the
  // hand-over.
  for (const double level_visits : visits) EXPECT_GT(level_visits, 0.0);
}

TEST_F(ErosionRunTest, ResultsDoNotDependOnTheWorkItemOrder) {
  const Parameters p = agreement_parameters();
  const std::vector<float> density = stepped_mask(96 * 80, 7);
  for (const bool with_density : {false, true}) {
    SCOPED_TRACE(with_density ? "with spawn density" : "without spawn density");
    // Each call builds fresh grids, so both orders start from the same terrain.
    const auto run = [&] {
      run_grids grids(p);
      EXPECT_EQ(run_erosion(handle, grids, p, with_density ? density.data() : nullptr), RUN_FINISHED);
      return grids;
    };
    // Work items in order and shuffled with a fixed seed must give bitwise equal grids.
    expect_same_grids(with_work_item_order(work_item_order::in_order(), run),
                      with_work_item_order(work_item_order::shuffled(20240613), run));
  }
}

TEST_F(ErosionRunTest, ZeroIterationsGiveTheTerrainBack) {
  Parameters p = test_parameters(70, 52);  // odd halvings on the way down the pyramid
  p.iterations = 0.0f;
  run_grids grids(p);
  ASSERT_EQ(run_erosion(handle, grids, p), RUN_FINISHED);
  const std::vector<float> original = run_grids(p).heights;
  for (std::size_t i = 0; i < original.size(); ++i) {
    // Heights are allowed a difference of 1e-6, while flow and deposition must be exactly zero.
    ASSERT_NEAR(grids.heights[i], original[i], 1e-6f) << i;
    ASSERT_EQ(grids.flow[i], 0.0f) << i;
    ASSERT_EQ(grids.deposition[i], 0.0f) << i;
  }
}

TEST_F(ErosionRunTest, ASpawnDensityOfOnesKeepsEveryParticle) {
  Parameters p = test_parameters(64, 64);
  p.shape_strength = 0.0f;
  run_grids without(p), ones(p), zeros(p);
  const std::vector<float> all_ones(64 * 64, 1.0f), all_zeros(64 * 64, 0.0f);
  ASSERT_EQ(run_erosion(handle, without, p), RUN_FINISHED);
  ASSERT_EQ(run_erosion(handle, ones, p, all_ones.data()), RUN_FINISHED);
  ASSERT_EQ(run_erosion(handle, zeros, p, all_zeros.data()), RUN_FINISHED);
  // A density of 1 everywhere must give grids bit for bit equal to a run with no density.
  EXPECT_TRUE(same_bits(without.heights, ones.heights));
  EXPECT_TRUE(same_bits(without.flow, ones.flow));
  EXPECT_TRUE(same_bits(without.deposition, ones.deposition));
  EXPECT_TRUE(same_bits(without.erosion, ones.erosion));
  // With a density of zeros no particle is kept: no visit anywhere.
  EXPECT_EQ(*std::max_element(zeros.flow.begin(), zeros.flow.end()), 0.0f);
}

TEST_F(ErosionRunTest, OddWideAndTinyGridsRun) {
  struct grid_case {
    std::int32_t width, height;
  };
  // Very wide, very narrow, single-cell and odd sizes each get feature_size 300, two iterations
  // and a density of 0.8. Each must finish with finite heights and a last progress of 100.
  for (const grid_case c : {grid_case{1025, 9}, {300, 3}, {3, 300}, {1, 1}, {2, 2}, {37, 29}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Parameters p = test_parameters(c.width, c.height);
    p.feature_size = 300.0f;
    p.iterations = 2.0f;
    run_grids grids(p);
    const std::vector<float> density(grids.heights.size(), 0.8f);
    EXPECT_EQ(run_erosion(handle, grids, p, density.data()), RUN_FINISHED);
    for (const float h : grids.heights) ASSERT_TRUE(std::isfinite(h));
    EXPECT_EQ(host_a::progress.back(), 100.0);
  }
}

TEST_F(ErosionRunTest, CancellingAtTheFirstReportReturnsOne) {
  Parameters p = test_parameters(256, 256);  // four levels: the first report comes on the third finest
  // cancel_answer makes the first cancel query answer yes.
  host_a::cancel_answer = true;
  run_grids grids(p);
  EXPECT_EQ(run_erosion(handle, grids, p), RUN_CANCELLED);
  // Exactly one query was made, so the run stopped at its first report.
  EXPECT_EQ(host_a::cancel_queries, 1);
  // Stopped on a coarser level: the root never changed, its outputs stay cleared.
  EXPECT_TRUE(same_bits(grids.heights, run_grids(p).heights));
  EXPECT_EQ(*std::max_element(grids.flow.begin(), grids.flow.end()), 0.0f);
}

// Every call the export refuses with a record gets the opening "1" and one "Error: ..." text; that every pointer
// and an unusable size are refused before the run, with nothing written, the contract test checks for every
// export.
TEST_F(ErosionRunTest, UnusableArgumentsAreRefused) {
  Parameters good = test_parameters(16, 16);
  good.reserved20 = NAN;  // the reserved fields may hold anything
  good.reserved40 = -INFINITY;
  std::vector<float> grid(256, 0.0f);
  struct refusal_case {
    const char* what;
    Parameters params;
    bool heights = true;
  };
  // with copies good and applies one change, so each case breaks one rule alone.
  const auto with = [&](auto change) {
    Parameters p = good;
    change(p);
    return p;
  };
  const refusal_case cases[] = {
      {"no heights", good, false},
      {"negative height", with([](Parameters& p) { p.height = -4; })},
      {"infinite terrain size", with([](Parameters& p) { p.terrain_size = INFINITY; })},
      {"zero terrain size", with([](Parameters& p) { p.terrain_size = 0.0f; })},
      {"NaN height scale", with([](Parameters& p) { p.height_scale = NAN; })},
      {"negative feature size", with([](Parameters& p) { p.feature_size = -1.0f; })},
      {"infinite iterations", with([](Parameters& p) { p.iterations = INFINITY; })},
      {"NaN shape factor", with([](Parameters& p) { p.shape_factor = NAN; })},
      {"negative shape scale", with([](Parameters& p) { p.shape_scale = -0.5f; })},
      {"negative erosion strength", with([](Parameters& p) { p.erosion_strength = -1.0f; })},
      {"capacity blend 2", with([](Parameters& p) { p.capacity_blend = 2.0f; })},
      {"negative flat deposition", with([](Parameters& p) { p.flat_deposition = -0.1f; })},
      {"unstable shaping", with([](Parameters& p) { p.shape_strength = 4.0f; })},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the record before each call makes the info and error checks see only this call.
    host_a::clear();
    const Callbacks record = host_a::run_record();
    const RunStatus status = ParallelErosionSimulation(handle, c.heights ? grid.data() : nullptr, nullptr, grid.data(),
                                                       grid.data(), nullptr, grid.data(), &c.params, &record);
    EXPECT_EQ(status, RUN_FAILED);
    EXPECT_EQ(host_a::info, std::vector<std::string>{"1"});
    ASSERT_EQ(host_a::error.size(), 1u);
    // rfind at position 0 returning 0 means the text begins with "Error: ".
    EXPECT_EQ(host_a::error[0].rfind("Error: ", 0), 0u) << host_a::error[0];
    EXPECT_TRUE(host_a::opened.empty());
  }
  // The unchanged parameters finish, so each refusal above comes from its one changed field.
  host_a::clear();
  const Callbacks record = host_a::run_record();
  EXPECT_EQ(ParallelErosionSimulation(handle, grid.data(), nullptr, grid.data(), grid.data(), nullptr, grid.data(),
                                      &good, &record),
            RUN_FINISHED);
}

// The record of runs found by fuzzing: with a shape strength of 3 the heights reached 1e11, with 4 they were not
// finite, with 5 the run never ended. A shaping step stronger than 1 is refused before any grid is written.
TEST_F(ErosionRunTest, AShapingStrengthAboveOneIsRefusedWithTheGridsUntouched) {
  Parameters found = erosion_parameters(48, 48, 1000.0f, 100.0f, 100.0f, 30.0f, 1234);
  found.shape_factor = 1.0f;
  found.slope_limit_angle = 45.0f;
  found.flat_deposition = found.band_deposition = 0.1f;
  found.band_angle = 30.0f;
  found.capacity_blend = 0.5f;
  // Each strength above 1 must be refused with the same message before the run opens anything.
  for (const float shape_strength : {3.0f, 4.0f, 5.0f}) {
    SCOPED_TRACE(shape_strength);
    host_a::clear();
    found.shape_strength = shape_strength;
    run_grids grids(found);
    EXPECT_EQ(run_erosion(handle, grids, found), RUN_FAILED);
    EXPECT_EQ(host_a::info, std::vector<std::string>{"1"});
    EXPECT_EQ(host_a::error, std::vector<std::string>{"Error: shape_strength must not exceed 1 on any level"});
    EXPECT_TRUE(host_a::opened.empty());
    // A fresh run_grids(found) gives the grids as they stood before the call; all four must match
    // it bit for bit.
    const run_grids untouched(found);
    EXPECT_TRUE(same_bits(grids.heights, untouched.heights));
    EXPECT_TRUE(same_bits(grids.flow, untouched.flow));
    EXPECT_TRUE(same_bits(grids.deposition, untouched.deposition));
    EXPECT_TRUE(same_bits(grids.erosion, untouched.erosion));
  }
}

// Shaping at the edges of its bounds, with and without the flow mask, and carving at the edges of its ranges: the
// results stay finite.
TEST_F(ErosionRunTest, RunsAtTheEdgesOfTheRangesGiveFiniteResults) {
  Parameters steep = erosion_parameters(48, 48, 1000.0f, 100.0f, 100.0f, 30.0f, 1234);
  // A shape_strength of 1 is the strongest that is accepted. Each case then pushes another field
  // to an edge.
  steep.shape_strength = 1.0f;
  const struct {
    const char* what;
    void (*change)(Parameters&);
  } cases[] = {
      {"the strongest cut-back", [](Parameters& p) { p.shape_factor = 1.0f; }},
      {"the strongest smoothing of a single level",
       [](Parameters& p) { p.feature_size = 0.0f, p.shape_factor = -69.7f; }},
      {"no carving, no deposition",
       [](Parameters& p) { p.erosion_strength = p.flat_deposition = p.band_deposition = p.capacity_blend = 0.0f; }},
      {"constant carving only", [](Parameters& p) { p.capacity_blend = 1.0f; }},
  };
  const std::vector<float> density = stepped_mask(48 * 48, 5);
  for (const auto& c : cases) {
    // Each case runs without a density and with a stepped mask.
    for (const float* spawn_density : {static_cast<const float*>(nullptr), density.data()}) {
      SCOPED_TRACE(std::string(c.what) + (spawn_density ? ", with the flow mask" : ""));
      Parameters p = steep;
      c.change(p);
      // refusal(p) returning nullopt confirms the changed parameters are accepted, so the run
      // tests the edge itself rather than a refusal.
      ASSERT_EQ(refusal(p), std::nullopt);
      run_grids grids(p);
      ASSERT_EQ(run_erosion(handle, grids, p, spawn_density), RUN_FINISHED);
      for (const auto* grid : {&grids.heights, &grids.flow, &grids.deposition, &grids.erosion})
        EXPECT_TRUE(std::all_of(grid->begin(), grid->end(), [](float v) { return std::isfinite(v); }));
    }
  }
}

TEST_F(ErosionRunTest, ARunThatCannotFitSendsOnlyTheFirstText) {
  // 300 << 20 bytes is 300 MiB of simulated device memory.
  const simulated_device gpu(with_memory(usable_device("Sim GPU"), std::size_t{300} << 20));
  sycl::queue gpu_queue = library_queue(gpu.device());
  Parameters p = test_parameters(2048, 2048);  // 80 MiB by the estimate, beyond the 44 MiB left
  // One float is enough because the run is refused before any grid is read or written.
  std::vector<float> grid(1, 0.0f);            // never touched
  const Callbacks record = host_a::run_record();
  EXPECT_EQ(ParallelErosionSimulation(handle_of(&gpu_queue), grid.data(), nullptr, grid.data(), grid.data(), nullptr,
                                      grid.data(), &p, &record),
            RUN_OUT_OF_DEVICE_MEMORY);
  // The only info text is the opening "1".
  EXPECT_EQ(host_a::info, std::vector<std::string>{"1"});
  EXPECT_TRUE(host_a::opened.empty());
  EXPECT_TRUE(host_a::closed.empty());
}

TEST_F(ErosionRunTest, TheSameRunOnASimulatedGpuMatchesTheCpu) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  const Parameters p = test_parameters(48, 40);
  const std::vector<float> density(48 * 40, 0.7f);
  run_grids on_cpu(p), on_gpu(p);
  ASSERT_EQ(run_erosion(handle, on_cpu, p, density.data()), RUN_FINISHED);
  ASSERT_EQ(run_erosion(handle_of(&gpu_queue), on_gpu, p, density.data()), RUN_FINISHED);
  // The simulated GPU and the CPU must produce the same bits in all four grids.
  EXPECT_TRUE(same_bits(on_cpu.heights, on_gpu.heights));
  EXPECT_TRUE(same_bits(on_cpu.flow, on_gpu.flow));
  EXPECT_TRUE(same_bits(on_cpu.deposition, on_gpu.deposition));
  EXPECT_TRUE(same_bits(on_cpu.erosion, on_gpu.erosion));
  // No simulated device memory may stay in use after the run.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Single launches on an erosion object over a tilted terrain.
class ErosionLaunchTest : public ErosionRunTest {
 protected:
  static constexpr std::int32_t width = 48, height = 32;
  // params and the vectors are declared before module, so they exist when module is built from
  // them.
  Parameters params = test_parameters(width, height);
  std::vector<float> heights = rolling_valley(width, height);
  // Copying flow gives three separate zero-filled grids the size of heights.
  std::vector<float> flow = std::vector<float>(heights.size()), deposition = flow, erosion = flow;
  ParallelErosion module{queue,          params,          heights.data(), nullptr, flow.data(), deposition.data(),
                         erosion.data(), host_a::record()};
  const level_values values{};  // no level strength, angles of 0

  // Puts particles at the given positions and lists them all.
  void place(level_work& work, const std::vector<sycl::vec<float, 2>>& positions) {
    {
      // The braces end this write access before list_all reads the same buffer.
      const sycl::host_accessor particles{work.particles};
      for (std::uint32_t i = 0; i < positions.size(); ++i) {
        Particle p{};
        p.position = positions[i];
        p.carved_height = unset_carved_height;
        // Directions cycle through the 32 table entries: particle 33 starts with direction 1.
        p.direction = static_cast<std::int32_t>(i & 31);
        particles[i] = p;
      }
    }
    list_all(work, static_cast<std::uint32_t>(positions.size()));
  }

  // Lists particles 0 .. count - 1 by band, as after a spawn.
  static void list_all(level_work& work, std::uint32_t count) {
    std::vector<std::int32_t> band_of(count);
    {
      const sycl::host_accessor particles{work.particles, sycl::read_only};
      // Each particle's band comes from its y, through bands.of.
      for (std::uint32_t i = 0; i < count; ++i) band_of[i] = work.bands.of(particles[i].position.y());
    }
    work.list_by_band(band_of);
  }

  // Expects the particles listed for the next launch to be the expected ones, each once and under the band of
  // rows it stands in.
  static void expect_listed_once_by_band(level_work& work, const std::set<std::uint32_t>& expected) {
    const sycl::host_accessor active{work.active, sycl::read_only};
    const sycl::host_accessor particles{work.particles, sycl::read_only};
    std::multiset<std::uint32_t> listed;
    for (std::uint32_t g = 0; g < work.listed.count(); ++g) {
      const list_layout::entry entry = work.listed.entry_of(g);
      // entry.index points into active, which holds the index of the particle.
      const std::uint32_t particle = active[entry.index];
      listed.insert(particle);
      // An entry's segment must be the band of its particle's current y.
      EXPECT_EQ(entry.segment, work.bands.of(particles[particle].position.y())) << "particle " << particle;
    }
    // A multiset keeps duplicates, so a particle listed twice fails the comparison with the
    // expected set.
    EXPECT_EQ(listed, std::multiset<std::uint32_t>(expected.begin(), expected.end()));
  }
};

// A spawn lists every particle it keeps once, under its band of rows, and leaves the band counters at 0 for the
// first launch: with every candidate kept, and with a density that keeps about half.
TEST_F(ErosionLaunchTest, ASpawnListsEachParticleItKeepsOnceUnderItsBand) {
  constexpr std::uint32_t candidates = 40;
  // with_density erodes its own copy of the terrain, with a density of 0.5 everywhere.
  std::vector<float> half(heights.size(), 0.5f), terrain = heights;
  ParallelErosion with_density{
      queue, params, terrain.data(), half.data(), flow.data(), deposition.data(), erosion.data(), host_a::record()};
  for (ParallelErosion* m : {&module, &with_density}) {
    SCOPED_TRACE(m == &module ? "without density" : "with density");
    level_work work(candidates, height);
    ASSERT_GT(work.bands.count, 1);
    // spawn gets seed 7 and 40 candidates and returns how many particles it kept.
    const std::uint32_t count = m->spawn(m->root, work, 7, candidates);
    if (m == &module)
      EXPECT_EQ(count, candidates);
    else
      EXPECT_TRUE(count > 0 && count < candidates) << count;
    std::set<std::uint32_t> kept;
    // The kept particles must be 0 .. count - 1, packed at the front.
    for (std::uint32_t i = 0; i < count; ++i) kept.insert(i);
    expect_listed_once_by_band(work, kept);
    const sycl::host_accessor counters{work.band_counters, sycl::read_only};
    // Every band counter must be 0, so the first launch starts its lists empty.
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], 0u);
  }
}

TEST_F(ErosionLaunchTest, AFlowLaunchCountsEveryStepAndListsEverySurvivorOnce) {
  std::vector<sycl::vec<float, 2>> positions;
  // Since i < 60, i % 61 is just i: particle 59 starts at (47.01, 30.5), inside the 48 x 32 grid.
  for (int i = 0; i < 60; ++i) positions.push_back({0.4f + 0.79f * static_cast<float>(i), 1.0f + 0.5f * (i % 61)});
  level_work work(static_cast<std::uint32_t>(positions.size()), height);
  place(work, positions);
  // The flow launch walks the listed particles over the root's heights and counts their visits in
  // root.flow.
  module.flow(work, values, module.root.heights, module.root.flow, module.root.path_weights, module.root.path_sums);
  // take_survivors returns how many particles still move and lists them for the next launch.
  const std::uint32_t count = ParallelErosion::take_survivors(work);

  double steps = 0, counted = 0;
  std::set<std::uint32_t> still_moving;
  {
    const sycl::host_accessor particles{work.particles, sycl::read_only};
    const sycl::host_accessor visits{module.root.flow, sycl::read_only};
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
      steps += particles[i].steps;
      if (!particles[i].halted) still_moving.insert(i);
    }
    for (std::size_t cell = 0; cell < visits.size(); ++cell) counted += visits.get_pointer()[cell];
  }
  // Each step adds one visit, so the visits over all cells must sum to the steps of all particles;
  // both sums are taken in double.
  EXPECT_EQ(counted, steps);
  EXPECT_GT(steps, 0);
  // A survivor is a particle that has not halted.
  ASSERT_EQ(count, still_moving.size());
  ASSERT_GT(work.bands.count, 1);
  expect_listed_once_by_band(work, still_moving);
}

TEST_F(ErosionLaunchTest, ALaunchChangesEachCellByTheWeightedMeanOfItsPoints) {
  std::vector<sycl::vec<float, 2>> positions;
  // i % 59 wraps at i = 59, back to y = 2; particle 58 starts at (44.8, 28.1).
  for (int i = 0; i < 60; ++i) positions.push_back({1.3f + 0.75f * static_cast<float>(i), 2.0f + 0.45f * (i % 59)});
  level_work work(static_cast<std::uint32_t>(positions.size()), height);
  place(work, positions);

  std::vector<std::int32_t> sums(heights.size()), weights(heights.size());
  std::vector<std::set<std::uint32_t>> contributors(heights.size());
  {
    const sycl::host_accessor particles{work.particles, sycl::read_only};
    const sycl::host_accessor table{module.directions, sycl::read_only};
    // The reference walks every particle over the unchanged heights, so the launch must leave
    // heights alone until render_flow.
    const terrain_view view{heights.data(), width, height};
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
      Particle copy = particles[i];
      // A copy of each particle is walked on the host, with the module's direction table and a
      // visit callback that does nothing.
      walk_particle(copy, view, table.get_pointer(), [](std::int64_t, std::int64_t) {});
      // render_path gives each point of the path a value and a weight. The value goes into the
      // cell's fixed-point sum, saturating rather than wrapping, and the weight into the cell's
      // total.
      render_path(copy, module.level_path_constants(values, width), [&](int point, float value, std::int32_t weight) {
        // The cell is the point's row times width plus its column, with both coordinates truncated
        // to int.
        const auto cell = static_cast<std::size_t>(static_cast<int>(copy.path[point].y()) * width +
                                                   static_cast<int>(copy.path[point].x()));
        sums[cell] = kernels::saturating_add(sums[cell], kernels::to_fixed_point(value));
        weights[cell] += weight;
        contributors[cell].insert(i);
      });
    }
  }
  std::vector<float> expected = heights;
  std::size_t shared_cells = 0;
  for (std::size_t cell = 0; cell < expected.size(); ++cell) {
    if (weights[cell] > 0)
      expected[cell] += static_cast<float>(sums[cell]) * kernels::fixed_point_unit / static_cast<float>(weights[cell]);
    shared_cells += contributors[cell].size() > 1 ? 1 : 0;
  }
  // Without a cell shared by two particles, the merge of several particles' points would go
  // untested.
  ASSERT_GT(shared_cells, 0u) << "no cell takes points of two particles";

  // Flow and then render_flow run on the root, in the same order as in a run.
  module.flow(work, values, module.root.heights, module.root.flow, module.root.path_weights, module.root.path_sums);
  module.render_flow(work, module.root.heights, module.root.path_weights, module.root.path_sums, module.root.erosion,
                     module.root.deposition);
  const sycl::host_accessor terrain{module.root.heights, sycl::read_only};
  const sycl::host_accessor path_sums{module.root.path_sums, sycl::read_only};
  const sycl::host_accessor path_weights{module.root.path_weights, sycl::read_only};
  // The launched terrain must equal the host reference bit for bit.
  ASSERT_TRUE(same_bits(std::span(terrain.get_pointer(), terrain.size()), expected, width));
  for (std::size_t cell = 0; cell < expected.size(); ++cell) {
    ASSERT_EQ(path_sums.get_pointer()[cell], 0) << "the merge clears what it used";
    ASSERT_EQ(path_weights.get_pointer()[cell], 0);
  }
}

}  // namespace
}  // namespace parallel_erosion
