// The floors the stages of the exchanger sizing apply.
#ifndef JQPROC_THERMAL_FLOOR_H_
#define JQPROC_THERMAL_FLOOR_H_

namespace jq {

// max(x, bound) in which a NaN x also gives the bound: for the shell count's own degenerate
// cases, where a NaN stands for a geometry outside a formula's domain.
template <class T>
T AtLeast(const T& x, double bound) {
  return x > bound ? x : T(bound);
}

// max(x, bound) for a number, a NaN staying NaN: the floors of the zone analysis keep a crossed
// or touching exchanger finite, but never turn an undefined one into a finite, meaningless value.
template <class T>
T NumberAtLeast(const T& x, double bound) {
  return x < bound ? T(bound) : x;
}

}  // namespace jq

#endif  // JQPROC_THERMAL_FLOOR_H_
