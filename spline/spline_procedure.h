// The spline procedure: fits a piecewise cubic through up to 20 tabulated points with the sibling
// library's KMTH_SPLINE and evaluates it and its slope.
#ifndef JQPROC_SPLINE_SPLINE_PROCEDURE_H_
#define JQPROC_SPLINE_SPLINE_PROCEDURE_H_

#include <cstdint>

#include "messages/su_print.h"

namespace jq {

// What the spline keeps from one call to the next.
struct SplineState {
  // The piece the last evaluation on ascending abscissas found: the first guess of the next. A
  // guess only speeds the search up; the piece found is always the first that qualifies.
  std::int64_t lastPiece = 0;
};

// The body of SU55IF_SPSPLINE. A call works on the n = pointCount points sorted by abscissa
// with a stable bubble sort, the ordinates carried along: it copies them into knot arrays of
// its own (32 places; nothing is copied when n <= 0, n > 32, or n exceeds either table's size
// entry, ordinateCount or abscissaCount) and sorts the copy. An evaluation whose abscissas have
// no pair x[i] > x[i+1] reads them in place instead, which the sort would leave unchanged.
//
// callMode 0, 3, 4: evaluates the spline at xEval from the knots and the coefficient table at
// the start of work (piece i of n-1 at work[4(i-1) .. 4(i-1)+3], the cubic in the normalised
// position), writes yEval and sets status 1, or 2 when xEval lies above the last knot or is NaN
// (the last piece extended). callMode 3 and 4 also write row 1 of the derivative matrix
// (column stride leadingDimension) for columns 1 .. ordinateCount + abscissaCount + 3: the
// slope in the column of xEval, ordinateCount + abscissaCount + 2, and 0 in every other column.
// With n < 2, n > 32, n beyond a table's size entry, or a work length below the 4(n-1) doubles
// of the table: status 4 and nothing else is written.
//
// callMode 1: fits. When 5n exceeds workLength, or else when n > 20, status is 4 and the
// workspace or the point-limit message goes to `messages` (kind 0). When n < 2, or n exceeds a
// table's size entry, no fit exists: status 4, no message. Otherwise the first seven bytes of
// method select the fit ("Harwell" not-a-knot, "Hermite" shape-preserving, anything else natural),
// KMTH_SPLINE writes the table into work and status is 1. yEval and the derivative matrix are not
// written.
//
// Any other callMode: status 4 and nothing else is written.
void SplineProcedure(SplineState& state, MessageState& messages, const std::int64_t& pointCount,
                     const double* ordinates, const std::int64_t& ordinateCount,
                     const double* abscissas, const std::int64_t& abscissaCount,
                     const double& xEval, const char* method, double& yEval, std::int64_t& status,
                     double* work, const std::int64_t& workLength, double* derivatives,
                     const std::int64_t& leadingDimension, const std::int64_t& callMode);

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_PROCEDURE_H_
