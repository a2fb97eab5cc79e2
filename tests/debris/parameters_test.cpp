// The debris record's refusals and its flag byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "debris/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace debris {
namespace {

using text = std::optional<std::string_view>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// Every case's edit is applied to this record; the "usable" case leaves it unchanged and expects
// no refusal. Per the size helper in the placement tests, the fifth and sixth fields are max_size
// 2 and min_size 0.5, so the size ratio is 4 and 3 x max_size is 6.
const Parameters usable{256, 100.0f, 10.0f, 5000, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 7};

TEST(DebrisParameters, EachBadFieldGivesItsText) {
  // One text per field covers all of that field's bad values. For example, -0 for height_scale
  // gives the same text as 0, because -0 is not above 0.
  const text extent = "extent must be finite and above 0", height_scale = "height_scale must be finite and above 0",
             max_size = "max_size must be finite and above 0", min_size = "min_size must be finite and not negative",
             too_tall = "max_size / height_scale must be finite";
  // Worked limits used below: 3e38 / 1e-3 is 3e41 and 1 / 2^-149 is 2^149, both beyond the float
  // maximum of about 3.4e38, so both are refused. Float max / 1 stays finite and passes. min_size
  // 6 equals 3 x 2 and passes, while the next float above 6 is refused. 3 x 2^-149 is exact in
  // floats, so it passes against max_size 2^-149. Negative friction and deflection pass; in these
  // cases only NaN or infinity is refused.
  const test_support::refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"resolution 0", [](Parameters& p) { p.resolution = 0; }, "resolution must be at least 1"},
      {"resolution 2^31", [](Parameters& p) { p.resolution = 0x80000000u; }, "resolution must be below 2^31"},
      {"resolution 2^31 - 1", [](Parameters& p) { p.resolution = 0x7FFFFFFFu; }, std::nullopt},
      {"extent 0", [](Parameters& p) { p.extent = 0.0f; }, extent},
      {"negative extent", [](Parameters& p) { p.extent = -1.0f; }, extent},
      {"NaN extent", [](Parameters& p) { p.extent = nan; }, extent},
      {"infinite extent", [](Parameters& p) { p.extent = infinity; }, extent},
      {"height_scale -0", [](Parameters& p) { p.height_scale = -0.0f; }, height_scale},
      {"NaN height_scale", [](Parameters& p) { p.height_scale = nan; }, height_scale},
      {"max_size 0", [](Parameters& p) { p.max_size = 0.0f; }, max_size},
      {"infinite max_size", [](Parameters& p) { p.max_size = infinity; }, max_size},
      {"negative min_size", [](Parameters& p) { p.min_size = -0.1f; }, min_size},
      {"NaN min_size", [](Parameters& p) { p.min_size = nan; }, min_size},
      {"infinite min_size", [](Parameters& p) { p.min_size = infinity; }, min_size},
      {"NaN friction", [](Parameters& p) { p.friction = nan; }, "friction is not finite"},
      {"infinite deflection", [](Parameters& p) { p.deflection = -infinity; }, "deflection is not finite"},
      {"max_size / height_scale past the float range",
       [](Parameters& p) { p.max_size = 3e38f, p.min_size = 0.0f, p.height_scale = 1e-3f; }, too_tall},
      {"max_size 1 over the least height_scale", [](Parameters& p) { p.max_size = 1.0f, p.height_scale = 0x1p-149f; },
       too_tall},
      {"max_size / height_scale the largest float",
       [](Parameters& p) { p.max_size = std::numeric_limits<float>::max(), p.height_scale = 1.0f; }, std::nullopt},
      {"min_size 0, tiny extent", [](Parameters& p) { p.min_size = 0.0f, p.extent = 1e-30f; }, std::nullopt},
      {"min_size above max_size", [](Parameters& p) { p.min_size = 3.0f; }, std::nullopt},
      {"min_size 3 x max_size", [](Parameters& p) { p.min_size = 6.0f; }, std::nullopt},
      {"min_size just above 3 x max_size", [](Parameters& p) { p.min_size = std::nextafter(6.0f, 7.0f); },
       "min_size must be at most 3 x max_size"},
      {"min_size 1e30, max_size 1", [](Parameters& p) { p.min_size = 1e30f, p.max_size = 1.0f; },
       "min_size must be at most 3 x max_size"},
      {"min_size 3 x the smallest max_size",
       [](Parameters& p) { p.min_size = 3.0f * 0x1p-149f, p.max_size = 0x1p-149f; }, std::nullopt},
      {"negative friction and deflection", [](Parameters& p) { p.friction = -1.0f, p.deflection = -2.0f; },
       std::nullopt},
      {"no particles, any distribution and seed, flag any byte",
       [](Parameters& p) { p.particle_count = 0, p.size_distribution = -5, p.seed = 0, p.render_unmoved = 0xA5; },
       std::nullopt},
  };
  // refusal gives an optional text: nullopt where the record is accepted, otherwise the message
  // the case expects.
  test_support::expect_refusals(usable, cases, [](const Parameters& p) { return refusal(p); });
}

TEST(DebrisParameters, AnyNonZeroFlagByteRendersUnmovedParticles) {
  Parameters p = usable;
  // These bytes cover a low bit, a higher bit, the top bit alone and all bits, so no single bit
  // decides the flag.
  for (const int byte : {1, 2, 0x80, 0xFF}) {
    p.render_unmoved = static_cast<std::uint8_t>(byte);
    EXPECT_TRUE(renders_unmoved(p)) << byte;
  }
  // Zero is the only byte shown to turn the flag off.
  p.render_unmoved = 0;
  EXPECT_FALSE(renders_unmoved(p));
}

}  // namespace
}  // namespace debris
