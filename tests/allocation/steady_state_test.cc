// Steady operation allocates nothing: every procedure, warmed up once, is called many times while
// every allocation is counted.
#include <gtest/gtest.h>

#include <cstdint>

#include "cost/capital_cost.h"
#include "tests/allocation/counting_allocator.h"
#include "thermal/area_procedure.h"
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

TEST(SteadyState, AreaProcedureAllocatesNothing) {
  const double hotH[] = {400, 360, 140, 100}, hotT[] = {150, 120, 60, 50};
  const double hotU[] = {1000, 800, 600}, hotB[] = {200, 100, 0};
  const double coldH[] = {0, 150, 200}, coldT[] = {20, 60, 120};
  const double coldU[] = {400, 500, 600}, coldB[] = {0, 50, 100};
  const std::int64_t four = 4, three = 3;
  double area = 0, shells = 0;
  std::int64_t status = 0;
  const auto size = [&](std::int64_t source, std::int64_t callMode) {
    AreaProcedure(hotH, four, hotT, four, hotU, three, hotB, three, coldH, three, coldT, three,
                  coldU, three, coldB, three, 1e30, 0.8, source, 300, 150, 50, 20, 120, 1000,
                  1500, 500, area, shells, status, callMode);
  };
  size(1, 0);  // warm-up

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) {
    size(1, 0);
    size(2, 3);
    size(3, 4);
  }
  EXPECT_EQ(count.Allocations(), 0u);
  EXPECT_EQ(status, 1);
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
