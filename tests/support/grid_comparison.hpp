// Bitwise comparison of grids: results that the algorithms make exact must agree in every bit, negative zeros
// and NaN payloads included.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace test_support {

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Whether the grids hold the same bits in every cell. Otherwise the message names the first cell that differs
// (as row and column when the row-major grid's width is given), both of its values with their bits, and how many
// cells differ.
::testing::AssertionResult same_bits(std::span<const float> got, std::span<const float> expected,
                                     std::size_t width = 0);

}  // namespace test_support
