// A table of records, each the usable one spoiled in one way, and the refusal text each must give (none: usable).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace test_support {

template <typename Record>
struct refusal_case {
  const char* what;
  void (*spoil)(Record&);
  std::optional<std::string_view> reason;
};

// Checks refusal(spoiled) against each case's reason.
template <typename Record, typename Refusal, std::size_t N>
void expect_refusals(const Record& usable, const refusal_case<Record> (&cases)[N], const Refusal& refusal) {
  for (const refusal_case<Record>& c : cases) {
    SCOPED_TRACE(c.what);
    Record spoiled = usable;
    c.spoil(spoiled);
    EXPECT_EQ(refusal(spoiled), c.reason);
  }
}

}  // namespace test_support
