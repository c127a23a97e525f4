/*
 * Replaces the program's global operator new and delete so that tests can observe and disturb
 * allocation. The new operators all go through one function, which first counts the request, then
 * decides whether to refuse it, and only then asks the C runtime for memory. The two guard classes
 * steer that function through the shared counters in this namespace, so their effect lasts as long
 * as the guard object lives. The delete operators touch no counter; they only have to match the
 * way the block was obtained.
 */
#include "tests/allocation/counting_allocator.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace jqtest {
namespace {

// Plain counters: the tests run on one thread.
std::size_t allocations = 0;
// Number of live AllocationCount objects; a count rather than a flag, so that nested ones work.
std::size_t activeCounts = 0;
std::size_t successesBeforeFailures = 0;
std::size_t failuresLeft = 0;
std::size_t failuresMade = 0;

// Over-aligned blocks: the Windows C runtime has no aligned_alloc, and its aligned blocks must be
// released with _aligned_free, never free.
void* AlignedAllocate(std::size_t size, std::size_t alignment) {
#if defined(_WIN32)
  return _aligned_malloc(size, alignment);
#else
  // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at
  // alignment 64 become 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void AlignedRelease(void* p) {
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

// An alignment of 0 marks the plain forms. Requests that are then refused are counted too.
// mayThrow must be false for the noexcept forms, where an escaping exception would end the
// program.
void* Allocate(std::size_t size, std::size_t alignment, bool mayThrow) {
  if (activeCounts > 0) ++allocations;
  // With after = 2 and count = 1, two requests pass, the third fails and the fourth passes again.
  if (successesBeforeFailures > 0) {
    --successesBeforeFailures;
  } else if (failuresLeft > 0) {
    --failuresLeft;
    ++failuresMade;
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
  }
  // malloc(0) may return null, which would be taken for exhausted memory.
  if (size == 0) size = 1;
  void* p = alignment == 0 ? std::malloc(size) : AlignedAllocate(size, alignment);
  if (p == nullptr && mayThrow) throw std::bad_alloc();
  return p;
}

}  // namespace

// The total is never reset; each object subtracts the value it started from.
AllocationCount::AllocationCount() : start_(allocations) { ++activeCounts; }
AllocationCount::~AllocationCount() { --activeCounts; }
std::size_t AllocationCount::Allocations() const { return allocations - start_; }

// The counters are shared, so a second object alive at the same time would overwrite the first
// one's plan.
FailingAllocations::FailingAllocations(std::size_t count, std::size_t after) {
  successesBeforeFailures = after;
  failuresLeft = count;
  failuresMade = 0;
}
// Drops failures not yet used up, so that they cannot hit later code.
FailingAllocations::~FailingAllocations() {
  successesBeforeFailures = 0;
  failuresLeft = 0;
}
std::size_t FailingAllocations::Failed() const { return failuresMade; }

}  // namespace jqtest

using jqtest::AlignedRelease;
using jqtest::Allocate;

void* operator new(std::size_t size) { return Allocate(size, 0, true); }
void* operator new[](std::size_t size) { return Allocate(size, 0, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0, false);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a), true);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a), false);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Aligned blocks need their own release, since on Windows they do not come from malloc.
void operator delete(void* p, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  AlignedRelease(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  AlignedRelease(p);
}
