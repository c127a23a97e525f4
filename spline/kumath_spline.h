// The sibling library's routine that the spline procedure's fitting call relies on.
//
// KMTH_SPLINE (kumath.so / kumath.dll, imported at load time) fills the coefficient table of the
// n-1 pieces at the start of the work vector: piece i (1-based) holds c0..c3 at work elements
// 4(i-1)+1 .. 4(i-1)+4, the cubic in the normalised position t of the piece. It may use the rest
// of the 5n doubles freely. Its return value is not examined here.
#ifndef JQPROC_SPLINE_KUMATH_SPLINE_H_
#define JQPROC_SPLINE_KUMATH_SPLINE_H_

#include "kumath/kumath.h"

#endif  // JQPROC_SPLINE_KUMATH_SPLINE_H_
