// Eight floats as one vector (a compiler vector extension, so that the arithmetic stays element-wise and the
// compiler emits whole-vector instructions), and moving 8 x 8 blocks between rows in memory and column vectors.
#pragma once

#include <cmath>
#include <cstdint>

namespace simd {

using float8 = float __attribute__((ext_vector_type(8)));
using float4 = float __attribute__((ext_vector_type(4)));
using int8 = std::int32_t __attribute__((ext_vector_type(8)));

// Element-wise fused multiply-add: each element rounds exactly as the scalar fma.
inline float8 fma(float8 a, float8 b, float8 c) {
  float8 r;
  for (int k = 0; k < 8; ++k) r[k] = std::fma(a[k], b[k], c[k]);
  return r;
}

inline float8 sqrt(float8 a) {
  float8 r;
  for (int k = 0; k < 8; ++k) r[k] = std::sqrt(a[k]);
  return r;
}

inline float8 fabs(float8 a) { return __builtin_elementwise_abs(a); }

// base[index[k]] and base[index[k] + 1] in lane k of first and second, read as one 8-byte load per lane (single
// loads: the gather instruction takes several times as long on the machines measured).
inline void gather_pairs(const float* base, int8 index, float8& first, float8& second) {
  using double4 = double __attribute__((ext_vector_type(4)));
  double4 low, high;  // the pairs of lanes 0 to 3 and 4 to 7
  for (int k = 0; k < 4; ++k) {
    double pair;
    __builtin_memcpy(&pair, base + index[k], sizeof(pair));
    low[k] = pair;
    __builtin_memcpy(&pair, base + index[k + 4], sizeof(pair));
    high[k] = pair;
  }
  const auto low_floats = __builtin_bit_cast(float8, low), high_floats = __builtin_bit_cast(float8, high);
  first = __builtin_shufflevector(low_floats, high_floats, 0, 2, 4, 6, 8, 10, 12, 14);
  second = __builtin_shufflevector(low_floats, high_floats, 1, 3, 5, 7, 9, 11, 13, 15);
}

inline float8 load8(const float* p) {
  float8 v;
  __builtin_memcpy(&v, p, sizeof(v));
  return v;
}

inline void store8(float* p, float8 v) { __builtin_memcpy(p, &v, sizeof(v)); }

inline float4 load4(const float* p) {
  float4 v;
  __builtin_memcpy(&v, p, sizeof(v));
  return v;
}

inline void store4(float* p, float4 v) { __builtin_memcpy(p, &v, sizeof(v)); }

// Transposes the 4 x 4 block in each half of a, b, c, d (a[j] becomes element 0 of the j-th output, ...).
inline void transpose_halves(float8& a, float8& b, float8& c, float8& d) {
  const float8 ab_low = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  const float8 ab_high = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  const float8 cd_low = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
  const float8 cd_high = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
  a = __builtin_shufflevector(ab_low, cd_low, 0, 1, 8, 9, 4, 5, 12, 13);
  b = __builtin_shufflevector(ab_low, cd_low, 2, 3, 10, 11, 6, 7, 14, 15);
  c = __builtin_shufflevector(ab_high, cd_high, 0, 1, 8, 9, 4, 5, 12, 13);
  d = __builtin_shufflevector(ab_high, cd_high, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Eight records of four floats each from p: fields[j] holds float j of every record, in record order.
inline void load_records(const float* p, float8 (&fields)[4]) {
  for (int j = 0; j < 4; ++j)
    fields[j] = __builtin_shufflevector(load4(p + 4 * j), load4(p + 16 + 4 * j), 0, 1, 2, 3, 4, 5, 6, 7);
  transpose_halves(fields[0], fields[1], fields[2], fields[3]);
}

// The inverse of load_records.
inline void store_records(float* p, float8 (&fields)[4]) {
  transpose_halves(fields[0], fields[1], fields[2], fields[3]);
  for (int j = 0; j < 4; ++j) {
    store4(p + 4 * j, fields[j].lo);
    store4(p + 16 + 4 * j, fields[j].hi);
  }
}

// columns[m][k] = rows[k][offset + m]. Rows k and k + 4 share a vector from the start (two half loads), so that
// only shuffles within halves remain.
inline void load_columns(const float* const* rows, std::int64_t offset, float8 (&columns)[8]) {
  for (int k = 0; k < 4; ++k) {
    columns[k] = __builtin_shufflevector(load4(rows[k] + offset), load4(rows[k + 4] + offset), 0, 1, 2, 3, 4, 5, 6, 7);
    columns[k + 4] =
        __builtin_shufflevector(load4(rows[k] + offset + 4), load4(rows[k + 4] + offset + 4), 0, 1, 2, 3, 4, 5, 6, 7);
  }
  transpose_halves(columns[0], columns[1], columns[2], columns[3]);
  transpose_halves(columns[4], columns[5], columns[6], columns[7]);
}

// Row k (at first + k * stride) gets columns[0][k] .. columns[7][k]; the inverse of load_columns.
inline void store_columns_as_rows(float* first, std::int64_t stride, float8 (&columns)[8]) {
  transpose_halves(columns[0], columns[1], columns[2], columns[3]);
  transpose_halves(columns[4], columns[5], columns[6], columns[7]);
  for (int k = 0; k < 4; ++k) {
    store4(first + k * stride, columns[k].lo);
    store4(first + (k + 4) * stride, columns[k].hi);
    store4(first + k * stride + 4, columns[k + 4].lo);
    store4(first + (k + 4) * stride + 4, columns[k + 4].hi);
  }
}

}  // namespace simd
