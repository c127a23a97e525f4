// Evaluation of a fitted spline from its knots and its coefficient table.
#ifndef JQPROC_SPLINE_SPLINE_EVALUATION_H_
#define JQPROC_SPLINE_SPLINE_EVALUATION_H_

#include <cstdint>

namespace jq {

struct SplineValue {
  double value;
  double slope;
  std::int64_t resultCode;  // 1, or 2 when xEval lies above the last knot or is NaN
};

// Evaluates the spline with knots knotX[0 .. n-1] (ascending, n >= 2) and coefficient table
// table[0 .. 4(n-1)) at xEval. The piece is the first i with knotX[i+1] >= xEval (result code 1;
// a point below the first knot uses piece 0); when none qualifies the last piece is extended
// (result code 2). Reads nothing outside those two arrays.
SplineValue EvaluateSpline(std::int64_t n, const double* knotX, const double* table, double xEval);

}  // namespace jq

#endif  // JQPROC_SPLINE_SPLINE_EVALUATION_H_
