// Shows how a host application uses the terrain library: load it at run time, then run it on a synthetic terrain.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cellular3d_demo.hpp"
#include "color_transport_demo.hpp"
#include "debris_demo.hpp"
#include "dune_demo.hpp"
#include "erosion_demo.hpp"
#include "filter_demo.hpp"
#include "flow_demo.hpp"
#include "host_kit/device_session.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/png_image.hpp"
#include "host_kit/shared_library.hpp"
#include "lighting_demo.hpp"
#include "mesh_demo.hpp"
#include "stamp_instancer_demo.hpp"
#include "thermal_demo.hpp"
#include "thermal_shaper_demo.hpp"

namespace {

// The upper bound for --size; usage_text states the same number, so the two change together.
constexpr std::size_t max_size = 8192;

// Printed after any command-line error, under the error itself.
constexpr std::string_view usage_text =
    "usage: terrain_demo <output-folder> [--size N] [--seed S]\n"
    "  --size N  width and height of the terrain in cells, 1 to 8192 (default 512)\n"
    "  --seed S  seed of the terrain, 0 to 4294967295 (default 1)\n";

// The defaults stand for any option that is not given.
struct demo_options {
  std::filesystem::path output_folder;
  std::size_t size = 512;
  std::uint32_t seed = 1;
};

// The whole text must be a number of type T within [low, high]. A leading sign, a space, trailing
// characters such as "12x" or a value too big for T all fail, so "--size 0" and "--size 8193" are
// rejected as well.
template <typename T>
T parse_number(std::string_view option, std::string_view text, T low, T high) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    throw std::invalid_argument("invalid value for " + std::string(option) + ": " + std::string(text));
  return value;
}

// Throws std::invalid_argument naming the argument that is wrong.
demo_options parse_command_line(std::span<char* const> arguments) {
  demo_options options;
  bool has_folder = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--size" || argument == "--seed") {
      // Covers "--size" or "--seed" given as the last argument.
      if (i + 1 == arguments.size()) throw std::invalid_argument("missing value for " + std::string(argument));
      // The ++i consumes the value so the loop does not read it again as the folder. A value that
      // starts with "-" is still taken here and is rejected by parse_number.
      const std::string_view value = arguments[++i];
      if (argument == "--size")
        options.size = parse_number<std::size_t>(argument, value, 1, max_size);
      else
        options.seed = parse_number<std::uint32_t>(argument, value, 0, UINT32_MAX);
    } else if (argument.starts_with("-") || has_folder) {
      throw std::invalid_argument("unexpected argument: " + std::string(argument));
    } else {
      options.output_folder = argument;
      has_folder = true;
    }
  }
  if (!has_folder) throw std::invalid_argument("missing output folder");
  return options;
}

// The library next to the build unless the environment points elsewhere, e.g. at an installed copy.
std::string library_path() {
  // An empty variable counts as unset, so the build-time path is used.
  const char* overridden = std::getenv("PELORIN_LIBRARY");
  return overridden && *overridden ? overridden : PELORIN_LIBRARY_PATH;
}

// Over the grid's own range unless a range to show is given.
void write_picture(const std::filesystem::path& path, const float_grid& grid,
                   const std::optional<value_range>& shown = std::nullopt) {
  // Every picture goes through write_greyscale_png; the line after it reports the path it wrote.
  if (shown)
    write_greyscale_png(path, grid, *shown);
  else
    write_greyscale_png(path, grid);
  std::cout << "Wrote " << path.string() << '\n';
}

// Over the colours' own range unless a range to show is given.
void write_colour_picture(const std::filesystem::path& path, const colour_grids& colours,
                          const std::optional<value_range>& shown = std::nullopt) {
  if (shown)
    write_rgb_png(path, colours[0], colours[1], colours[2], *shown);
  else
    write_rgb_png(path, colours[0], colours[1], colours[2]);
  std::cout << "Wrote " << path.string() << '\n';
}

// Loads the library, lists its devices, opens a CPU queue and writes one or more pictures per demo
// into the output folder. Each demo gets the same unchanged terrain, so results never chain from
// one demo to the next. The first exception stops the run, and pictures already written stay on
// disk.
void run(const demo_options& options) {
  const library terrain_library(library_path());
  std::cout << "Loaded " << terrain_library.path() << '\n';
  print_devices(terrain_library);
  // The queue lives until run returns, so every demo below can be given queue.handle().
  const device_queue queue(terrain_library, "cpu", console_callbacks());
  std::cout << "Opened a queue on the CPU\n";

  // Creates any missing parent folders and does nothing if the folder already exists. A failure
  // throws, which main reports with exit code 1.
  std::filesystem::create_directories(options.output_folder);
  const float_grid terrain = fractal_terrain(options.size, options.seed);
  write_picture(options.output_folder / "terrain.png", terrain);

  // The speckled grid is the median filter's input, so median_filtered.png can be compared with
  // speckled.png.
  const float_grid speckled = with_speckles(terrain, options.seed);
  write_picture(options.output_folder / "speckled.png", speckled);
  write_picture(options.output_folder / "median_filtered.png",
                median_filtered(terrain_library, queue.handle(), speckled));

  const eroded_terrain eroded = particle_eroded(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "eroded.png", eroded.heights);
  write_picture(options.output_folder / "erosion_flow.png", eroded.flow);
  write_picture(options.output_folder / "erosion_deposition.png", eroded.deposition);
  write_picture(options.output_folder / "erosion_removed.png", eroded.erosion);
  write_picture(options.output_folder / "thermally_shaped.png",
                thermally_shaped(terrain_library, queue.handle(), terrain));

  const weathered_terrain weathered = thermally_eroded(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "thermal_heights.png", weathered.heights);
  write_picture(options.output_folder / "thermal_sediment.png", weathered.sediment);
  write_picture(options.output_folder / "thermal_erosion.png", weathered.erosion);

  write_picture(options.output_folder / "flow.png", flow_map(terrain_library, queue.handle(), terrain));
  // The flow demo is run twice: first with no seed grid, then with the mask from
  // rain_on_high_ground, which is also written out as a picture.
  const float_grid rain = rain_on_high_ground(terrain);
  write_picture(options.output_folder / "flow_seed_mask.png", rain);
  write_picture(options.output_folder / "flow_from_high_ground.png",
                flow_map(terrain_library, queue.handle(), terrain, &rain));

  const colour_grids colours = checkerboard_colours(terrain);
  write_colour_picture(options.output_folder / "colour_transport_input.png", colours);
  write_colour_picture(options.output_folder / "colour_transport.png",
                       transported_colours(terrain_library, queue.handle(), terrain, colours));

  const debris_grids debris = scattered_debris(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "debris_heights.png", debris.heights);
  write_picture(options.output_folder / "debris_speed_trail.png", debris.speed_trail);
  write_picture(options.output_folder / "debris_rock_value.png", debris.rock_value);
  write_picture(options.output_folder / "debris_mask.png", debris.debris_mask);

  const dune_grids dunes = drifted_dunes(terrain_library, queue.handle(), terrain, options.seed);
  write_picture(options.output_folder / "dune_heights.png", dunes.heights);
  write_picture(options.output_folder / "dune_sand_before.png", dunes.sand_before);
  write_picture(options.output_folder / "dune_sand_after.png", dunes.sand_after);
  write_picture(options.output_folder / "dune_trails.png", dunes.trails);

  const lighting_grids light = shaded_terrain(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "lighting_diffuse.png", light.diffuse);
  write_picture(options.output_folder / "lighting_shadow.png", light.shadow);
  write_picture(options.output_folder / "lighting_occlusion.png", light.occlusion);
  write_picture(options.output_folder / "lighting_occlusion_hybrid.png", light.hybrid_occlusion);
  // Uses a fixed range to show instead of the grid's own spread.
  write_colour_picture(options.output_folder / "lighting_composed.png", light.composed, demo_composed_light_shown);
  const sun_exposure_grids sun = sun_exposed_terrain(terrain_library, queue.handle(), terrain);
  // Summer and winter share one range, so their grey levels can be compared directly.
  write_picture(options.output_folder / "lighting_sun_summer.png", sun.summer, demo_sun_exposure_shown);
  write_picture(options.output_folder / "lighting_sun_winter.png", sun.winter, demo_sun_exposure_shown);

  const mesh_renders meshes = rendered_meshes(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "mesh_torus_heights.png", meshes.torus.heights);
  write_picture(options.output_folder / "mesh_torus_ids.png", meshes.torus.ids);
  write_picture(options.output_folder / "mesh_torus_heights_supersampled.png", meshes.torus_supersampled.heights);
  write_picture(options.output_folder / "mesh_torus_ids_supersampled.png", meshes.torus_supersampled.ids);
  write_picture(options.output_folder / "mesh_coarse_terrain_heights.png", meshes.coarse_terrain.heights);
  write_picture(options.output_folder / "mesh_coarse_terrain_ids.png", meshes.coarse_terrain.ids);
  const point_cloud_renders cloud = rendered_point_cloud(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "mesh_point_cloud_heights.png", cloud.surface.heights);
  write_picture(options.output_folder / "mesh_point_cloud_ids.png", cloud.surface.ids);
  write_colour_picture(options.output_folder / "mesh_point_cloud_colours.png", cloud.colours);
  write_colour_picture(options.output_folder / "mesh_point_cloud_painted.png", cloud.painted);
  const normal_map normals = baked_normal_map(terrain_library, queue.handle(), terrain);
  // Each channel is shown over a fixed 0 to 1 range rather than its own spread.
  write_colour_picture(options.output_folder / "mesh_normal_map.png", normals.channels, value_range{0.0, 1.0});
  write_picture(options.output_folder / "mesh_normal_map_sample_offsets.png", normals.sample_offsets);
  const displaced_renders displaced = rendered_displaced_shapes(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "mesh_displaced_along_normals.png", displaced.along_normals);
  write_picture(options.output_folder / "mesh_displaced_horizontal.png", displaced.horizontal);
  write_picture(options.output_folder / "mesh_displaced_supersampled.png", displaced.supersampled);

  // Both generators without gaps, a gap between all cells, and gaps that open towards the east.
  const float_grid eastward = gaps_towards_the_east(terrain);
  // Each entry's name is the prefix of its two picture files. Options not named in an entry keep
  // their default values.
  const struct {
    const char* name;
    cellular_options options;
  } cellular_runs[] = {{"cellular3d", {}},
                       {"cellular3d_lcg", {.generator = 0}},
                       {"cellular3d_gap", {.gap = 0.15f}},
                       {"cellular3d_masked_gap", {.gap = 0.4f, .mask = &eastward}}};
  // Every run starts from the original terrain, not from the previous run's output.
  for (const auto& run : cellular_runs) {
    const cellular_grids cells = cellular_surface(terrain_library, queue.handle(), terrain, run.options);
    write_picture(options.output_folder / (std::string(run.name) + "_heights.png"), cells.heights);
    write_picture(options.output_folder / (std::string(run.name) + "_ids.png"), cells.ids);
  }

  const stamped_grids stamped = stamped_terrain(terrain_library, queue.handle(), terrain);
  write_picture(options.output_folder / "stamped_heights.png", stamped.heights);
  write_picture(options.output_folder / "stamp_ids.png", stamped.ids);
}

}  // namespace

// Exits with 2 and the usage text on a command-line error, 1 on any failure while running, and 0
// when main falls off its end.
int main(int argc, char** argv) {
  const std::span<char* const> command_line(argv, static_cast<std::size_t>(argc));
  // Declared outside the try block so the parsed options are still in scope for run.
  demo_options options;
  try {
    // argv[0] is the program name and is skipped. argc may be 0, so an empty span is passed on
    // unchanged and then fails with "missing output folder".
    options = parse_command_line(command_line.empty() ? command_line : command_line.subspan(1));
  } catch (const std::invalid_argument& error) {
    std::cerr << "terrain_demo: " << error.what() << '\n' << usage_text;
    return 2;
  }
  try {
    run(options);
  } catch (const std::exception& error) {
    std::cerr << "terrain_demo: " << error.what() << '\n';
    return 1;
  }
}
