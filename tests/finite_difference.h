// A reference for derivatives that shares nothing with the code it checks: Richardson-extrapolated
// central differences of the plain double function.
#ifndef JQPROC_TESTS_FINITE_DIFFERENCE_H_
#define JQPROC_TESTS_FINITE_DIFFERENCE_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "math/taylor.h"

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

inline constexpr double kFirstTolerance = 1e-7;
inline constexpr double kSecondTolerance = 1e-5;

// The worst disagreement of a run of cases, kept to be printed once.
struct Tally {
  int checked = 0;
  int failed = 0;
  std::string first;

  // Compares the exact derivatives of f at x with the reference. An entry is measured against
  // its own size, with a floor of 1e-6 of the largest entry of the gradient or Hessian for one
  // that is (nearly) zero, and the reference is allowed its own rounding error: the value's
  // rounding (a few ulps of |f|, or of `magnitude`, the size of the terms f sums) divided by
  // the smallest steps it was formed with. Where f turns sharply (a smoothed rounding) the
  // differences with the given steps are still far from their limit: an entry the reference
  // misses with them is formed again with steps 10 and 100 times smaller.
  void Check(const Function& f, const std::vector<double>& x, const std::vector<double>& steps,
             const jq::math::Derivatives& d, const std::string& label, double magnitude = 0) {
    const std::size_t n = x.size();
    ++checked;
    double gradientScale = 0;
    double hessianScale = 0;
    for (double g : d.gradient) gradientScale = std::max(gradientScale, std::fabs(g));
    for (double h : d.hessian) hessianScale = std::max(hessianScale, std::fabs(h));
    const double rounding = 64.0 * 0x1p-52 * std::max(std::fabs(f(x)), magnitude);
    constexpr double kRefinements[] = {1.0, 0.1, 0.01};
    for (std::size_t i = 0; i < n; ++i) {
      double reference = 0;
      bool agrees = false;
      for (double refine : kRefinements) {
        const double step = steps[i] * refine;
        reference = FirstDifference(f, x, i, step);
        // The extrapolation's weights add to about 2 on the differences with the smallest step.
        const double noise = 2.0 * rounding / (step / 4.0);
        agrees = Agrees(d.gradient[i], reference, kFirstTolerance,
                        1e-6 * gradientScale + noise / kFirstTolerance);
        if (agrees) break;
      }
      if (!agrees) {
        Fail(label + " d/dx" + std::to_string(i), d.gradient[i], reference);
        return;
      }
      for (std::size_t j = 0; j <= i; ++j) {
        const double exact = d.hessian[i * n + j];
        double second = 0;
        agrees = exact == d.hessian[j * n + i];
        for (double refine : kRefinements) {
          if (!agrees && exact != d.hessian[j * n + i]) break;
          const double stepI = steps[i] * refine;
          const double stepJ = steps[j] * refine;
          second = SecondDifference(f, x, i, j, stepI, stepJ);
          const double noise = 32.0 * rounding / ((stepI / 4.0) * (stepJ / 4.0));
          agrees = Agrees(exact, second, kSecondTolerance,
                          1e-6 * hessianScale + noise / kSecondTolerance);
          if (agrees) break;
        }
        if (!agrees) {
          Fail(label + " d2/dx" + std::to_string(i) + "dx" + std::to_string(j), exact, second);
          return;
        }
      }
    }
  }

  void Fail(const std::string& what, double exact, double reference) {
    if (failed++ == 0) {
      std::ostringstream text;
      text.precision(17);
      text << what << ": exact " << exact << ", reference " << reference;
      first = text.str();
    }
  }
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_FINITE_DIFFERENCE_H_
