// Steady operation allocates nothing: every procedure, warmed up once, is called many times while
// every allocation is counted.
#include <gtest/gtest.h>

#include <cstdint>

#include "cost/capital_cost.h"
#include "tests/allocation/counting_allocator.h"
#include "thermal/mean_temperature_difference.h"

namespace jq {
namespace {

TEST(SteadyState, ProceduresAllocateNothing) {
  double mean = 0, cost = 0, costed = 0;
  std::int64_t status = 0;
  const auto callAll = [&] {
    MeanTemperatureDifference(0, 100.0, 10.0, mean, status);
    CapitalCost(0, 1, 1, 0, 1000, 0.6, 0, 2, 0, 100, 0, cost, costed, status);
    CapitalCost(0, 3, 1, 5, 10, 1, 0, 1, 0, 7, 3.6, cost, costed, status);
  };
  callAll();  // warm-up

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) callAll();
  EXPECT_EQ(count.Allocations(), 0u);
}

TEST(CountingAllocator, SeesAllocationsAndFailsOnRequest) {
  jqtest::AllocationCount count;
  int* volatile allocated = new int(1);  // volatile: the pair may not be elided
  delete allocated;
  EXPECT_EQ(count.Allocations(), 1u);
  jqtest::FailingAllocations failing(1);
  int* volatile refused = new (std::nothrow) int(2);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(failing.Failed(), 1u);
}

}  // namespace
}  // namespace jq
