// The sun positions of a sun exposure run: sample times spread over a range of days, each kept sample a unit
// direction towards the sun weighted by the atmosphere's attenuation at its elevation.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// Degrees. The azimuth runs clockwise from north, the direction of decreasing rows: azimuth A points along
// (sin A, -cos A) in (columns, rows).
struct sun_position {
  float azimuth;
  float elevation;
};

// The days from first_day to last_day, both included; a last_day below first_day runs over the end of a year of
// 365 days. Formed in 64 bits, so that no record overflows it.
std::int64_t sun_day_count(std::int32_t first_day, std::int32_t last_day);

// The sun positions sampled over days days (1 to 366): 2000 days / (days + 2), truncated; 666 for one day.
std::int32_t sun_sample_count(std::int32_t days);

// The sun's position at latitude degrees on day of the year day (day numbers past 365 go into the declination as
// they are) at hour of the day in solar time.
sun_position solar_position(float latitude, std::int32_t day, float hour);

struct sun_sample_counts {
  std::int32_t sample_count;     // samples drawn: the exposure's normalisation
  std::int32_t direction_count;  // samples kept
};

// Samples the sun over the day range of params (which sun_refusal accepts) at its latitude: writes the kept
// samples' directions, start offsets and weights into entries 0 to direction_count - 1 of the three arrays, each
// sun_sample_count entries long. The stream of draws restarts on every call, so equal records give equal sets.
sun_sample_counts write_sun_samples(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                    float* weights);

}  // namespace lighting
