/*
 * Records every USM allocation in one locked table keyed by start address. usm_allocate gets host
 * or device memory and records it, posting an asynchronous error on failure. usm_free erases the
 * entry and returns the memory to its device or the C heap. usm_kind and copy_memory look up the
 * allocation that holds an address; copy_memory counts transfers into or out of separate device
 * memory, then copies, splitting large disjoint copies across worker threads.
 */
#include "hostsycl/usm.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "hostsycl/detail/async_errors.hpp"
#include "hostsycl/detail/worker_pool.hpp"
#include "hostsycl/testing.hpp"

namespace sycl::detail {
namespace {

struct allocation {
  std::size_t bytes;
  usm::alloc kind;
  std::shared_ptr<device_impl> device;  // the device whose memory holds it; null for host allocations
};

// Every USM allocation by start address, to free it and to tell which copies cross into device memory.
struct allocation_table {
  std::mutex mutex;
  std::map<const std::byte*, allocation> by_start;
  // Counts host allocations not yet freed, as reported by live_host_allocations.
  std::size_t live_host = 0;
};

allocation_table& table() {
  static allocation_table t;
  return t;
}

// The allocation that contains the address, if any: the caller holds the table's lock.
const allocation* find_allocation(const allocation_table& t, const void* address) {
  const auto* byte = static_cast<const std::byte*>(address);
  auto after = t.by_start.upper_bound(byte);
  if (after == t.by_start.begin()) return nullptr;
  const auto& [start, found] = *std::prev(after);
  // upper_bound finds the first start past the address, so its predecessor is the last start at or
  // below it: with 64 bytes at 1000, address 1063 is found and 1064 is not.
  return byte < start + std::max<std::size_t>(found.bytes, 1) ? &found : nullptr;
}

// Copies of at least this many bytes between separate ranges are shared out among the threads, in pieces of
// piece_bytes, taken in turn by the threads that arrive: one thread alone draws only part of the memory's
// bandwidth.
constexpr std::size_t parallel_copy_bytes = std::size_t{4} << 20;
constexpr std::size_t piece_bytes = std::size_t{1} << 20;

void move_bytes(void* destination, const void* source, std::size_t bytes) {
  const auto to = reinterpret_cast<std::uintptr_t>(destination), from = reinterpret_cast<std::uintptr_t>(source);
  // Overlapping ranges go to memmove, since pieces copied in parallel could read bytes that
  // another thread has already overwritten.
  const bool apart = to + bytes <= from || from + bytes <= to;
  const std::size_t threads = launch_threads();
  if (bytes < parallel_copy_bytes || !apart || threads == 1) {
    std::memmove(destination, source, bytes);
    return;
  }
  auto* const target = static_cast<std::byte*>(destination);
  const auto* const origin = static_cast<const std::byte*>(source);
  // Rounds up: 4 MiB plus one byte makes five pieces, the last of them a single byte.
  const std::size_t pieces = (bytes + piece_bytes - 1) / piece_bytes;
  std::atomic<std::size_t> next{0};
  auto copy_pieces = [&](std::size_t) {
    for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      const std::size_t begin = p * piece_bytes;
      std::memcpy(target + begin, origin + begin, std::min(piece_bytes, bytes - begin));
    }
  };
  // run_members returns only after every member has left the job, so next and the captured locals
  // outlive all the copying.
  run_members(threads, copy_pieces);
}

const char* kind_name(usm::alloc kind) {
  return kind == usm::alloc::device ? "malloc_device" : kind == usm::alloc::shared ? "malloc_shared" : "malloc_host";
}

}  // namespace

void* usm_allocate(usm::alloc kind, std::size_t bytes, std::size_t alignment,
                   const std::shared_ptr<device_impl>& device, const std::shared_ptr<context_impl>&) {
  // Zero bytes yields null with no error and no table entry, and usm_free ignores that null.
  if (bytes == 0) return nullptr;
  void* memory =
      kind == usm::alloc::host ? aligned_host_allocation(bytes, alignment) : device->allocate(bytes, alignment);
  // Failure is posted as an asynchronous error for the next wait to deliver, not thrown; the
  // caller sees only null.
  if (memory == nullptr) {
    post_async_error(std::make_exception_ptr(
        exception(make_error_code(errc::memory_allocation),
                  std::string(kind_name(kind)) + ": cannot allocate " + std::to_string(bytes) + " bytes" +
                      (device ? " on device " + device->description().name : std::string()))));
    return nullptr;
  }
  allocation_table& t = table();
  std::lock_guard lock(t.mutex);
  t.by_start.emplace(static_cast<std::byte*>(memory),
                     allocation{bytes, kind, kind == usm::alloc::host ? nullptr : device});
  if (kind == usm::alloc::host) ++t.live_host;
  return memory;
}

void usm_free(void* pointer) noexcept {
  if (pointer == nullptr) return;
  allocation_table& t = table();
  std::unique_lock lock(t.mutex);
  const auto found = t.by_start.find(static_cast<std::byte*>(pointer));
  if (found == t.by_start.end()) return;  // not ours: freeing it would corrupt someone else's memory
  const allocation freed = found->second;
  t.by_start.erase(found);
  if (freed.kind == usm::alloc::host) --t.live_host;
  // The entry is erased before the memory is released, so no lookup can find memory that is being
  // given back; deallocation then runs outside the lock.
  lock.unlock();
  if (freed.device)
    freed.device->deallocate(pointer, freed.bytes);
  else
    std::free(pointer);
}

usm::alloc usm_kind(const void* pointer) {
  allocation_table& t = table();
  std::lock_guard lock(t.mutex);
  const allocation* found = find_allocation(t, pointer);
  return found ? found->kind : usm::alloc::unknown;
}

void copy_memory(void* destination, const void* source, std::size_t bytes) {
  if (bytes == 0) return;
  {
    allocation_table& t = table();
    std::lock_guard lock(t.mutex);
    const allocation* to = find_allocation(t, destination);
    const allocation* from = find_allocation(t, source);
    // Only device allocations on devices with separate memory count; shared memory, and copies
    // between two such devices, count nothing.
    const bool to_device = to && to->kind == usm::alloc::device && to->device->has_separate_memory();
    const bool from_device = from && from->kind == usm::alloc::device && from->device->has_separate_memory();
    if (to_device && !from_device) to->device->count_copy_to_device();
    if (from_device && !to_device) from->device->count_copy_to_host();
  }
  // The copy runs after the lock is released, so long copies do not stall other table users.
  move_bytes(destination, source, bytes);
}

}  // namespace sycl::detail

namespace hostsycl::testing {
std::size_t live_host_allocations() {
  auto& t = sycl::detail::table();
  std::lock_guard lock(t.mutex);
  return t.live_host;
}
}  // namespace hostsycl::testing
