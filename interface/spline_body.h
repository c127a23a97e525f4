// The body SU55IF_SPSPLINE's frame binds: host slots in, SplineFit or SplineEvaluate, host slots
// out. Inline, so the frame makes one call into the spline itself.
#ifndef JQPROC_INTERFACE_SPLINE_BODY_H_
#define JQPROC_INTERFACE_SPLINE_BODY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "interface/JqProc.h"
#include "interface/host_array.h"
#include "interface/host_codes.h"
#include "interface/spline_messages.h"
#include "messages/su_print.h"
#include "spline/spline_procedure.h"

namespace jq {

namespace spline_body_detail {

// a + b in two's complement, wrapping instead of overflowing: the host's size entries are not
// checked, and any pair of them names some column.
inline JqInteger WrappingSum(JqInteger a, JqInteger b) {
  return static_cast<JqInteger>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Row 1 of the derivative matrix over columns 1 .. s1 + s2 + 3: the slope in the column of
// xEval (s1 + s2 + 2), 0 in all others.
inline void WriteDerivativeRow(double* derivatives, JqInteger leadingDimension, JqInteger s1,
                               JqInteger s2, double slope) {
  const JqInteger xEvalColumn = WrappingSum(WrappingSum(s1, s2), 2);
  const JqInteger columns = WrappingSum(xEvalColumn, 1);
  if (leadingDimension == 1) {
    // A row of consecutive elements, as most hosts lay it: zeroed as one block, then the slope.
    if (columns < 1) return;
    std::fill_n(derivatives, columns, 0.0);
    if (xEvalColumn >= 1) derivatives[xEvalColumn - 1] = slope;
    return;
  }
  double* element = derivatives;
  for (JqInteger c = 1; c <= columns; ++c, element += leadingDimension) {
    *element = c == xEvalColumn ? slope : 0.0;
  }
}

}  // namespace spline_body_detail

// The body of SU55IF_SPSPLINE, with the library's spline and message state. callMode 1 fits the
// points into the work vector (status 1, or 4 with a message); 0, 3 and 4 evaluate yEval at
// xEval (status 1, or 2 above the last knot), 3 and 4 also write row 1 of the derivative matrix
// (column stride leadingDimension) over columns 1 .. ordinateCount + abscissaCount + 3: the
// slope in the column of xEval, ordinateCount + abscissaCount + 2, and 0 in every other. A
// refused evaluation and any other callMode write status 4 and nothing else.
inline void SplineBody(SplineState& state, MessageState& messages, const JqInteger& pointCount,
                       const double* ordinates, const JqInteger& ordinateCount,
                       const double* abscissas, const JqInteger& abscissaCount, const double& xEval,
                       const char* method, double& yEval, JqInteger& status, double* work,
                       const JqInteger& workLength, double* derivatives,
                       const JqInteger& leadingDimension, const JqInteger& callMode) {
  using namespace spline_body_detail;
  const SplinePoints points{pointCount, HostArray(ordinates, ordinateCount),
                            HostArray(abscissas, abscissaCount)};
  if (callMode == 1) {
    const SplineFitResult fit = SplineFit(points, method, work, workLength);
    if (fit.outcome != SplineFitOutcome::kFitted) {
      SendSplineFitMessage(messages, fit, workLength);
      status = kStatusRefused;
      return;
    }
    status = kStatusDone;
    return;
  }
  if (!EvaluationRequested(callMode)) {
    status = kStatusRefused;
    return;
  }
  // Only callMode 3 and 4 report the slope.
  const bool withSlope = callMode != 0;
  const SplineValue spline =
      SplineEvaluate(state, points, xEval, HostArray(work, workLength), withSlope);
  if (spline.outcome == SplineOutcome::kRefused) {
    status = kStatusRefused;
    return;
  }
  yEval = spline.value;
  if (withSlope) {
    WriteDerivativeRow(derivatives, leadingDimension, ordinateCount, abscissaCount, spline.slope);
  }
  status = StatusOf(spline.outcome);
}

}  // namespace jq

#endif  // JQPROC_INTERFACE_SPLINE_BODY_H_
