// What the rows of the export table share: the terrain and masks their calls run on, their arguments, records
// and frame rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "host_kit/export_call.hpp"
#include "host_kit/export_table.hpp"
#include "host_kit/float_grid.hpp"

// The terrain every usable call runs on (heights in [0, 1]), and masks of values in [0, 1] (which: 1 or 2):
// fractal terrains of their own seeds.
float_grid row_terrain(std::size_t width, std::size_t height);
float_grid row_mask(std::size_t width, std::size_t height, std::uint32_t which);

// The example host's records fix their counts of particles and iterations for its default terrain of
// demo_side x demo_side cells; a usable call scales them to its own size, so that small calls take moments.
inline constexpr std::size_t demo_side = 512;
// count x the call's cells over the demo's, at least 1.
std::uint32_t per_cell_count(std::uint32_t count, std::size_t width, std::size_t height);
// amount x the call's width over the demo's.
float per_width(float amount, std::size_t width);

// The grid times factor, cell by cell.
float_grid scaled(float_grid grid, float factor);

call_argument read_only(const char* name, float_grid grid);
call_argument in_out(const char* name, float_grid grid);
call_argument output(const char* name, std::size_t width, std::size_t height);
// An argument the export takes null for, left out of the usable call; a variant gives it.
call_argument left_out(call_argument argument);
// An argument the export takes null for, given in the usable call.
call_argument optional(call_argument argument);
// Any other argument: what data points to.
call_argument data_argument(const char* name, argument_role role, std::shared_ptr<void> data);

template <typename Record>
std::shared_ptr<void> record_of(const Record& record) {
  return std::make_shared<Record>(record);
}

// Gives the call's arguments of those names (left out of the usable call).
void give(export_call& call, std::initializer_list<const char*> names);

// The unusable size of the rows whose record leads with width and height: no columns.
template <typename Record>
void without_columns(export_call& call) {
  call.record<Record>().width = 0;
}

// The exports that check the device's memory and send the notices around the run, with or without reporting a
// cancelled run.
inline constexpr frame_rules checked_frame{
    .memory_check = true, .memory_notices = true, .reports_cancellation = false, .takes_callbacks = true};
inline constexpr frame_rules cancellable_frame{
    .memory_check = true, .memory_notices = true, .reports_cancellation = true, .takes_callbacks = true};

// The rows of each family of exports, as the table gathers them.
std::span<const export_row> device_rows();
std::span<const export_row> median_filter_rows();
std::span<const export_row> erosion_rows();
std::span<const export_row> flow_rows();
std::span<const export_row> debris_rows();
std::span<const export_row> dune_rows();
std::span<const export_row> lighting_rows();
std::span<const export_row> mesh_rasterizer_rows();
std::span<const export_row> cellular3d_rows();
std::span<const export_row> stamp_instancer_rows();
