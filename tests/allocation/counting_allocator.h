// A replacement of the global allocation functions for the allocation tests: it counts every
// allocation made through operator new while a count is active, and can be told to fail the next
// allocations, so a test can prove that steady operation allocates nothing and that an
// out-of-memory condition is survived. Linked into the allocation test executable only.
#ifndef JQPROC_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H_
#define JQPROC_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H_

#include <cstddef>

namespace jqtest {

// Counts the allocations made while it lives.
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  std::size_t Allocations() const;

 private:
  std::size_t start_;
};

// Makes `count` allocations fail (throwing std::bad_alloc, or returning null for the nothrow
// forms) after the next `after` have succeeded, while it lives.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t count, std::size_t after = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations that were made to fail so far.
  std::size_t Failed() const;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H_
