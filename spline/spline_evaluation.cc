#include "spline/spline_evaluation.h"

namespace jq {

SplineValue EvaluateSpline(std::int64_t n, const double* knotX, const double* table, double xEval) {
  std::int64_t i = 0;
  std::int64_t resultCode = 2;
  for (std::int64_t k = 0; k < n - 1; ++k) {
    if (knotX[k + 1] >= xEval) {
      i = k;
      resultCode = 1;
      break;
    }
  }
  if (resultCode == 2) i = n - 2;

  const double* const c = table + 4 * i;
  const double a = knotX[i];
  const double h = knotX[i + 1] - a;
  const double dx = xEval - a;
  const double t = dx / h;
  // y = ((c3 t + c2) t + c1) t + c0
  const double value = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
  // dy/dx = (c1/h + (c2/h^2) (2 dx)) + (c3/h^3) (3 (a^2 + xEval^2) - 6 a xEval)
  const double slope = (c[1] / h + (c[2] / (h * h)) * (2.0 * dx)) +
                       (c[3] / ((h * h) * h)) * (3.0 * (a * a + xEval * xEval) - 6.0 * a * xEval);
  return {value, slope, resultCode};
}

}  // namespace jq
