// Natural cubic spline in the slope form: the end rows set the second derivative of the first
// and the last piece to 0 at x[0] and x[n-1].
#include "kumath/knot_slopes.h"
#include "kumath/slope_system.h"

namespace jq::kumath {

void NaturalSlopes(std::int64_t n, const double* y, const double* x, double* scratch, double* d) {
  const double m0 = (y[1] - y[0]) / (x[1] - x[0]);
  const double mLast = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  // 2 d[0] + d[1] = 3 m[0]
  const SlopeRow first{0.0, 2.0, 1.0, 3.0 * m0};
  // d[n-2] + 2 d[n-1] = 3 m[n-2]
  const SlopeRow last{1.0, 2.0, 0.0, 3.0 * mLast};
  SolveSlopeSystem(n, y, x, first, last, scratch, d);
}

}  // namespace jq::kumath
