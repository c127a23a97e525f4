// The spline procedure allocates nothing in steady operation: fits and evaluations, warmed up
// once, are repeated while every allocation is counted.
#include <gtest/gtest.h>

#include <cstdint>

#include "interface/spline_body.h"
#include "tests/allocation/counting_allocator.h"

namespace jq {
namespace {

TEST(SteadyState, SplineFitAndEvaluationAllocateNothing) {
  const double x[] = {3.0, 0.0, 1.0, 2.5, 4.0, 6.0};
  const double y[] = {1.0, 0.0, 2.0, -1.0, 0.5, 3.0};
  const std::int64_t n = 6, size = 6, workLength = 30, leadingDimension = 1;
  double work[30] = {};
  double derivatives[15] = {};
  double yEval = 0.0;
  std::int64_t status = 0;
  SplineState spline;
  MessageState messages;
  const auto callAll = [&] {
    for (const char* method : {"Harwell ", "Hermite ", "Natural "}) {
      SplineBody(spline, messages, n, y, size, x, size, 0.0, method, yEval, status, work,
                 workLength, derivatives, leadingDimension, 1);
      for (double xEval : {-1.0, 0.5, 3.0, 7.0}) {
        SplineBody(spline, messages, n, y, size, x, size, xEval, method, yEval, status, work,
                   workLength, derivatives, leadingDimension, 3);
      }
    }
  };
  callAll();             // warm-up
  ASSERT_EQ(status, 2);  // the last evaluation lies above the last knot: the calls did run

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) callAll();
  EXPECT_EQ(count.Allocations(), 0u);
}

}  // namespace
}  // namespace jq
