#include "spline/spline_evaluation.h"

namespace jq {

// ">=": a knot belongs to the piece it ends, so an inner knot is evaluated at t = 1 of the piece
// on its left; a NaN xEval satisfies no comparison and gets the last piece with the warning.
SplinePiece FindPiece(std::int64_t n, const double* knotX, double xEval) {
  for (std::int64_t k = 0; k < n - 1; ++k) {
    if (knotX[k + 1] >= xEval) return {k, SplineOutcome::kOnPiece};
  }
  return {n - 2, SplineOutcome::kBeyondLastKnot};
}

SplinePiece FindPieceFrom(std::int64_t guess, std::int64_t n, const double* knotX, double xEval) {
  if (guess >= 0 && guess < n - 1 && knotX[guess + 1] >= xEval &&
      (guess == 0 || knotX[guess] < xEval)) {
    return {guess, SplineOutcome::kOnPiece};
  }
  return FindPiece(n, knotX, xEval);
}

double PieceValue(const double* knotX, const double* table, std::int64_t index, double xEval) {
  return PieceValueOf(knotX, table, index, xEval);
}

double PieceSlope(const double* knotX, const double* table, std::int64_t index, double xEval) {
  const double* const c = table + 4 * index;
  const double a = knotX[index];
  const double h = knotX[index + 1] - a;
  const double dx = xEval - a;
  // dy/dx = (c1/h + (c2/h^2) (2 dx)) + (c3/h^3) (3 dx^2). The cubic term's 3 (a^2 + xEval^2)
  // - 6 a xEval is the same quantity, but it cancels catastrophically far from the origin.
  return (c[1] / h + (c[2] / (h * h)) * (2.0 * dx)) + (c[3] / ((h * h) * h)) * (3.0 * (dx * dx));
}

}  // namespace jq
