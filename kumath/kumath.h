// kumath — the sibling math library of JqProc: cubic spline coefficients for tabulated points.
//
// kumath (kumath.so / kumath.dll) exports exactly one routine, KMTH_SPLINE, with C linkage and
// every argument by reference. JqProc imports it at load time.
#ifndef JQPROC_KUMATH_KUMATH_H_
#define JQPROC_KUMATH_KUMATH_H_

#include <stdint.h>

#if defined(_WIN32)
#define KUMATH_EXPORT
#else
#define KUMATH_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define KUMATH_NOEXCEPT noexcept
extern "C" {
#else
#define KUMATH_NOEXCEPT
#endif

// Method codes.
enum {
  KMTH_NOT_A_KNOT = 1,        // C2 cubic spline, third derivative continuous at x(2) and x(n-1)
  KMTH_SHAPE_PRESERVING = 2,  // piecewise cubic Hermite, Fritsch-Carlson slopes, Brodlie weights
  KMTH_NATURAL = 3            // C2 cubic spline, second derivative 0 at x(1) and x(n)
};

// Return values of KMTH_SPLINE.
enum {
  KMTH_TABLE_WRITTEN = 0,  // the coefficient table is in work
  KMTH_TOO_FEW_POINTS = 1  // n < 2: no piece exists and nothing was written
};

// Fits a piecewise cubic through the n points (x(k), y(k)), x ascending, and writes its
// coefficient table to work. Piece i (i = 1 .. n-1) spans x(i) .. x(i+1); its coefficients
// c0, c1, c2, c3 are work elements 4(i-1)+1 .. 4(i-1)+4 (1-based), and on it the spline is
//   c0 + c1 t + c2 t^2 + c3 t^3   with   t = (x - x(i)) / (x(i+1) - x(i)).
// methodCode selects the knot slopes: KMTH_NOT_A_KNOT, KMTH_SHAPE_PRESERVING, and any other
// value KMTH_NATURAL. With n = 2 every method gives the straight line; the not-a-knot spline
// through 3 points is the parabola through them.
//
// work must hold 5n doubles; the routine writes only those (the part past the table is its
// scratch space) and allocates nothing. With n < 2 nothing is written. Equal abscissas give
// IEEE infinities or NaN in the table; nothing traps in the default floating-point environment.
KUMATH_EXPORT int32_t KMTH_SPLINE(const int64_t* n, const double* y, const double* x, double* work,
                                  const int64_t* methodCode) KUMATH_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // JQPROC_KUMATH_KUMATH_H_
