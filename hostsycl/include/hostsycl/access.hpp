// Access modes, targets and the tags that choose them when an accessor is made.
#pragma once

namespace sycl {
namespace access {
enum class mode { read, write, read_write, discard_write, discard_read_write, atomic };
// global_buffer is given device's value, so the two compare equal.
enum class target { device, host_task, constant_buffer, local, host_buffer, global_buffer = device };
enum class placeholder { false_t, true_t };
enum class address_space { global_space, local_space, constant_space, private_space, generic_space };
enum class decorated { no, yes, legacy };
}  // namespace access

using access_mode = access::mode;
using target = access::target;

// Tags carry a mode and a target as constants, which the accessor deduction guides read;
// mode_tag_t always names the device target.
template <access_mode Mode>
struct mode_tag_t {
  static constexpr access_mode mode = Mode;
  static constexpr target target_value = target::device;
};
template <access_mode Mode, target Target>
struct mode_target_tag_t {
  static constexpr access_mode mode = Mode;
  static constexpr target target_value = Target;
};

// Passed to accessor constructors: accessor(buf, cgh, read_only) deduces a read accessor on the
// device, and the host_task tags change only the target.
inline constexpr mode_tag_t<access_mode::read> read_only{};
inline constexpr mode_tag_t<access_mode::read_write> read_write{};
inline constexpr mode_tag_t<access_mode::write> write_only{};
inline constexpr mode_target_tag_t<access_mode::read, target::host_task> read_only_host_task{};
inline constexpr mode_target_tag_t<access_mode::read_write, target::host_task> read_write_host_task{};
inline constexpr mode_target_tag_t<access_mode::write, target::host_task> write_only_host_task{};

}  // namespace sycl
