// math/'s cube root, logarithm, power and tanh evaluated by MPFR instead: the double nearest to
// the exact value, as the functions of math/ promise. Linked in place of jq_math, it gives the
// procedures' arithmetic with reference functions, whose results the library must reproduce bit
// for bit.
#include <mpfr.h>

#include "math/cbrt.h"
#include "math/elementary.h"
#include "tests/math/mpfr_check.h"

namespace jq::math {
namespace {

double Unary(int (*function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  const mathcheck::Function f{.name = "", .mpfrUnary = function};
  return mathcheck::Reference(f, {x, 0.0});
}

}  // namespace

double Cbrt(double x) { return Unary(mpfr_cbrt, x); }
double Log(double x) { return Unary(mpfr_log, x); }
double Tanh(double x) { return Unary(mpfr_tanh, x); }

double Pow(double x, double y) {
  const mathcheck::Function f{.name = "", .mpfrBinary = mpfr_pow};
  return mathcheck::Reference(f, {x, y});
}

}  // namespace jq::math
