// KMTH_SPLINE: the front end that fits the points by a method's knot slopes and turns them into
// the table.
#include "kumath/kumath.h"

#include <cstdint>

#include "kumath/knot_slopes.h"

// Layout of the 5n doubles of work: the table takes work[0 .. 4(n-1)), the knot slopes the n
// doubles after it, and a method's scratch (n doubles) lies inside the table's region, used up
// before the table is written over it. 4(n-1) >= n for n >= 2, and 4(n-1) + n <= 5n.
extern "C" KUMATH_EXPORT int32_t KMTH_SPLINE(const int64_t* n, const double* y, const double* x,
                                             double* work, const int64_t* methodCode) noexcept {
  const std::int64_t points = *n;
  if (points < 2) return KMTH_TOO_FEW_POINTS;
  double* const table = work;
  double* const slopes = work + 4 * (points - 1);
  double* const scratch = work;
  jq::kumath::FitTable(points, y, x, *methodCode, scratch, slopes, table);
  return KMTH_TABLE_WRITTEN;
}
