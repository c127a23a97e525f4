// The spline: fits a piecewise cubic through up to 20 tabulated points with the sibling
// library's KMTH_SPLINE and evaluates it and its slope.
#ifndef JQPROC_SPLINE_SPLINE_PROCEDURE_H_
#define JQPROC_SPLINE_SPLINE_PROCEDURE_H_

#include <cstdint>
#include <span>

#include "math/taylor.h"
#include "spline/spline_evaluation.h"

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

// The value and slope of the spline at one abscissa, and how the evaluation went.
struct SplineValue {
  double value;
  double slope;
  SplineOutcome outcome;
};

// How a fit went: made, or why it was refused.
enum class SplineFitOutcome {
  kFitted,
  kWorkTooShort,    // 5n doubles needed, more than the work vector holds
  kTooManyPoints,   // more than kSplinePointLimit points
  kTooFewPoints,    // fewer than 2 points: no piece to fit
  kPointsNotHeld,   // the count exceeds what the tables hold, or the knot storage
  kEqualAbscissas,  // two points have one abscissa (equal as doubles, -0 and +0 too)
};

// The most points a fit takes.
inline constexpr std::int64_t kSplinePointLimit = 20;

struct SplineFitResult {
  SplineFitOutcome outcome = SplineFitOutcome::kFitted;
  std::int64_t requiredWork = 0;  // 5n, the work a fit of the n points needs (modulo 2^64)
  // Under kEqualAbscissas: the first point whose abscissa an earlier point has, that earlier
  // point (positions from 1, in the host's order), and the abscissa.
  std::int64_t firstEqual = 0;
  std::int64_t secondEqual = 0;
  double equalAbscissa = 0;
};

// Fits the spline through the points sorted by abscissa (a stable bubble sort, each ordinate
// kept with its abscissa) and writes its coefficient table to work: piece i of n-1 at
// work[4(i-1) .. 4(i-1)+3], the cubic in the normalised position t of the piece. The first
// seven bytes of method select the fit ("Harwell" not-a-knot, "Hermite" shape-preserving,
// anything else natural). Refused, with nothing written, tested in this order: when 5n exceeds
// workLength, else when n > kSplinePointLimit, else when n < 2 or the tables do not hold the
// points, else when two abscissas are equal.
SplineFitResult SplineFit(const SplinePoints& points, const char* method, double* work,
                          std::int64_t workLength);

// The spline at xEval from the points and the coefficient table of their fit: the first piece
// whose right knot is >= xEval (a point below the first knot uses the first piece), else the
// last piece, extended. The slope is formed only `withSlope` (else 0). Refused when there are
// fewer than 2 points, the tables do not hold them, or the table is shorter than the 4(n-1)
// doubles of their pieces.
SplineValue SplineEvaluate(SplineState& state, const SplinePoints& points, double xEval,
                           std::span<const double> table, bool withSlope);

// The spline's value at xEval with its gradient and Hessian with respect to xEval and the
// ordinates: seed 0 is xEval, seed 1 + k the ordinate points.ordinates[k] in the host's order
// (n + 1 seeds). Set only under kFitted, the fit's refusals being those of SplineFit.
struct SplineDerivatives {
  SplineFitOutcome fit = SplineFitOutcome::kFitted;
  SplineOutcome evaluation = SplineOutcome::kRefused;
  math::Derivatives value;
};

// Fits and evaluates as SplineFit and SplineEvaluate do, and differentiates the value through
// the same operations. The not-a-knot and natural fits are linear in the ordinates; the
// shape-preserving one is not, and where one of its branches switches (a secant changing sign,
// an end slope's limit taking hold) the derivatives are those of the branch taken. At an inner
// knot the piece on its left is differentiated.
SplineDerivatives SplineValueDerivatives(const SplinePoints& points, const char* method,
                                         double xEval);

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_PROCEDURE_H_
