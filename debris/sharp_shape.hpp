// Faceted rock shapes: a four-sided pyramid over a jittered quadrilateral, cut by a tilted cap, as five planes in
// the shape's unit square. Built once per particle, evaluated per cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "kernels/kernel_random.hpp"
#include "records.hpp"

namespace debris {

// The plane a U + b V + c.
struct ShapePlane {
  float a, b, c;
};

// Planes 0 to 3 are the pyramid's side faces, 0 along their edge of the base and 2 at the apex; plane 4 is the cap.
struct SharpShape {
  ShapePlane planes[5];
};

static_assert(std::is_trivially_copyable_v<SharpShape> && sizeof(SharpShape) == 15 * sizeof(float));

// The second shape of a particle comes from its seed shifted by this, turned by a tenth of a turn.
inline constexpr std::uint32_t second_shape_seed_offset = 1234u;
inline constexpr float second_shape_phase = 0.1f;

// Corners of the triangle inscribed in the shape's circle that carries the cap: 0.5 -+ sqrt(3) / 4.
inline constexpr float cap_corner_near = 0x1.126146p-4f;  // bits 0x3D8930A3
inline constexpr float cap_corner_far = 0x1.ddb3d8p-1f;   // bits 0x3F6ED9EC

// A point of the cap's triangle and the cap's height there.
struct cap_point {
  float u, v, height;
};

namespace detail {

// Scaled draws: the raw draw times scale x 2^-32, one rounding.
inline constexpr float tenth_of_draw = 0x1.99999ap-36f;             // bits 0x2DCCCCCD
inline constexpr float fifth_of_draw = 0x1.99999ap-35f;             // bits 0x2E4CCCCD
inline constexpr float four_fifths_of_draw = 0x1.99999ap-33f;       // bits 0x2F4CCCCD
inline constexpr float seventeen_tenths_of_draw = 0x1.b33334p-32f;  // bits 0x2FD9999A

inline float scaled(std::uint32_t raw, float scale_of_draw) { return static_cast<float>(raw) * scale_of_draw; }

// A parabola standing in for -0.5 sin(2 pi a), a in turns: 0 at whole turns, -0.5 at a quarter, 0.5 at three.
inline float wave(float a) {
  const float t = 2.0f * (a - std::floor(a)) - 1.0f;
  const float twice = 2.0f * t;
  return twice - twice * std::fabs(t);
}

// The point of the shape's circle at the angle a (turns).
inline plane_vector circle_point(float a) { return {0.5f + wave(a - 0.25f), 0.5f - wave(a)}; }

// The side plane over the edge (from, to): 0 on the edge, 2 at the apex.
inline ShapePlane side_plane(plane_vector from, plane_vector to, plane_vector apex) {
  const float a = from.y - to.y;
  const float b = to.x - from.x;
  const float c = from.x * to.y - to.x * from.y;
  const float twice_inverse = 2.0f * (1.0f / (a * apex.x + b * apex.y + c));
  return {a * twice_inverse, b * twice_inverse, c * twice_inverse};
}

// The plane through three points of the cap.
inline ShapePlane plane_through(const cap_point& p, const cap_point& q, const cap_point& r) {
  const float u1 = q.u - p.u, v1 = q.v - p.v, h1 = q.height - p.height;
  const float u2 = r.u - p.u, v2 = r.v - p.v, h2 = r.height - p.height;
  const float normal_u = v1 * h2 - h1 * v2;
  const float normal_v = h1 * u2 - u1 * h2;
  const float normal_h = u1 * v2 - v1 * u2;
  const float a = -normal_u / normal_h, b = -normal_v / normal_h;
  return {a, b, p.height - a * p.u - b * p.v};
}

}  // namespace detail

// What the planes of a shape pass through: four corners near the shape's circle, the apex among them, and the
// cap's three points.
struct sharp_outline {
  plane_vector corners[4];
  plane_vector apex;
  cap_point cap[3];
};

// The outline drawn from seed: corners about a quarter turn apart from phase on, each delayed by up to a fifth of
// a turn, an apex between them, and a cap at heights 0.3 to 2 over a triangle pointing down or up.
inline sharp_outline sharp_outline_of(std::uint32_t seed, float phase) {
  using namespace detail;
  std::uint32_t state = kernel_random::start_state(seed + 47u);
  std::uint32_t d[12];
  for (int k = 1; k <= 11; ++k) d[k] = kernel_random::raw_draw(state);

  sharp_outline outline;
  const float start = phase + scaled(d[1], tenth_of_draw);
  outline.corners[0] = circle_point(start + scaled(d[2], fifth_of_draw));
  outline.corners[1] = circle_point((start + 0.25f) + scaled(d[3], fifth_of_draw));
  outline.corners[2] = circle_point((start + 0.5f) + scaled(d[4], fifth_of_draw));
  outline.corners[3] = circle_point((start + 0.75f) + scaled(d[5], fifth_of_draw));

  const float p = 0.1f + scaled(d[6], four_fifths_of_draw), not_p = 0.9f - scaled(d[6], four_fifths_of_draw);
  const float q = 0.1f + scaled(d[7], four_fifths_of_draw), not_q = 0.9f - scaled(d[7], four_fifths_of_draw);
  const plane_vector(&c)[4] = outline.corners;
  outline.apex = {not_q * (not_p * c[3].x + p * c[2].x) + q * (not_p * c[1].x + p * c[0].x),
                  not_q * (not_p * c[3].y + p * c[2].y) + q * (not_p * c[1].y + p * c[0].y)};

  const bool points_down = kernel_random::unit_value(d[11]) >= 0.5f;
  const float apex_v = points_down ? 0.0f : 1.0f, base_v = points_down ? 0.75f : 0.25f;
  const float b_u = points_down ? cap_corner_far : cap_corner_near;
  const float c_u = points_down ? cap_corner_near : cap_corner_far;
  outline.cap[0] = {0.5f, apex_v, 0.3f + scaled(d[8], seventeen_tenths_of_draw)};
  outline.cap[1] = {b_u, base_v, 0.3f + scaled(d[9], seventeen_tenths_of_draw)};
  outline.cap[2] = {c_u, base_v, 0.3f + scaled(d[10], seventeen_tenths_of_draw)};
  return outline;
}

// Fills shape from seed: the four side planes of the outline's pyramid and its cap plane.
inline void make_sharp_shape(SharpShape& shape, std::uint32_t seed, float phase) {
  const sharp_outline outline = sharp_outline_of(seed, phase);
  for (int k = 0; k < 4; ++k)
    shape.planes[k] = detail::side_plane(outline.corners[k], outline.corners[(k + 1) % 4], outline.apex);
  shape.planes[4] = detail::plane_through(outline.cap[0], outline.cap[1], outline.cap[2]);
}

// Both shapes of a particle with the given seed.
inline void make_particle_shapes(std::uint32_t seed, SharpShape& first, SharpShape& second) {
  make_sharp_shape(first, seed, 0.0f);
  make_sharp_shape(second, seed + second_shape_seed_offset, second_shape_phase);
}

inline float plane_value(const ShapePlane& plane, float u, float v) { return (plane.a * u + plane.c) + plane.b * v; }

// The shape's height at (U, V): the lowest of its planes, negative outside the base.
inline float shape_value(const SharpShape& shape, float u, float v) {
  float lowest = plane_value(shape.planes[0], u, v);
  for (int k = 1; k < 5; ++k) {
    const float value = plane_value(shape.planes[k], u, v);
    lowest = value < lowest ? value : lowest;
  }
  return lowest;
}

}  // namespace debris
