// Evaluation of a fitted spline from its knots and its coefficient table.
#ifndef JQPROC_SPLINE_SPLINE_EVALUATION_H_
#define JQPROC_SPLINE_SPLINE_EVALUATION_H_

#include <cstdint>

namespace jq {

// How an evaluation of the spline went.
enum class SplineOutcome {
  kOnPiece,         // xEval on a piece, or below the first knot (the first piece extended)
  kBeyondLastKnot,  // xEval above the last knot or NaN: the last piece extended
  kRefused,         // nothing evaluated: too few points, or a table too short for them
};

struct SplinePiece {
  std::int64_t index;     // 0-based: the piece from knotX[index] to knotX[index + 1]
  SplineOutcome outcome;  // kOnPiece or kBeyondLastKnot
};

// The piece of the spline with knots knotX[0 .. n-1] (n >= 2) that holds xEval: the first i with
// knotX[i+1] >= xEval (kOnPiece; a point below the first knot uses piece 0); when none
// qualifies, the last piece, extended (kBeyondLastKnot). Reads only knotX[1 .. n-1].
SplinePiece FindPiece(std::int64_t n, const double* knotX, double xEval);

// The same piece as FindPiece, found faster for a caller that keeps the last piece it found:
// knotX[0 .. n-1] must ascend without NaN (knotX[i] <= knotX[i+1] for every pair). The guess
// is taken when it is a piece of these knots, its right knot is >= xEval and the knot on its
// left is < xEval: every earlier right knot is then below xEval, so the guess is the first piece
// that qualifies. Otherwise the pieces are searched from the first, as FindPiece does.
SplinePiece FindPieceFrom(std::int64_t guess, std::int64_t n, const double* knotX, double xEval);

// The value at xEval of the cubic of the given piece, from the piece's four coefficients
// table[4 index .. 4 index + 3] in the normalised position t. Reads knotX[index], knotX[index+1].
// Written once for double and for a number type that carries derivatives (of the table's
// entries and xEval).
template <class V>
V PieceValueOf(const double* knotX, const V* table, std::int64_t index, const V& xEval) {
  const V* const c = table + 4 * index;
  const double a = knotX[index];
  const double h = knotX[index + 1] - a;
  const V dx = xEval - a;
  const V t = dx / h;
  // y = ((c3 t + c2) t + c1) t + c0
  return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}
double PieceValue(const double* knotX, const double* table, std::int64_t index, double xEval);

// The slope dy/dx at xEval of the cubic of the given piece; reads what PieceValue reads.
double PieceSlope(const double* knotX, const double* table, std::int64_t index, double xEval);

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_EVALUATION_H_
