// Two-dimensional triangle helpers that the rasterizing kernels share: barycentric weights, the inside test of a
// triangle enlarged about its centroid, weights and curves, and a clamped grid lookup. Pure functions for host
// and kernel code alike.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"

namespace mesh_rasterizer {

// What callers compare against for a point outside: the lowest finite float (bits 0xff7fffff).
inline constexpr float outside = -3.4028235e38f;

// The float nearest 1/3, for centroids.
inline constexpr float one_third = 0.33333334f;

// How far the inside test moves each vertex from the centroid: 0.5 % farther, so that neighbours overlap a little
// along shared edges and no cell centre on an edge falls between them.
inline constexpr float enlargement = 1.005f;

inline float dot(const sycl::float2& a, const sycl::float2& b) { return a.x() * b.x() + a.y() * b.y(); }

inline sycl::float2 centroid(const sycl::float2& a, const sycl::float2& b, const sycl::float2& c) {
  return sycl::float2(((a.x() + b.x()) + c.x()) * one_third, ((a.y() + b.y()) + c.y()) * one_third);
}

// The parts of the barycentric weights that depend on the triangle alone, so that a kernel covering many points
// of one triangle forms them once. The weights of a triangle without area are infinite or NaN.
struct barycentric_frame {
  sycl::float2 a, e0, e1;
  float d00, d01, d11, denom;

  barycentric_frame(const sycl::float2& a_, const sycl::float2& b, const sycl::float2& c)
      : a(a_), e0(b.x() - a_.x(), b.y() - a_.y()), e1(c.x() - a_.x(), c.y() - a_.y()) {
    d00 = dot(e0, e0);
    d01 = dot(e0, e1);
    d11 = dot(e1, e1);
    denom = d00 * d11 - d01 * d01;
  }

  // v the weight of b, w of c, u of a.
  void weights(const sycl::float2& p, float& u, float& v, float& w) const {
    const sycl::float2 e2(p.x() - a.x(), p.y() - a.y());
    const float d20 = dot(e2, e0);
    const float d21 = dot(e2, e1);
    v = (d11 * d20 - d01 * d21) / denom;
    w = (d00 * d21 - d01 * d20) / denom;
    u = 1.0f - (v + w);
  }
};

// The barycentric weights of p in (a, b, c).
inline void compute_barycentric_weights(const sycl::float2& a, const sycl::float2& b, const sycl::float2& c,
                                        const sycl::float2& p, float& u, float& v, float& w) {
  barycentric_frame(a, b, c).weights(p, u, v, w);
}

// A triangle with a height at each vertex, enlarged about its centroid for the inside test.
struct enlarged_triangle {
  barycentric_frame frame;
  float h0, h1, h2;

  static sycl::float2 moved(const sycl::float2& m, const sycl::float2& p) {
    return sycl::float2(m.x() + enlargement * (p.x() - m.x()), m.y() + enlargement * (p.y() - m.y()));
  }
  // A frame whose determinant is below this share of d00 d11 (the squared sine of the angle at a) holds rounding
  // only: its weights mean nothing and can reach any size.
  static constexpr float least_squared_sine = 0x1p-20f;

  // The frame of the enlarged triangle; when its area is lost in rounding, one whose weights are all NaN, so that
  // it covers no point.
  static barycentric_frame enlarged(const sycl::float2& p0, const sycl::float2& p1, const sycl::float2& p2) {
    const sycl::float2 m = centroid(p0, p1, p2);
    barycentric_frame frame(moved(m, p0), moved(m, p1), moved(m, p2));
    if (!(frame.denom > least_squared_sine * (frame.d00 * frame.d11))) frame.denom = NAN;
    return frame;
  }

  enlarged_triangle(const sycl::float2& p0, float h0_, const sycl::float2& p1, float h1_, const sycl::float2& p2,
                    float h2_)
      : frame(enlarged(p0, p1, p2)), h0(h0_), h1(h1_), h2(h2_) {}

  // The interpolated height at p, or outside when p lies outside the enlarged triangle or a weight is NaN.
  float height_at(const sycl::float2& p) const {
    float u, v, w;
    frame.weights(p, u, v, w);
    if (u >= 0.0f && v >= 0.0f && w >= 0.0f) return (u * h0 + v * h1) + w * h2;
    return outside;
  }
};

inline float barycentric_interpolation(sycl::float2 p0, float h0, sycl::float2 p1, float h1, sycl::float2 p2, float h2,
                                       const sycl::float2& p) {
  return enlarged_triangle(p0, h0, p1, h1, p2, h2).height_at(p);
}

// Moves each vertex by amount along its direction from the centroid taken before any moves: away for a positive
// amount, towards it for a negative one.
inline void expand_triangle(sycl::float2& a, sycl::float2& b, sycl::float2& c, float amount) {
  const sycl::float2 m = centroid(a, b, c);
  for (sycl::float2* p : {&a, &b, &c}) {
    const sycl::float2 d(p->x() - m.x(), p->y() - m.y());
    const float length = std::sqrt(dot(d, d));
    *p = sycl::float2(p->x() + amount * d.x() / length, p->y() + amount * d.y() / length);
  }
}

// An S-curve on [0, 1]: 0 at and below 0 (and for NaN), 1 at and above 1.
inline float contrast_curve(float x, float power) {
  if (!(x > 0.0f)) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  const float rising = std::pow(x, power);
  return rising / (rising + std::pow(1.0f - x, power));
}

inline float distance(const sycl::float2& p, const sycl::float2& q) {
  const sycl::float2 d(p.x() - q.x(), p.y() - q.y());
  return std::sqrt(dot(d, d));
}

inline float gaussian_weight(const sycl::float2& p, const sycl::float2& q, float sigma) {
  const float d = distance(p, q);
  return std::exp(-(d * d) / (2.0f * (sigma * sigma)));
}

// The distance added before the reciprocal, so that a point on a vertex has a finite weight.
inline constexpr float distance_floor = 0.000001f;

inline float inverse_distance_weight(const sycl::float2& p, const sycl::float2& q) {
  return 1.0f / (distance(p, q) + distance_floor);
}

inline float smootherstep(float x) { return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f); }

// The value of the vertex strictly nearest p, or the inverse-distance blend of all three when two or three are
// equally near; outside when p lies outside the triangle (with a tolerance of 0.000001 on each weight).
inline float inverse_distance_interpolation(const sycl::float2& p0, float h0, const sycl::float2& p1, float h1,
                                            const sycl::float2& p2, float h2, const sycl::float2& p) {
  float u, v, w;
  compute_barycentric_weights(p0, p1, p2, p, u, v, w);
  if (!(u >= -distance_floor && v >= -distance_floor && w >= -distance_floor)) return outside;
  float w0 = inverse_distance_weight(p, p0), w1 = inverse_distance_weight(p, p1), w2 = inverse_distance_weight(p, p2);
  const float sum = (w0 + w1) + w2;
  w0 /= sum;
  w1 /= sum;
  w2 /= sum;
  if (w0 > w1 && w0 > w2) w1 = w2 = 0.0f;
  if (w1 > w0 && w1 > w2) w0 = w2 = 0.0f;
  if (w2 > w0 && w2 > w1) w0 = w1 = 0.0f;
  return ((w0 * h0 + w1 * h1) + w2 * h2) / ((w0 + w1) + w2);
}

// The cell of three grids of size.x() x size.y() that holds pos, clamped into the grid.
inline sycl::float3 sample_texture(sycl::float2 pos, sycl::int2 size, const float* a, const float* b, const float* c) {
  const auto clamped = [](float v, std::int32_t count) {
    const std::int32_t truncated = kernels::saturating_int32(v);
    return truncated < 0 ? 0 : (truncated > count - 1 ? count - 1 : truncated);
  };
  const std::int64_t i = std::int64_t{clamped(pos.y(), size.y())} * size.x() + clamped(pos.x(), size.x());
  return sycl::float3(a[i], b[i], c[i]);
}

}  // namespace mesh_rasterizer
