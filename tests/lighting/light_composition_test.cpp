// Light composition: the worked example, and every combination of the four switches, with and without albedo
// grids, against the terms written out, reading only the grids the switches call for (the others are one-cell
// placeholders); and the composition that works the diffuse light out from the heights itself giving the bits of
// the normal, diffuse and composition kernels in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lighting/diffuse_light_launch.hpp"
#include "lighting/light_composition_launch.hpp"
#include "lighting/surface_normals_launch.hpp"
#include "lighting_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace lighting {
namespace {

struct composed_light {
  std::vector<float> channel[3];
};

struct term_grids {
  std::vector<float> diffuse, shadow, occlusion;
  std::vector<float> albedo[3];
};

class LightComposition : public lighting_kernels {
 protected:
  // Composes over width x height grids; a grid that the switches leave unread is passed as a one-cell placeholder.
  composed_light run(const Parameters& p, term_grids g, bool has_albedo) {
    // The first operand is cast so the product is formed in size_t rather than int32, where large
    // grids could overflow.
    const std::size_t cells = static_cast<std::size_t>(p.width) * p.height;
    composed_light out;
    // Every output cell starts at 7 rather than 0, so a cell the kernel never writes keeps a value
    // it would not otherwise hold.
    for (auto& channel : out.channel) channel.assign(cells, 7.0f);
    {
      // Only a grid that will be read is wrapped at its full size; the others get a fresh 1 x 1
      // buffer, so an empty vector in term_grids is never wrapped at width x height.
      const auto grid_or_placeholder = [&](std::vector<float>& cells_, bool read) {
        return read ? over(cells_, p.width, p.height) : sycl::buffer<float, 2>(sycl::range<2>(1, 1));
      };
      // These read conditions match expected_channel: diffuse needs direct light, shadow needs
      // direct light and shadows, occlusion needs ambient light and ambient occlusion.
      auto diffuse = grid_or_placeholder(g.diffuse, p.direct_light != 0);
      auto shadow = grid_or_placeholder(g.shadow, p.direct_light != 0 && p.shadows != 0);
      auto occlusion = grid_or_placeholder(g.occlusion, p.ambient_light != 0 && p.ambient_occlusion != 0);
      // The output buffers use the host pointers of out.channel, so the results land there when
      // these buffers are destroyed at the end of the enclosing block, before out is returned.
      auto out_0 = over(out.channel[0], p.width, p.height);
      auto out_1 = over(out.channel[1], p.width, p.height);
      auto out_2 = over(out.channel[2], p.width, p.height);
      auto albedo_0 = grid_or_placeholder(g.albedo[0], has_albedo);
      auto albedo_1 = grid_or_placeholder(g.albedo[1], has_albedo);
      auto albedo_2 = grid_or_placeholder(g.albedo[2], has_albedo);
      compose_light(p, {diffuse, shadow, occlusion}, {out_0, out_1, out_2}, {albedo_0, albedo_1, albedo_2}, has_albedo,
                    queue);
    }
    return out;
  }
};

// With intensity 2, the sun scale is 2 x 0.5 = 1, so the sun term is sun_color itself, and the sky
// scale is 2 x 0.25 = 0.5; all four switches are on, with a uniform albedo of 0.5.
Parameters worked_example_record(std::int32_t width, std::int32_t height) {
  Parameters p = record_of(width, height);
  p.intensity = 2.0f;
  p.sun_intensity = 0.5f;
  p.sky_intensity = 0.25f;
  const float sun_color[3] = {1.0f, 0.5f, 0.25f};
  const float sky_color[3] = {0.2f, 0.4f, 0.8f};
  for (int c = 0; c < 3; ++c) {
    p.sun_color[c] = sun_color[c];
    p.sky_color[c] = sky_color[c];
  }
  p.albedo = 0.5f;
  p.direct_light = p.ambient_light = p.shadows = p.ambient_occlusion = 1;
  return p;
}

TEST_F(LightComposition, TheWorkedExample) {
  const Parameters p = worked_example_record(1, 1);
  // Trace: direct = 0.8 x 0.5 = 0.4 and ambient = 0.6. Red is (0.1 x 0.6 + 1 x 0.4) x 0.5 = 0.23,
  // green is (0.2 x 0.6 + 0.5 x 0.4) x 0.5 = 0.16, and blue is (0.4 x 0.6 + 0.25 x 0.4) x 0.5 =
  // 0.17. The albedo grids are empty because has_albedo is false.
  const composed_light out = run(p, {{0.8f}, {0.5f}, {0.6f}, {}}, false);
  // EXPECT_FLOAT_EQ allows a few units in the last place here, unlike the bit-for-bit comparisons
  // of the other tests.
  EXPECT_FLOAT_EQ(out.channel[0][0], 0.23f);
  EXPECT_FLOAT_EQ(out.channel[1][0], 0.16f);
  EXPECT_FLOAT_EQ(out.channel[2][0], 0.17f);
}

// Channel ch of cell i as the terms are defined, switch by switch.
float expected_channel(const Parameters& p, const term_grids& g, bool has_albedo, int ch, std::size_t i) {
  // A shadow factor of 0 without direct light removes the whole direct term, while 1 with shadows
  // off leaves the diffuse light unshadowed.
  const float shadow = p.direct_light == 0 ? 0.0f : p.shadows == 0 ? 1.0f : g.shadow[i];
  const float ambient = p.ambient_light == 0 ? 0.0f : p.ambient_occlusion == 0 ? 1.0f : g.occlusion[i];
  // When direct light is off, the diffuse grid is not read; the 1 here is multiplied by a shadow
  // factor of 0.
  const float direct = (p.direct_light != 0 ? g.diffuse[i] : 1.0f) * shadow;
  const float reflectance = has_albedo ? g.albedo[ch][i] : p.albedo;
  const float sun = p.sun_color[ch] * (p.intensity * p.sun_intensity);
  const float sky = p.sky_color[ch] * (p.intensity * p.sky_intensity);
  // Because the results are compared bit for bit, the kernel has to reproduce this rounding: sky x
  // ambient + sun x direct fused into one rounding, then multiplied by the reflectance.
  return std::fma(sky, ambient, sun * direct) * reflectance;
}

TEST_F(LightComposition, EverySwitchCombinationReadsOnlyItsTerms) {
  // The odd width of 23 leaves a remainder for any vector width of two or more.
  constexpr std::int32_t width = 23;
  constexpr std::int32_t height = 6;
  const std::size_t cells = std::size_t{width} * height;
  // Seeds 1 to 6 give each grid its own values.
  const term_grids grids{
      test_support::irregular_values(cells, 1, 1.0f),
      test_support::irregular_values(cells, 2, 1.0f),
      test_support::irregular_values(cells, 3, 1.0f),
      {test_support::irregular_values(cells, 4, 1.0f), test_support::irregular_values(cells, 5, 1.0f),
       test_support::irregular_values(cells, 6, 1.0f)}};
  // Bits 0 to 3 are direct light, shadows, ambient light and ambient occlusion, and bit 4 chooses
  // the albedo grids. For example, 13 = 0b01101 means direct light without shadows, ambient light
  // with occlusion, and the uniform albedo.
  for (int switches = 0; switches < 32; ++switches) {
    Parameters p = worked_example_record(width, height);
    p.albedo = 0.75f;
    p.direct_light = switches & 1;
    p.shadows = (switches >> 1) & 1;
    p.ambient_light = (switches >> 2) & 1;
    p.ambient_occlusion = (switches >> 3) & 1;
    const bool has_albedo = (switches >> 4) & 1;
    SCOPED_TRACE(::testing::Message() << "switches " << switches);
    // run passes a one-cell placeholder for each grid the switches leave unread, so agreement here
    // shows that the output needs only the grids it was given.
    const composed_light out = run(p, grids, has_albedo);
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<float> expected(cells);
      for (std::size_t i = 0; i < cells; ++i) expected[i] = expected_channel(p, grids, has_albedo, ch, i);
      EXPECT_TRUE(test_support::same_bits(out.channel[ch], expected, width)) << "channel " << ch;
    }
  }
}

// Grids with an interior (the vector loop), only edges, a single cell, rough heights with a NaN, and cells without
// length (extent 0); the uniform albedo and the albedo grids; the ambient light with the caller's occlusion: the one
// kernel from the heights leaves the diffuse light and the composed light of the three kernels it stands for.
TEST_F(LightComposition, FromTheHeightsGivesTheBitsOfTheNormalDiffuseAndCompositionKernels) {
  const struct {
    const char* name;
    std::int32_t width, height;
    float extent;
    bool with_nan, has_albedo, ambient_occlusion;
  } cases[] = {
      {"37 x 23", 37, 23, 37.0f, false, false, false},
      {"37 x 23, albedo grids and occlusion", 37, 23, 37.0f, false, true, true},
      {"37 x 23 with a NaN height", 37, 23, 37.0f, true, false, true},
      {"2 x 2", 2, 2, 2.0f, false, true, false},
      {"one column", 1, 9, 1.0f, false, false, true},
      {"one row", 9, 1, 9.0f, false, true, false},
      {"one cell", 1, 1, 1.0f, false, false, false},
      {"flat world of extent 0", 11, 7, 0.0f, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters p = worked_example_record(c.width, c.height);
    p.extent = c.extent;
    p.height_scale = 3.0f;
    p.light_direction[0] = 0.5f;
    p.light_direction[1] = -0.7f;
    p.light_direction[2] = 0.8f;
    // With shadows off no shadow grid is read; the empty shadow vector in terms and the 1 x 1
    // buffer below stand in for it.
    p.shadows = 0;
    p.ambient_occlusion = c.ambient_occlusion;
    // Kept occlusion takes terms.occlusion as given, so no ray pass runs and the grid need not be
    // square.
    p.keep_occlusion = 1;
    const std::size_t cells = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    // An extent of 0 gets flat heights of 2 everywhere; the other cases get rough hills from seed
    // 11.
    std::vector<float> heights =
        c.extent > 0.0f ? test_support::rough_tilted_hills(c.width, c.height, 11) : std::vector<float>(cells, 2.0f);
    // The NaN goes at row 5, column 7, which lies inside the only grid that gets one, the 37 x 23
    // grid.
    if (c.with_nan) heights[static_cast<std::size_t>(c.width) * 5 + 7] = std::numeric_limits<float>::quiet_NaN();
    // The diffuse grid starts at 7 and is overwritten by compute_diffuse_light; the shadow grid
    // stays empty because it is unread.
    term_grids terms{std::vector<float>(cells, 7.0f),
                     {},
                     test_support::irregular_values(cells, 3, 1.0f),
                     {test_support::irregular_values(cells, 4, 1.0f), test_support::irregular_values(cells, 5, 1.0f),
                      test_support::irregular_values(cells, 6, 1.0f)}};
    std::vector<sycl::float3> normals(cells);
    std::vector<photon_sum> photons(cells);
    {
      auto height = over(heights, c.width, c.height);
      auto normal = over(normals, c.width, c.height);
      auto photon_map = over(photons, c.width, c.height);
      auto diffuse = over(terms.diffuse, c.width, c.height);
      // Both kernels use the normal buffer, so SYCL's buffer dependencies run the diffuse kernel
      // after the normal kernel has written it.
      compute_normals_and_init_photonmap(p, height, photon_map, normal, queue);
      compute_diffuse_light(p, normal, diffuse, queue);
    }
    // This runs after the block closes, so terms.diffuse already holds the diffuse kernel's
    // results.
    const composed_light through_three_kernels = run(p, terms, c.has_albedo);
    // A separate diffuse grid, starting at 7, receives the diffuse light that compose_direct_light
    // works out from the heights.
    std::vector<float> diffuse(cells, 7.0f);
    composed_light from_heights;
    for (auto& channel : from_heights.channel) channel.assign(cells, 7.0f);
    {
      auto height = over(heights, c.width, c.height);
      auto diffuse_grid = over(diffuse, c.width, c.height);
      sycl::buffer<float, 2> shadow(sycl::range<2>(1, 1));
      auto occlusion = over(terms.occlusion, c.width, c.height);
      auto out_0 = over(from_heights.channel[0], c.width, c.height);
      auto out_1 = over(from_heights.channel[1], c.width, c.height);
      auto out_2 = over(from_heights.channel[2], c.width, c.height);
      // The albedo grids are wrapped in every case; has_albedo alone tells the kernel whether to
      // read them.
      auto albedo_0 = over(terms.albedo[0], c.width, c.height);
      auto albedo_1 = over(terms.albedo[1], c.width, c.height);
      auto albedo_2 = over(terms.albedo[2], c.width, c.height);
      compose_direct_light(p, height, {diffuse_grid, shadow, occlusion}, {out_0, out_1, out_2},
                           {albedo_0, albedo_1, albedo_2}, c.has_albedo, queue);
    }
    const auto width = static_cast<std::size_t>(c.width);
    // The diffuse light must match the separate kernels bit for bit, NaN case and flat world
    // included.
    EXPECT_TRUE(test_support::same_bits(diffuse, terms.diffuse, width));
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_TRUE(test_support::same_bits(from_heights.channel[ch], through_three_kernels.channel[ch], width))
          << "channel " << ch;
  }
}

}  // namespace
}  // namespace lighting
