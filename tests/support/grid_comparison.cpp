/*
 * Compares grids by their bit patterns; on a mismatch, it counts the differing cells and shows the
 * first one with both values.
 */
#include "tests/support/grid_comparison.hpp"

#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

namespace test_support {
namespace {

std::string described(float value) {
  std::ostringstream text;
  // max_digits10 digits read back as the same float, and the hex bits tell -0.0 and NaN payloads
  // apart.
  text << std::setprecision(std::numeric_limits<float>::max_digits10) << value << " (0x" << std::hex << std::setw(8)
       << std::setfill('0') << bits(value) << ")";
  return text.str();
}

}  // namespace

::testing::AssertionResult same_bits(std::span<const float> got, std::span<const float> expected, std::size_t width) {
  if (got.size() != expected.size())
    return ::testing::AssertionFailure() << "the grids differ in size: " << got.size() << " cells, expected "
                                         << expected.size();
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (bits(got[i]) != bits(expected[i]) && differing++ == 0) first = i;
  if (differing == 0) return ::testing::AssertionSuccess() << "all " << got.size() << " cells have the same bits";
  ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                       << differing << " of " << got.size() << " cells differ; the first is cell ";
  // Cell 65 of a width-30 grid is reported as (2, 5), that is, row then column.
  if (width > 0)
    failure << "(" << first / width << ", " << first % width << ")";
  else
    failure << first;
  return failure << ": got " << described(got[first]) << ", expected " << described(expected[first]);
}

}  // namespace test_support
