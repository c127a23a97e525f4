// The functions themselves: each a call through its entry (math/dispatch.h) to the evaluation of
// the path chosen. Apart from the evaluations, so that a build which supplies its own functions
// (the tests' reference ones) can still link the evaluations and the choice of path.
#include "math/cbrt.h"
#include "math/dispatch.h"
#include "math/elementary.h"

namespace jq::math {

double Log(double x) { return detail::g_entries.log.load(std::memory_order_relaxed)(x); }

double Pow(double x, double y) {
  return detail::g_entries.pow.load(std::memory_order_relaxed)(x, y);
}

double Tanh(double x) { return detail::g_entries.tanh.load(std::memory_order_relaxed)(x); }

double Cbrt(double x) { return detail::g_entries.cbrt.load(std::memory_order_relaxed)(x); }

}  // namespace jq::math
