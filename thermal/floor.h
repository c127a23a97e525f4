// The floor every stage of the exchanger sizing applies.
#ifndef JQPROC_THERMAL_FLOOR_H_
#define JQPROC_THERMAL_FLOOR_H_

namespace jq {

// max(x, bound) in which a NaN x also gives the bound, so a floored quantity is never NaN.
inline double AtLeast(double x, double bound) { return x > bound ? x : bound; }

}  // namespace jq

#endif  // JQPROC_THERMAL_FLOOR_H_
