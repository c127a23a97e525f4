#include "kumath/knot_slopes.h"

namespace jq::kumath {

void HermiteTable(std::int64_t n, const double* y, const double* x, const double* d,
                  double* table) {
  for (std::int64_t i = 0; i < n - 1; ++i) {
    const double h = x[i + 1] - x[i];
    const double delta = y[i + 1] - y[i];
    double* const c = table + 4 * i;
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

}  // namespace jq::kumath
