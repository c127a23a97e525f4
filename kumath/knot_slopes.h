// Knot slopes of the three spline methods, and the coefficient table built from them.
//
// Arrays here are 0-based: knots x[0] < ... < x[n-1] with values y[k], interval widths
// h[k] = x[k+1] - x[k] and secant slopes m[k] = (y[k+1] - y[k]) / h[k], k = 0 .. n-2.
// Every method needs n >= 3; the front end answers n = 2 with the straight line.
#ifndef JQPROC_KUMATH_KNOT_SLOPES_H_
#define JQPROC_KUMATH_KNOT_SLOPES_H_

#include <cstdint>

namespace jq::kumath {

// Produces the slope d[k] of the spline at every knot. scratch holds n doubles the method may
// overwrite; it does not overlap d.
using KnotSlopes = void (*)(std::int64_t n, const double* y, const double* x, double* scratch,
                            double* d);

// Not-a-knot C2 cubic spline: n = 3 gives the parabola's slopes, n >= 4 solves the tridiagonal
// slope system whose end rows make the third derivative continuous at x[1] and x[n-2].
void NotAKnotSlopes(std::int64_t n, const double* y, const double* x, double* scratch, double* d);

// Shape-preserving piecewise cubic Hermite slopes (Fritsch-Carlson, Brodlie's weights): no
// overshoot, monotone data stays monotone. scratch is not used.
void ShapePreservingSlopes(std::int64_t n, const double* y, const double* x, double* scratch,
                           double* d);

// Natural C2 cubic spline: second derivative 0 at x[0] and x[n-1].
void NaturalSlopes(std::int64_t n, const double* y, const double* x, double* scratch, double* d);

// Writes the coefficient table of the n-1 pieces in Hermite form on the normalised position:
// piece i takes table[4i .. 4i+3] = c0, c1, c2, c3. d must not overlap table[0 .. 4(n-1)).
void HermiteTable(std::int64_t n, const double* y, const double* x, const double* d, double* table);

}  // namespace jq::kumath

#endif  // JQPROC_KUMATH_KNOT_SLOPES_H_
