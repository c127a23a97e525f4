// Knot slopes of the three spline methods, and the coefficient table built from them.
//
// Arrays here are 0-based: knots x[0] < ... < x[n-1] with values y[k], interval widths
// h[k] = x[k+1] - x[k] and secant slopes m[k] = (y[k+1] - y[k]) / h[k], k = 0 .. n-2.
// Every method needs n >= 3; the front end answers n = 2 with the straight line.
//
// Written once for the values' number type V: double for the fit itself, or a number that
// carries derivatives with respect to the ordinates (the abscissas stay double). A V supports
// the arithmetic of double, comparison with a double by its value, construction from a double,
// and an Abs found by argument-dependent lookup. The double fit performs the same operations in
// the same order whichever caller instantiates it.
#ifndef JQPROC_KUMATH_KNOT_SLOPES_H_
#define JQPROC_KUMATH_KNOT_SLOPES_H_

#include <cmath>
#include <cstdint>

#include "kumath/kumath.h"

namespace jq::kumath {

inline double Abs(double a) { return std::fabs(a); }

// One row of the tridiagonal slope system: sub d[k-1] + diag d[k] + super d[k+1] = rhs. The
// coefficients depend on the abscissas only, the right-hand side on the ordinates too.
template <class V>
struct SlopeRow {
  double sub;
  double diag;
  double super;
  V rhs;
};

// Row k (0 < k < n-1): the first derivative of the Hermite pieces on either side of x[k] has a
// continuous derivative. Multiplied through by h[k-1] h[k]:
//   h[k] d[k-1] + 2 (h[k-1] + h[k]) d[k] + h[k-1] d[k+1] = 3 (h[k] m[k-1] + h[k-1] m[k])
template <class V>
SlopeRow<V> InteriorRow(std::int64_t k, const V* y, const double* x) {
  const double hLeft = x[k] - x[k - 1];
  const double hRight = x[k + 1] - x[k];
  const V mLeft = (y[k] - y[k - 1]) / hLeft;
  const V mRight = (y[k + 1] - y[k]) / hRight;
  return {hRight, 2.0 * (hLeft + hRight), hLeft, 3.0 * (hRight * mLeft + hLeft * mRight)};
}

// Solves for the slopes d[0 .. n-1] (n >= 2) of the C2 cubic spline through (x, y) whose end
// conditions are the rows `first` (its sub is ignored) and `last` (its super is ignored). The
// interior rows are continuity of the second derivative at x[1] .. x[n-2]. Eliminates without
// pivoting: every pivot stays nonzero for ascending knots with the not-a-knot and natural end
// rows. scratch holds n doubles and must not overlap d.
template <class V>
void SolveSlopeSystem(std::int64_t n, const V* y, const double* x, const SlopeRow<V>& first,
                      const SlopeRow<V>& last, double* scratch, V* d) {
  // Thomas algorithm: scratch[k] is the eliminated super-diagonal of row k, d[k] first the
  // eliminated right-hand side, then the solution.
  double* const superEliminated = scratch;
  superEliminated[0] = first.super / first.diag;
  d[0] = first.rhs / first.diag;
  for (std::int64_t k = 1; k < n; ++k) {
    const SlopeRow<V> row = k == n - 1 ? last : InteriorRow(k, y, x);
    const double pivot = row.diag - row.sub * superEliminated[k - 1];
    superEliminated[k] = row.super / pivot;
    d[k] = (row.rhs - row.sub * d[k - 1]) / pivot;
  }
  for (std::int64_t k = n - 2; k >= 0; --k) {
    d[k] = d[k] - superEliminated[k] * d[k + 1];
  }
}

// Not-a-knot C2 cubic spline after C. de Boor, A Practical Guide to Splines (1978), ch. IV
// (CUBSPL), in the slope form: the first and last rows are the third-derivative continuity at
// x[1] and x[n-2] with the neighbouring interior row eliminated. n = 3 gives the parabola's
// slopes: both conditions sit at x[1]. scratch holds n doubles.
template <class V>
void NotAKnotSlopes(std::int64_t n, const V* y, const double* x, double* scratch, V* d) {
  const double h0 = x[1] - x[0];
  const double h1 = x[2] - x[1];
  const V m0 = (y[1] - y[0]) / h0;
  const V m1 = (y[2] - y[1]) / h1;
  if (n == 3) {
    // With c the second divided difference, p'(x) = m[0] + c (2x - x[0] - x[1]):
    // c = (m[1] - m[0]) / (h[0] + h[1]),
    // d[0] = m[0] - c h[0],  d[1] = m[0] + c h[0],  d[2] = m[1] + c h[1]
    const V c = (m1 - m0) / (h0 + h1);
    d[0] = m0 - c * h0;
    d[1] = m0 + c * h0;
    d[2] = m1 + c * h1;
    return;
  }
  // h[1] d[0] + (h[0] + h[1]) d[1]
  //   = ((h[0] + 2 (h[0] + h[1])) h[1] m[0] + h[0]^2 m[1]) / (h[0] + h[1])
  const SlopeRow<V> first{0.0, h1, h0 + h1,
                          ((h0 + 2.0 * (h0 + h1)) * h1 * m0 + h0 * h0 * m1) / (h0 + h1)};

  const double hA = x[n - 2] - x[n - 3];  // h[n-3]
  const double hB = x[n - 1] - x[n - 2];  // h[n-2]
  const V mA = (y[n - 2] - y[n - 3]) / hA;
  const V mB = (y[n - 1] - y[n - 2]) / hB;
  // (h[n-3] + h[n-2]) d[n-2] + h[n-3] d[n-1]
  //   = (h[n-2]^2 m[n-3] + (2 (h[n-3] + h[n-2]) + h[n-2]) h[n-3] m[n-2]) / (h[n-3] + h[n-2])
  const SlopeRow<V> last{hA + hB, hA, 0.0,
                         (hB * hB * mA + (2.0 * (hA + hB) + hB) * hA * mB) / (hA + hB)};

  SolveSlopeSystem(n, y, x, first, last, scratch, d);
}

// Natural cubic spline in the slope form: the end rows set the second derivative of the first
// and the last piece to 0 at x[0] and x[n-1]. scratch holds n doubles.
template <class V>
void NaturalSlopes(std::int64_t n, const V* y, const double* x, double* scratch, V* d) {
  const V m0 = (y[1] - y[0]) / (x[1] - x[0]);
  const V mLast = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  // 2 d[0] + d[1] = 3 m[0]
  const SlopeRow<V> first{0.0, 2.0, 1.0, 3.0 * m0};
  // d[n-2] + 2 d[n-1] = 3 m[n-2]
  const SlopeRow<V> last{1.0, 2.0, 0.0, 3.0 * mLast};
  SolveSlopeSystem(n, y, x, first, last, scratch, d);
}

// Both strictly positive or both strictly negative; false when either is 0 or NaN.
template <class V>
bool StrictlySameSign(const V& a, const V& b) {
  return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0);
}

// The sign of a (-1, 0 or +1) equals the sign of b; false when either is NaN.
template <class V>
bool SignsEqual(const V& a, const V& b) {
  return StrictlySameSign(a, b) || (a == 0.0 && b == 0.0);
}

// End slope of the shape-preserving fit from the end interval (h, m) and its neighbour
// (hNext, mNext):
//   d = ((2 h + hNext) m - h mNext) / (h + hNext),
// 0 when its sign differs from m's, limited to 3 m when m and mNext differ in sign.
template <class V>
V EndSlope(double h, double hNext, const V& m, const V& mNext) {
  const V d = ((2.0 * h + hNext) * m - h * mNext) / (h + hNext);
  if (!SignsEqual(d, m)) return V(0.0);
  if (!SignsEqual(m, mNext) && Abs(d) > Abs(3.0 * m)) return 3.0 * m;
  return d;
}

// Shape-preserving piecewise cubic Hermite slopes after F. N. Fritsch and R. E. Carlson,
// Monotone piecewise cubic interpolation, SIAM J. Numer. Anal. 17 (1980) 238-246, with
// K. W. Brodlie's weighted harmonic mean (1980) at interior knots and a one-sided three-point
// formula at the ends, limited so that it keeps the end secant's shape: no overshoot, monotone
// data stays monotone.
template <class V>
void ShapePreservingSlopes(std::int64_t n, const V* y, const double* x, V* d) {
  for (std::int64_t k = 1; k < n - 1; ++k) {
    const double hLeft = x[k] - x[k - 1];
    const double hRight = x[k + 1] - x[k];
    const V mLeft = (y[k] - y[k - 1]) / hLeft;
    const V mRight = (y[k + 1] - y[k]) / hRight;
    if (!StrictlySameSign(mLeft, mRight)) {
      d[k] = V(0.0);  // a local extremum or a flat secant: the slope is 0
      continue;
    }
    // 1 / d[k] = (w1 / m[k-1] + w2 / m[k]) / (w1 + w2),
    // w1 = 2 h[k] + h[k-1], w2 = h[k] + 2 h[k-1]
    // Brodlie's pairing: the weight with twice the right-hand width goes with the left-hand
    // secant; swapped, they give a different fit.
    const double w1 = 2.0 * hRight + hLeft;
    const double w2 = hRight + 2.0 * hLeft;
    d[k] = (w1 + w2) / (w1 / mLeft + w2 / mRight);
  }
  const double h0 = x[1] - x[0];
  const double h1 = x[2] - x[1];
  d[0] = EndSlope(h0, h1, (y[1] - y[0]) / h0, (y[2] - y[1]) / h1);
  const double hB = x[n - 1] - x[n - 2];
  const double hA = x[n - 2] - x[n - 3];
  d[n - 1] = EndSlope(hB, hA, (y[n - 1] - y[n - 2]) / hB, (y[n - 2] - y[n - 3]) / hA);
}

// Writes the coefficient table of the n-1 pieces in Hermite form on the normalised position:
// piece i takes table[4i .. 4i+3] = c0, c1, c2, c3. d must not overlap table[0 .. 4(n-1)).
template <class V>
void HermiteTable(std::int64_t n, const V* y, const double* x, const V* d, V* table) {
  for (std::int64_t i = 0; i < n - 1; ++i) {
    const double h = x[i + 1] - x[i];
    const V delta = y[i + 1] - y[i];
    V* const c = table + 4 * i;
    // The cubic Hermite piece with values y[i], y[i+1] and slopes d[i], d[i+1], written in the
    // normalised position t = (x - x[i]) / h.
    c[0] = y[i];
    // c1 = h d[i]
    c[1] = h * d[i];
    // c2 = 3 delta - h (2 d[i] + d[i+1])
    c[2] = 3.0 * delta - h * (2.0 * d[i] + d[i + 1]);
    // c3 = h (d[i] + d[i+1]) - 2 delta
    c[3] = h * (d[i] + d[i + 1]) - 2.0 * delta;
  }
}

// The fit of n >= 2 points by the method of the code (KMTH_NOT_A_KNOT, KMTH_SHAPE_PRESERVING,
// anything else natural): the knot slopes into d, then the table. Two points give every method
// the straight line, d[0] = d[1] = m[0]. scratch holds n doubles and may lie inside the table's
// region, used up before the table is written; d must not overlap the table.
template <class V>
void FitTable(std::int64_t n, const V* y, const double* x, std::int64_t methodCode, double* scratch,
              V* d, V* table) {
  if (n == 2) {
    const V m = (y[1] - y[0]) / (x[1] - x[0]);
    d[0] = m;
    d[1] = m;
  } else if (methodCode == KMTH_NOT_A_KNOT) {
    NotAKnotSlopes(n, y, x, scratch, d);
  } else if (methodCode == KMTH_SHAPE_PRESERVING) {
    ShapePreservingSlopes(n, y, x, d);
  } else {
    NaturalSlopes(n, y, x, scratch, d);
  }
  HermiteTable(n, y, x, d, table);
}

}  // namespace jq::kumath

#endif  // JQPROC_KUMATH_KNOT_SLOPES_H_
