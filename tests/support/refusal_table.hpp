// A table of records, each the usable one spoiled in one way, and the refusal text each must give (none: usable).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace test_support {

template <typename Record>
struct refusal_case {
  const char* what;
  void (*spoil)(Record&);
  std::optional<std::string_view> reason;
};

// A call an export must refuse before its run: the pointer argument it passes as null (none of Pointer: none), the
// usable record spoiled, and the text the host receives.
template <typename Record, typename Pointer>
struct refused_call {
  const char* what;
  Pointer null;
  void (*spoil)(Record&);
  std::string text;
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
