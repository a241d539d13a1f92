/*
 * Replaces the global allocation functions so that a benchmark can count what its code allocates.
 * The throwing forms of operator new go through AllocateOrThrow and the nothrow forms straight to
 * Allocate, which adds to two process-wide totals and then takes memory from the C library. The
 * delete forms hand the memory back and leave the totals alone. Since the totals only grow, a
 * caller reads one before and after the work and takes the difference.
 */
#include "AllocCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Every form of the global operator new comes here: plain, array, nothrow and over-aligned.
// A form left out would go to the library's own and its allocations would go uncounted.

namespace {
std::atomic<long> gAllocations{0};
std::atomic<long> gBytes{0};

// Counts before it allocates, so a failed try is counted too, and so is each retry from
// AllocateOrThrow. The bytes are those asked for, without the rounding below.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
  // malloc(0) may return null, which the callers would take for a failure; operator new owes a
  // non-null pointer even for zero bytes.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  // For 40 bytes aligned to 32, (40 + 31) / 32 * 32 gives 64.
  return std::aligned_alloc(alignment, rounded);
}

// Ends only with memory or an exception: a handler that returns is taken to have made room, and
// the allocation is tried again.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* p = Allocate(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
}  // namespace

long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
long AllocatedBytes() { return gBytes.load(std::memory_order_relaxed); }

constexpr std::size_t kDefault = alignof(std::max_align_t);

void* operator new(std::size_t size) { return AllocateOrThrow(size, kDefault); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kDefault); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefault);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefault);
}
void* operator new(std::size_t size, std::align_val_t al) {
  return AllocateOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
  return AllocateOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(al));
}

// Memory from malloc and from aligned_alloc both goes back through free, so the delete forms can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
