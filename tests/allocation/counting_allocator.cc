#include "tests/allocation/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace jqtest {
namespace {

// Plain counters: the tests run on one thread.
std::size_t allocations = 0;
std::size_t activeCounts = 0;
std::size_t failuresLeft = 0;
std::size_t failuresMade = 0;

void* Allocate(std::size_t size, std::size_t alignment, bool mayThrow) {
  if (activeCounts > 0) ++allocations;
  if (failuresLeft > 0) {
    --failuresLeft;
    ++failuresMade;
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
  }
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr && mayThrow) throw std::bad_alloc();
  return p;
}

}  // namespace

AllocationCount::AllocationCount() : start_(allocations) { ++activeCounts; }
AllocationCount::~AllocationCount() { --activeCounts; }
std::size_t AllocationCount::Allocations() const { return allocations - start_; }

FailingAllocations::FailingAllocations(std::size_t count) {
  failuresLeft = count;
  failuresMade = 0;
}
FailingAllocations::~FailingAllocations() { failuresLeft = 0; }
std::size_t FailingAllocations::Failed() const { return failuresMade; }

}  // namespace jqtest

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
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
