// Not-a-knot end conditions after C. de Boor, A Practical Guide to Splines (1978), ch. IV
// (CUBSPL), in the slope form: the first and last rows are the third-derivative continuity at
// x[1] and x[n-2] with the neighbouring interior row eliminated.
#include "kumath/knot_slopes.h"
#include "kumath/slope_system.h"

namespace jq::kumath {
namespace {

// n = 3: both conditions sit at x[1] and the spline is the parabola through the three points.
// With c its second divided difference, p'(x) = m[0] + c (2x - x[0] - x[1]).
void ParabolaSlopes(const double* y, const double* x, double* d) {
  const double h0 = x[1] - x[0];
  const double h1 = x[2] - x[1];
  const double m0 = (y[1] - y[0]) / h0;
  const double m1 = (y[2] - y[1]) / h1;
  // c = (m[1] - m[0]) / (h[0] + h[1])
  const double c = (m1 - m0) / (h0 + h1);
  // d[0] = m[0] - c h[0],  d[1] = m[0] + c h[0],  d[2] = m[1] + c h[1]
  d[0] = m0 - c * h0;
  d[1] = m0 + c * h0;
  d[2] = m1 + c * h1;
}

}  // namespace

void NotAKnotSlopes(std::int64_t n, const double* y, const double* x, double* scratch, double* d) {
  if (n == 3) {
    ParabolaSlopes(y, x, d);
    return;
  }
  const double h0 = x[1] - x[0];
  const double h1 = x[2] - x[1];
  const double m0 = (y[1] - y[0]) / h0;
  const double m1 = (y[2] - y[1]) / h1;
  // h[1] d[0] + (h[0] + h[1]) d[1]
  //   = ((h[0] + 2 (h[0] + h[1])) h[1] m[0] + h[0]^2 m[1]) / (h[0] + h[1])
  const SlopeRow first{0.0, h1, h0 + h1,
                       ((h0 + 2.0 * (h0 + h1)) * h1 * m0 + h0 * h0 * m1) / (h0 + h1)};

  const double hA = x[n - 2] - x[n - 3];  // h[n-3]
  const double hB = x[n - 1] - x[n - 2];  // h[n-2]
  const double mA = (y[n - 2] - y[n - 3]) / hA;
  const double mB = (y[n - 1] - y[n - 2]) / hB;
  // (h[n-3] + h[n-2]) d[n-2] + h[n-3] d[n-1]
  //   = (h[n-2]^2 m[n-3] + (2 (h[n-3] + h[n-2]) + h[n-2]) h[n-3] m[n-2]) / (h[n-3] + h[n-2])
  const SlopeRow last{hA + hB, hA, 0.0,
                      (hB * hB * mA + (2.0 * (hA + hB) + hB) * hA * mB) / (hA + hB)};

  SolveSlopeSystem(n, y, x, first, last, scratch, d);
}

}  // namespace jq::kumath
