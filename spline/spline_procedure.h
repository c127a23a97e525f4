// The spline: fits a piecewise cubic through up to 20 tabulated points with the sibling
// library's KMTH_SPLINE and evaluates it and its slope.
#ifndef JQPROC_SPLINE_SPLINE_PROCEDURE_H_
#define JQPROC_SPLINE_SPLINE_PROCEDURE_H_

#include <cstdint>
#include <span>

#include "messages/su_print.h"

namespace jq {

// What the spline keeps from one call to the next.
struct SplineState {
  // The piece the last evaluation on ascending abscissas found: the first guess of the next. A
  // guess only speeds the search up; the piece found is always the first that qualifies.
  std::int64_t lastPiece = 0;
};

// The points of a call as the host's tables hold them, in the host's order: the count n the
// host gives and the two tables, each as long as the host says it is. The points are used only
// when both tables hold n of them and n <= 32; a call with other points is refused.
struct SplinePoints {
  std::int64_t count;
  std::span<const double> ordinates;
  std::span<const double> abscissas;
};

// The value and slope of the spline at one abscissa, with the call's status: 1, 2 when the
// abscissa lies above the last knot or is NaN (the last piece extended), 4 when nothing was
// evaluated.
struct SplineValue {
  double value;
  double slope;
  std::int64_t status;
};

// Fits the spline through the points sorted by abscissa (a stable bubble sort, each ordinate
// kept with its abscissa) and writes its coefficient table to work: piece i of n-1 at
// work[4(i-1) .. 4(i-1)+3], the cubic in the normalised position t of the piece. The first
// seven bytes of method select the fit ("Harwell" not-a-knot, "Hermite" shape-preserving,
// anything else natural). Returns 1, or 4 with nothing written, tested in this order: when 5n
// exceeds workLength, or else when n > 20, after sending the workspace or the point-limit
// message to `messages` (kind 0); with no message when n < 2 or the tables do not hold the
// points; when two abscissas are equal as doubles (-0 and +0 too), after sending a message
// (kind 0) that names the first point whose abscissa an earlier point has, that earlier point
// (positions 1-based, in the host's order) and the abscissa.
std::int64_t SplineFit(MessageState& messages, const SplinePoints& points, const char* method,
                       double* work, std::int64_t workLength);

// The spline at xEval from the points and the coefficient table of their fit: the first piece
// whose right knot is >= xEval (a point below the first knot uses the first piece), else the
// last piece, extended. The slope is formed only `withSlope` (else 0). Status 4 when there are
// fewer than 2 points, the tables do not hold them, or the table is shorter than the 4(n-1)
// doubles of their pieces.
SplineValue SplineEvaluate(SplineState& state, const SplinePoints& points, double xEval,
                           std::span<const double> table, bool withSlope);

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_PROCEDURE_H_
