// The tridiagonal system of the knot slopes of a C2 cubic spline.
#ifndef JQPROC_KUMATH_SLOPE_SYSTEM_H_
#define JQPROC_KUMATH_SLOPE_SYSTEM_H_

#include <cstdint>

namespace jq::kumath {

// One row of the system: sub d[k-1] + diag d[k] + super d[k+1] = rhs.
struct SlopeRow {
  double sub;
  double diag;
  double super;
  double rhs;
};

// Solves for the slopes d[0 .. n-1] (n >= 2) of the C2 cubic spline through (x, y) whose end
// conditions are the rows `first` (its sub is ignored) and `last` (its super is ignored). The
// interior rows are continuity of the second derivative at x[1] .. x[n-2]. Eliminates without
// pivoting: every pivot stays nonzero for ascending knots with the not-a-knot and natural end
// rows. scratch holds n doubles and must not overlap d.
void SolveSlopeSystem(std::int64_t n, const double* y, const double* x, const SlopeRow& first,
                      const SlopeRow& last, double* scratch, double* d);

}  // namespace jq::kumath

#endif  // JQPROC_KUMATH_SLOPE_SYSTEM_H_
