// Shade over hostile records, switches, grids, pointers and devices.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "lighting/light_composition.hpp"
#include "lighting/parameters.hpp"

namespace {

using P = ShadeParameters;
using fuzz::most_finite;

// Within these ranges, over heights, a kept occlusion grid and albedo grids within the bounds below, outputs are
// finite: a unit normal (or none) against a light vector of length below 2e3 gives a diffuse light below 2e3, the
// shadow is a fraction of the samples, and each composed channel stays below (1e9 x 2e3 + 1e9 x 1e4) x 1e4. The
// cone angle only turns sample directions, which at worst light nothing.
const fuzz::field_range<P> ranges[] = {
    {"extent", &P::extent, 4000.0f, -1e6f, 1e6f},
    {"height_scale", &P::height_scale, 600.0f, -1e6f, 1e6f},
    {"light_cone_angle", &P::light_cone_angle, 3.0f, -most_finite, most_finite},
    {"intensity", &P::intensity, 1.0f, -1e3f, 1e3f},
    {"sun_intensity", &P::sun_intensity, 1.0f, -1e3f, 1e3f},
    {"sky_intensity", &P::sky_intensity, 0.3f, -1e3f, 1e3f},
    {"albedo", &P::albedo, 0.6f, -1e4f, 1e4f},
};

// The record's three-component fields, each component within [-vector_bound, vector_bound] for finite outputs.
struct vector_field {
  const char* name;
  float (P::*field)[3];
  float typical[3];
};
const vector_field vectors[] = {
    {"light_direction", &P::light_direction, {-0.58f, -0.58f, 0.57f}},
    {"sun_color", &P::sun_color, {1.0f, 0.85f, 0.65f}},
    {"sky_color", &P::sky_color, {0.45f, 0.6f, 1.0f}},
};
constexpr float vector_bound = 1e3f;
constexpr float grid_lowest = -1e4f, grid_highest = 1e4f;

bool vectors_within(const P& p) {
  for (const vector_field& v : vectors)
    for (const float component : p.*v.field)
      if (!(component >= -vector_bound && component <= vector_bound)) return false;
  return true;
}

std::string describe(const P& p) {
  std::string text = fuzz::describe(p, ranges);
  for (const vector_field& v : vectors) {
    text += std::string(" ") + v.name;
    for (const float component : p.*v.field) text += " " + fuzz::number_text(component);
  }
  return text;
}

// A switch byte: clear, or set as 1 or as another non-zero value, which means the same.
std::uint8_t switch_byte(fuzz::input& in) {
  return in.chance(128) ? 0 : in.pick<std::uint8_t>({1, 1, 1, 2, 0x80, 0xff});
}

// Mostly few samples: 17 rings take 919 sweeps; 17 and 18 lie on either side of the most a run accepts.
std::int32_t shadow_samples(fuzz::input& in) {
  switch (in.byte() % 16) {
    case 0:
      return static_cast<std::int32_t>(in.word());
    case 1:
      return in.pick({-8, -4});
    case 2:
      return in.pick({-1, -3, -9, INT32_MIN});
    case 3:
      return in.pick({17, 18});
    default:
      return in.byte() % 4;
  }
}

// The occlusion settings that the ambient-occlusion pass will read: mostly small.
std::int32_t small_count(fuzz::input& in) {
  return in.chance(16) ? static_cast<std::int32_t>(in.word()) : in.byte() % 4;
}

bool same_value(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Every composed cell is the composition of the terms the switches select, as the run left them: the diffuse light
// and shadow (1 where unread with direct light, the shadow 0 without), the occlusion (1 or 0 by the ambient
// light where unread), and the albedo grids when all three are given, else the record's albedo.
void check_composition(const P& p, fuzz::guarded_grid& diffuse, fuzz::guarded_grid& shadow,
                       fuzz::guarded_grid& occlusion, fuzz::guarded_grid (&composed)[3],
                       const fuzz::guarded_grid (&albedo)[3], std::size_t cells) {
  const lighting::composition_constants k = lighting::composition_constants_of(p);
  const bool has_albedo = albedo[0].present() && albedo[1].present() && albedo[2].present();
  for (std::size_t i = 0; i < cells; ++i) {
    const float diffuse_term = k.direct_light ? diffuse.data()[i] : 1.0f;
    const float shadow_term = lighting::shadow_pass_runs(p) ? shadow.data()[i] : (k.direct_light ? 1.0f : 0.0f);
    const float ambient = lighting::occlusion_is_composed(p) ? occlusion.data()[i] : (k.ambient_light ? 1.0f : 0.0f);
    for (int c = 0; c < 3; ++c) {
      const float reflectance = has_albedo ? albedo[c].before()[i] : k.albedo;
      const float expected =
          lighting::composed_channel(k.sun[c], k.sky[c], diffuse_term * shadow_term, ambient, reflectance);
      fuzz::check(same_value(composed[c].data()[i], expected),
                  "a composed cell that is not the composition of the run's light terms");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  for (const vector_field& v : vectors)
    for (int i = 0; i < 3; ++i) (p.*v.field)[i] = in.number(v.typical[i], -vector_bound, vector_bound);
  p.direct_light = switch_byte(in);
  p.ambient_light = switch_byte(in);
  p.shadows = switch_byte(in);
  p.ambient_occlusion = switch_byte(in);
  p.keep_occlusion = switch_byte(in);
  p.shadow_samples = shadow_samples(in);
  p.ao_mode = in.chance(128) ? 0 : small_count(in);
  p.ao_subdivisions = small_count(in);
  p.hybrid_ao_subdivisions = small_count(in);
  p.pyramid_levels = small_count(in);
  // Fields of the sun exposure, which shading never reads.
  in.raw(&p.first_day, sizeof p.first_day);
  in.raw(&p.last_day, sizeof p.last_day);
  in.raw(&p.latitude, sizeof p.latitude);
  in.raw(&p.azimuth_offset, sizeof p.azimuth_offset);
  in.raw(&p.extinction, sizeof p.extinction);
  in.raw(&p.reserved117, sizeof p.reserved117);
  // The ray passes need a square grid: mostly give them one, now and then one the export refuses.
  if (shape.usable && (lighting::shadow_pass_runs(p) || lighting::occlusion_pass_runs(p)) && !in.chance(16)) {
    p.height = shape.height = shape.width;
    shape.cells = static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.width);
  }
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid diffuse = in.grid_or_null(shape, 16);
  fuzz::guarded_grid shadow = in.grid_or_null(shape, 16);
  fuzz::guarded_grid occlusion = in.grid_or_null(shape, 32);
  fuzz::guarded_grid composed[3] = {in.grid_or_null(shape, 4), in.grid_or_null(shape, 4), in.grid_or_null(shape, 4)};
  // All three albedo grids, some of them (then the record's albedo counts) or none.
  const unsigned albedo_null_in_256 = in.pick<unsigned>({0, 96, 256});
  fuzz::guarded_grid albedo[3] = {in.grid_or_null(shape, albedo_null_in_256),
                                  in.grid_or_null(shape, albedo_null_in_256),
                                  in.grid_or_null(shape, albedo_null_in_256)};
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("Shade", Shade, queue.handle(),
                        {heights.data(), diffuse.data(), shadow.data(), occlusion.data(), composed[0].data(),
                         composed[1].data(), composed[2].data(), albedo[0].data(), albedo[1].data(), albedo[2].data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !composed[0].present() ||
                       !composed[1].present() || !composed[2].present() || !with_parameters || !with_record;
  const bool grid_missing = (p.direct_light != 0 && !diffuse.present()) ||
                            (lighting::shadow_pass_runs(p) && !shadow.present()) ||
                            (lighting::occlusion_is_composed(p) && !occlusion.present());
  const bool refused = missing || grid_missing || lighting::refusal(p).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  fuzz::check_grids(status, started, shape, {&diffuse, &shadow, &occlusion, &composed[0], &composed[1], &composed[2]},
                    {&heights, &albedo[0], &albedo[1], &albedo[2]});
  const fuzz::host_log& log = fuzz::host();
  fuzz::check(log.cancel_queries == 0, "shading asked the cancel query");
  fuzz::check(log.progress.size() <= 1 && (log.progress.empty() || log.progress[0] == 0.0),
              "shading reported progress beyond the 0 of its start");
  fuzz::check(p.direct_light != 0 || diffuse.unchanged(), "the diffuse grid changed without direct light");
  fuzz::check(lighting::shadow_pass_runs(p) || shadow.unchanged(), "the shadow grid changed without the shadow pass");
  fuzz::check(lighting::occlusion_pass_runs(p) || occlusion.unchanged(),
              "the occlusion grid changed without the occlusion pass");

  if (status != RUN_FINISHED) return 0;
  if (p.direct_light != 0)
    for (std::size_t i = 0; i < shape.cells; ++i)
      fuzz::check(diffuse.data()[i] >= 0.0f, "a diffuse light below 0 or not a number");
  if (lighting::shadow_pass_runs(p))
    for (std::size_t i = 0; i < shape.cells; ++i)
      fuzz::check(shadow.data()[i] >= 0.0f && shadow.data()[i] <= 1.0f, "a shadow outside [0, 1]");
  check_composition(p, diffuse, shadow, occlusion, composed, albedo, shape.cells);

  const bool albedo_used = albedo[0].present() && albedo[1].present() && albedo[2].present();
  const bool inputs_within =
      fuzz::within(p, ranges) && vectors_within(p) && heights.within(grid_lowest, grid_highest) &&
      (!lighting::occlusion_is_composed(p) || occlusion.within(grid_lowest, grid_highest)) &&
      (!albedo_used || (albedo[0].within(grid_lowest, grid_highest) && albedo[1].within(grid_lowest, grid_highest) &&
                        albedo[2].within(grid_lowest, grid_highest)));
  const fuzz::guarded_grid unwritten;  // absent, so finite: stands for a grid the run leaves as the caller gave it
  fuzz::check_finite(
      status, inputs_within,
      {p.direct_light != 0 ? &diffuse : &unwritten, lighting::shadow_pass_runs(p) ? &shadow : &unwritten,
       lighting::occlusion_pass_runs(p) ? &occlusion : &unwritten, &composed[0], &composed[1], &composed[2]},
      [&] {
        return describe(p) + " heights " + heights.extremes() + " occlusion " + occlusion.extremes() + " albedo " +
               albedo[0].extremes();
      });
  return 0;
}
