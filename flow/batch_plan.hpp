// How a run splits its seed points into at most 32 batches, which walks of a batch are long, and the weight with
// which a batch's visits count.
#pragma once

#include <cstdint>

namespace flow {

inline constexpr std::int32_t most_batches = 32;

// No more walks than this are long in a whole run, whatever the number of points.
inline constexpr std::int32_t most_long_walks = 262144;

// The length that a short walk counts with in the batch weight, at the most (the flow walk takes this many steps).
inline constexpr float short_walk_length_cap = 16.0f;

// The long walk length width x walk_length_factor + 2, one fused multiply-add.
float long_walk_length(std::int32_t width, float walk_length_factor);

// Whether a long walk length lies in (0, 2^24]: a length of 0 or less gives no walk a meaning, and beyond 2^24 a
// float step counter never reaches it.
inline bool walk_length_within_range(float long_length) { return long_length > 0.0f && long_length <= 0x1p24f; }

// The step budget of a long flow walk: the length truncated to a 64-bit integer, of which the low 32 bits count.
std::uint32_t long_walk_steps(float long_length);

struct batch {
  std::int32_t first;        // index of the batch's first point
  std::int32_t short_count;  // points first, first + 1, ... walk short
  std::int32_t long_count;   // the points after them walk long
  float weight;              // what a visit of this batch counts in the blend of the visits into the results

  std::int32_t long_first() const { return first + short_count; }
};

class batch_plan {
 public:
  batch_plan(std::int32_t points, std::int32_t width, std::int32_t height, float walk_length_factor);

  std::int32_t points() const { return points_; }
  std::int32_t batch_size() const { return batch_size_; }  // ceil(points / 32)
  std::int32_t long_share() const { return long_share_; }  // long walks in a full batch: min(points, 262144) / 32
  float long_length() const { return long_length_; }
  float short_length() const { return short_length_; }  // the long length, at most 16 (16 for a NaN length)

  // The batch starting at first (0, batch_size(), 2 batch_size(), ... below points()).
  batch at(std::int32_t first) const;

 private:
  std::int32_t points_, batch_size_, long_share_;
  float long_length_, short_length_;
  float weight_offset_;  // -0.25 - 0.7 x points / cells: the fraction by which a weight leans toward points / D
};

}  // namespace flow
