// A reference for derivatives that shares nothing with the code it checks: Richardson-extrapolated
// central differences of the plain double function.
#ifndef JQPROC_TESTS_FINITE_DIFFERENCE_H_
#define JQPROC_TESTS_FINITE_DIFFERENCE_H_

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace jqtest {

using Function = std::function<double(const std::vector<double>&)>;

// Central differences with steps s, s/2, s/4 combined so that the error terms in s² and s⁴
// cancel, leaving O(s⁶).
inline double Extrapolated(double d1, double d2, double d4) {
  const double r12 = (4.0 * d2 - d1) / 3.0;
  const double r24 = (4.0 * d4 - d2) / 3.0;
  return (16.0 * r24 - r12) / 15.0;
}

// ∂f/∂x_i at x with the step `step` in input i.
inline double FirstDifference(const Function& f, std::vector<double> x, std::size_t i,
                              double step) {
  const double x0 = x[i];
  auto central = [&](double s) {
    x[i] = x0 + s;
    const double up = f(x);
    x[i] = x0 - s;
    const double down = f(x);
    x[i] = x0;
    return (up - down) / (2.0 * s);
  };
  return Extrapolated(central(step), central(step / 2.0), central(step / 4.0));
}

// ∂²f/∂x_i∂x_j at x with the steps of inputs i and j.
inline double SecondDifference(const Function& f, std::vector<double> x, std::size_t i,
                               std::size_t j, double stepI, double stepJ) {
  const double xi = x[i];
  const double xj = x[j];
  const double f0 = f(x);
  auto central = [&](double scale) {
    const double si = stepI * scale;
    const double sj = stepJ * scale;
    if (i == j) {
      x[i] = xi + si;
      const double up = f(x);
      x[i] = xi - si;
      const double down = f(x);
      x[i] = xi;
      return ((up - f0) + (down - f0)) / (si * si);
    }
    auto at = [&](double di, double dj) {
      x[i] = xi + di;
      x[j] = xj + dj;
      const double v = f(x);
      x[i] = xi;
      x[j] = xj;
      return v;
    };
    return ((at(si, sj) - at(si, -sj)) - (at(-si, sj) - at(-si, -sj))) / (4.0 * si * sj);
  };
  return Extrapolated(central(1.0), central(0.5), central(0.25));
}

// |actual - reference| within tolerance × (|reference| + floor): relative, with a floor for an
// entry that is exactly or nearly zero, scaled like the largest entry of its kind.
inline bool Agrees(double actual, double reference, double tolerance, double floor) {
  return std::fabs(actual - reference) <= tolerance * (std::fabs(reference) + floor);
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_FINITE_DIFFERENCE_H_
