// KMTH_SPLINE: the front end that picks a method's knot slopes and turns them into the table.
#include "kumath/kumath.h"

#include <cstdint>

#include "kumath/knot_slopes.h"

namespace jq::kumath {
namespace {

KnotSlopes SlopesFor(std::int64_t methodCode) {
  switch (methodCode) {
    case KMTH_NOT_A_KNOT:
      return &NotAKnotSlopes;
    case KMTH_SHAPE_PRESERVING:
      return &ShapePreservingSlopes;
    default:
      return &NaturalSlopes;
  }
}

// Two points: every method gives the straight line, d[0] = d[1] = m[0].
void LineSlopes(const double* y, const double* x, double* d) {
  const double m = (y[1] - y[0]) / (x[1] - x[0]);
  d[0] = m;
  d[1] = m;
}

}  // namespace
}  // namespace jq::kumath

// Layout of the 5n doubles of work: the table takes work[0 .. 4(n-1)), the knot slopes the n
// doubles after it, and a method's scratch (n doubles) lies inside the table's region, used up
// before the table is written over it. 4(n-1) >= n for n >= 2, and 4(n-1) + n <= 5n.
extern "C" KUMATH_EXPORT int32_t KMTH_SPLINE(const int64_t* n, const double* y, const double* x,
                                             double* work, const int64_t* methodCode) noexcept {
  using namespace jq::kumath;
  const std::int64_t points = *n;
  if (points < 2) return KMTH_TOO_FEW_POINTS;
  double* const table = work;
  double* const slopes = work + 4 * (points - 1);
  double* const scratch = work;
  if (points == 2) {
    LineSlopes(y, x, slopes);
  } else {
    const KnotSlopes methodSlopes = SlopesFor(*methodCode);
    methodSlopes(points, y, x, scratch, slopes);
  }
  HermiteTable(points, y, x, slopes, table);
  return KMTH_TABLE_WRITTEN;
}
