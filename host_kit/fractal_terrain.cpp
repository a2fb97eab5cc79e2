#include "fractal_terrain.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int octaves = 6;
constexpr float lacunarity = 2.0f;
constexpr float gain = 0.5f;
// Lattice cells across the map in the coarsest octave: the number of hills and valleys, whatever the size.
constexpr float features_across = 4.0f;

// A 32-bit integer finaliser with good avalanche, so neighbouring lattice points get unrelated gradients.
std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

std::uint32_t lattice_hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return mix(static_cast<std::uint32_t>(x) ^ mix(static_cast<std::uint32_t>(y) ^ mix(seed)));
}

// Eight unit gradients, evenly spaced, so the noise has no preferred direction beyond 45 degrees.
constexpr float diagonal = 0.70710678f;
constexpr std::array<std::array<float, 2>, 8> gradients{{
    {1.0f, 0.0f},
    {diagonal, diagonal},
    {0.0f, 1.0f},
    {-diagonal, diagonal},
    {-1.0f, 0.0f},
    {-diagonal, -diagonal},
    {0.0f, -1.0f},
    {diagonal, -diagonal},
}};

// Quintic ease curve: continuous second derivative, so slopes show no creases along lattice lines.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float gradient_noise(float x, float y, std::uint32_t seed) {
  const float floor_x = std::floor(x);
  const float floor_y = std::floor(y);
  const auto cell_x = static_cast<std::int32_t>(floor_x);
  const auto cell_y = static_cast<std::int32_t>(floor_y);
  const float tx = x - floor_x;
  const float ty = y - floor_y;
  auto corner = [&](std::int32_t dx, std::int32_t dy) {
    const auto& g = gradients[lattice_hash(cell_x + dx, cell_y + dy, seed) >> 29];
    return g[0] * (tx - static_cast<float>(dx)) + g[1] * (ty - static_cast<float>(dy));
  };
  const float u = fade(tx);
  const float v = fade(ty);
  return std::lerp(std::lerp(corner(0, 0), corner(1, 0), u), std::lerp(corner(0, 1), corner(1, 1), u), v);
}

float fbm(float x, float y, std::uint32_t seed) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  float frequency = 1.0f;
  for (int octave = 0; octave < octaves; ++octave) {
    // Gradient noise is zero on its lattice; shifting each octave keeps those zeros from lining up into a grid.
    const float shift = 0.6180339887f * static_cast<float>(octave);
    const std::uint32_t octave_seed = seed ^ mix(static_cast<std::uint32_t>(octave) + 1u);
    sum += amplitude * gradient_noise(x * frequency + shift, y * frequency + shift, octave_seed);
    amplitude *= gain;
    frequency *= lacunarity;
  }
  return sum;
}

// Stretches the heights to fill [0, 1] exactly; a flat grid sits at 0.5.
void normalise(float_grid& grid) {
  if (grid.cells.empty()) return;
  const auto [lowest, highest] = std::minmax_element(grid.cells.begin(), grid.cells.end());
  const float low = *lowest;
  const float range = *highest - low;
  for (float& cell : grid.cells) cell = range > 0.0f ? (cell - low) / range : 0.5f;
}

}  // namespace

float_grid fractal_terrain(std::size_t width, std::size_t height, std::uint32_t seed) {
  float_grid grid(width, height);
  const float cells_per_sample = features_across / static_cast<float>(std::max(width, height));
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // Sample at cell centres, so the terrain is the same shape at every size.
      grid.at(x, y) = fbm((static_cast<float>(x) + 0.5f) * cells_per_sample,
                          (static_cast<float>(y) + 0.5f) * cells_per_sample, seed);
    }
  }
  normalise(grid);
  return grid;
}

float_grid fractal_terrain(std::size_t size, std::uint32_t seed) { return fractal_terrain(size, size, seed); }

float_grid with_speckles(float_grid grid, std::uint32_t seed) {
  std::uint32_t state = seed * 2654435761u + 1;
  for (float& cell : grid.cells) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    if (state % 20 == 0) cell = (state & 0x100) != 0 ? 1.0f : 0.0f;
  }
  return grid;
}
