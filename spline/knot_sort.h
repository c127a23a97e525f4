// The sort of the spline's points: abscissas ascending, each ordinate carried with its abscissa.
#ifndef JQPROC_SPLINE_KNOT_SORT_H_
#define JQPROC_SPLINE_KNOT_SORT_H_

#include <cstddef>
#include <span>
#include <utility>

namespace jq {

// Bubble sort of x, with y permuted alike (both of the same length). Pass p compares the pairs
// (i, i+1) below n-p and swaps only when x[i] > x[i+1]: the comparison is strict, so equal
// abscissas keep their given order and a NaN, which compares false, never moves. The sort stops
// after a pass without a swap. The points come from a host table of at most 32, where this is as
// fast as any other sort, and the order of ties is part of the result.
inline void SortKnots(std::span<double> x, std::span<double> y) {
  const std::size_t n = x.size();
  for (std::size_t pass = 1; pass < n; ++pass) {
    bool swapped = false;
    for (std::size_t i = 0; i < n - pass; ++i) {
      if (x[i] > x[i + 1]) {
        std::swap(x[i], x[i + 1]);
        std::swap(y[i], y[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

}  // namespace jq

#endif  // JQPROC_SPLINE_KNOT_SORT_H_
