// F. N. Fritsch and R. E. Carlson, Monotone piecewise cubic interpolation, SIAM J. Numer. Anal.
// 17 (1980) 238-246, with K. W. Brodlie's weighted harmonic mean (1980) at interior knots and a
// one-sided three-point formula at the ends, limited so that it keeps the end secant's shape.
#include <cmath>

#include "kumath/knot_slopes.h"

namespace jq::kumath {
namespace {

// Both strictly positive or both strictly negative; false when either is 0 or NaN.
bool StrictlySameSign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

// The sign of a (-1, 0 or +1) equals the sign of b; false when either is NaN.
bool SignsEqual(double a, double b) { return StrictlySameSign(a, b) || (a == 0.0 && b == 0.0); }

// End slope from the end interval (h, m) and its neighbour (hNext, mNext):
//   d = ((2 h + hNext) m - h mNext) / (h + hNext),
// 0 when its sign differs from m's, limited to 3 m when m and mNext differ in sign.
double EndSlope(double h, double hNext, double m, double mNext) {
  const double d = ((2.0 * h + hNext) * m - h * mNext) / (h + hNext);
  if (!SignsEqual(d, m)) return 0.0;
  if (!SignsEqual(m, mNext) && std::fabs(d) > std::fabs(3.0 * m)) return 3.0 * m;
  return d;
}

}  // namespace

void ShapePreservingSlopes(std::int64_t n, const double* y, const double* x, double* scratch,
                           double* d) {
  (void)scratch;
  for (std::int64_t k = 1; k < n - 1; ++k) {
    const double hLeft = x[k] - x[k - 1];
    const double hRight = x[k + 1] - x[k];
    const double mLeft = (y[k] - y[k - 1]) / hLeft;
    const double mRight = (y[k + 1] - y[k]) / hRight;
    if (!StrictlySameSign(mLeft, mRight)) {
      d[k] = 0.0;  // a local extremum or a flat secant: the slope is 0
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

}  // namespace jq::kumath
