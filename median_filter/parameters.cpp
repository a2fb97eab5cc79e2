/*
 * Refuses only a record whose size is zero; every other record runs.
 */
#include "parameters.hpp"

namespace median_filter {

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.size == 0) return "size is 0";
  return std::nullopt;
}

}  // namespace median_filter
