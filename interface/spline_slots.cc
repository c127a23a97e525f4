#include "interface/spline_slots.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace jq {
namespace {

// a + b in two's complement, wrapping instead of overflowing: the host's size entries are not
// checked, and any pair of them names some column.
JqInteger WrappingSum(JqInteger a, JqInteger b) {
  return static_cast<JqInteger>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// A host table of `count` doubles; a count below 0 holds none.
std::span<const double> Table(const double* first, JqInteger count) {
  return {first, count > 0 ? static_cast<std::size_t>(count) : 0};
}

// Row 1 of the derivative matrix over columns 1 .. s1 + s2 + 3: the slope in the column of
// xEval (s1 + s2 + 2), 0 in all others.
void WriteDerivativeRow(double* derivatives, JqInteger leadingDimension, JqInteger s1, JqInteger s2,
                        double slope) {
  const JqInteger xEvalColumn = WrappingSum(WrappingSum(s1, s2), 2);
  const JqInteger columns = WrappingSum(xEvalColumn, 1);
  double* element = derivatives;
  for (JqInteger c = 1; c <= columns; ++c, element += leadingDimension) {
    *element = c == xEvalColumn ? slope : 0.0;
  }
}

bool IsEvaluation(JqInteger callMode) { return callMode == 0 || callMode == 3 || callMode == 4; }

}  // namespace

void SplineSlots(SplineState& state, MessageState& messages, const JqInteger& pointCount,
                 const double* ordinates, const JqInteger& ordinateCount, const double* abscissas,
                 const JqInteger& abscissaCount, const double& xEval, const char* method,
                 double& yEval, JqInteger& status, double* work, const JqInteger& workLength,
                 double* derivatives, const JqInteger& leadingDimension,
                 const JqInteger& callMode) {
  const SplinePoints points{pointCount, Table(ordinates, ordinateCount),
                            Table(abscissas, abscissaCount)};
  if (callMode == 1) {
    status = SplineFit(messages, points, method, work, workLength);
    return;
  }
  if (!IsEvaluation(callMode)) {
    status = 4;
    return;
  }
  // Only callMode 3 and 4 report the slope.
  const bool withSlope = callMode != 0;
  const SplineValue spline =
      SplineEvaluate(state, points, xEval, Table(work, workLength), withSlope);
  if (spline.status == 4) {
    status = 4;
    return;
  }
  yEval = spline.value;
  if (withSlope) {
    WriteDerivativeRow(derivatives, leadingDimension, ordinateCount, abscissaCount, spline.slope);
  }
  status = spline.status;
}

}  // namespace jq
