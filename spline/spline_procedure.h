// The spline procedure: fits a piecewise cubic through up to 20 tabulated points with the sibling
// library's KMTH_SPLINE and evaluates it and its slope.
#ifndef JQPROC_SPLINE_SPLINE_PROCEDURE_H_
#define JQPROC_SPLINE_SPLINE_PROCEDURE_H_

#include <cstdint>
#include <string_view>

namespace jq {

// The body of SU55IF_SPSPLINE. Every call first copies the n = pointCount points into the
// module's knot arrays (32 places; nothing is copied when n <= 0, n > 32, or n exceeds either
// table's size entry, ordinateCount or abscissaCount) and sorts them by
// abscissa with a stable bubble sort, the ordinates carried along.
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
// workspace or the point-limit message goes to the message engine (kind 0). When n < 2, or n
// exceeds a table's size entry, no fit exists: status 4, no message. Otherwise the first seven bytes of method select the fit
// ("Harwell" not-a-knot, "Hermite" shape-preserving, anything else natural), KMTH_SPLINE writes
// the table into work and status is 1. yEval and the derivative matrix are not written.
//
// Any other callMode: status 4 and nothing else is written.
void SplineProcedure(const std::int64_t& pointCount, const double* ordinates,
                     const std::int64_t& ordinateCount, const double* abscissas,
                     const std::int64_t& abscissaCount, const double& xEval, const char* method,
                     double& yEval, std::int64_t& status, double* work,
                     const std::int64_t& workLength, double* derivatives,
                     const std::int64_t& leadingDimension, const std::int64_t& callMode);

// The 255 blank-padded characters of the last refusal message (all blanks before the first).
std::string_view LastSplineMessage();

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_PROCEDURE_H_
