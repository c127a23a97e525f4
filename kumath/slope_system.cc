#include "kumath/slope_system.h"

namespace jq::kumath {
namespace {

// Row k (0 < k < n-1): the first derivative of the Hermite pieces on either side of x[k] has a
// continuous derivative. Multiplied through by h[k-1] h[k]:
//   h[k] d[k-1] + 2 (h[k-1] + h[k]) d[k] + h[k-1] d[k+1] = 3 (h[k] m[k-1] + h[k-1] m[k])
SlopeRow InteriorRow(std::int64_t k, const double* y, const double* x) {
  const double hLeft = x[k] - x[k - 1];
  const double hRight = x[k + 1] - x[k];
  const double mLeft = (y[k] - y[k - 1]) / hLeft;
  const double mRight = (y[k + 1] - y[k]) / hRight;
  return {hRight, 2.0 * (hLeft + hRight), hLeft, 3.0 * (hRight * mLeft + hLeft * mRight)};
}

}  // namespace

void SolveSlopeSystem(std::int64_t n, const double* y, const double* x, const SlopeRow& first,
                      const SlopeRow& last, double* scratch, double* d) {
  // Thomas algorithm: scratch[k] is the eliminated super-diagonal of row k, d[k] first the
  // eliminated right-hand side, then the solution.
  double* const superEliminated = scratch;
  superEliminated[0] = first.super / first.diag;
  d[0] = first.rhs / first.diag;
  for (std::int64_t k = 1; k < n; ++k) {
    const SlopeRow row = k == n - 1 ? last : InteriorRow(k, y, x);
    const double pivot = row.diag - row.sub * superEliminated[k - 1];
    superEliminated[k] = row.super / pivot;
    d[k] = (row.rhs - row.sub * d[k - 1]) / pivot;
  }
  for (std::int64_t k = n - 2; k >= 0; --k) {
    d[k] = d[k] - superEliminated[k] * d[k + 1];
  }
}

}  // namespace jq::kumath
