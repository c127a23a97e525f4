// Exact derivatives against Richardson-extrapolated central differences of the plain functions,
// on random well-posed inputs away from the branch switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cost/capital_cost.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "tests/finite_difference.h"
#include "tests/same_bits.h"
#include "thermal/mean_temperature_difference.h"

namespace jq {
namespace {

using jqtest::Agrees;
using jqtest::FirstDifference;
using jqtest::Function;
using jqtest::SameBits;
using jqtest::SecondDifference;

constexpr int kCases = 10000;
constexpr double kFirstTolerance = 1e-7;
constexpr double kSecondTolerance = 1e-5;

// The worst disagreement of a run of cases, kept to be printed once.
struct Tally {
  int checked = 0;
  int failed = 0;
  std::string first;

  // Compares the exact derivatives of f at x with the reference. An entry is measured against
  // its own size, with a floor of 1e-6 of the largest entry of the gradient or Hessian for one
  // that is (nearly) zero, and the reference is allowed its own rounding error: the value's
  // rounding (a few ulps of |f|, or of `magnitude`, the size of the terms f sums) divided by
  // the smallest steps it was formed with.
  void Check(const Function& f, const std::vector<double>& x, const std::vector<double>& steps,
             const math::Derivatives& d, const std::string& label, double magnitude = 0) {
    const std::size_t n = x.size();
    ++checked;
    double gradientScale = 0;
    double hessianScale = 0;
    for (double g : d.gradient) gradientScale = std::max(gradientScale, std::fabs(g));
    for (double h : d.hessian) hessianScale = std::max(hessianScale, std::fabs(h));
    const double rounding = 64.0 * 0x1p-52 * std::max(std::fabs(f(x)), magnitude);
    for (std::size_t i = 0; i < n; ++i) {
      const double reference = FirstDifference(f, x, i, steps[i]);
      const double firstNoise = rounding / (steps[i] / 4.0);
      if (!Agrees(d.gradient[i], reference, kFirstTolerance,
                  1e-6 * gradientScale + firstNoise / kFirstTolerance)) {
        Fail(label + " d/dx" + std::to_string(i), d.gradient[i], reference);
        return;
      }
      for (std::size_t j = 0; j <= i; ++j) {
        const double second = SecondDifference(f, x, i, j, steps[i], steps[j]);
        const double exact = d.hessian[i * n + j];
        const double secondNoise = 16.0 * rounding / ((steps[i] / 4.0) * (steps[j] / 4.0));
        if (exact != d.hessian[j * n + i] ||
            !Agrees(exact, second, kSecondTolerance,
                    1e-6 * hessianScale + secondNoise / kSecondTolerance)) {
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

TEST(Derivatives, MeanTemperatureDifferenceAgreesWithExtrapolatedDifferences) {
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> magnitude(0.5, 200.0);
  std::uniform_int_distribution<int> crossed(0, 4);  // one in five has a negative difference
  Tally tally;
  const Function f = [](const std::vector<double>& x) {
    return MeanTemperatureDifference(x[0], x[1]);
  };
  for (int c = 0; c < kCases; ++c) {
    std::vector<double> x = {magnitude(random), magnitude(random)};
    if (crossed(random) == 0) x[1] = -x[1];
    const math::Derivatives d = MeanTemperatureDifferenceDerivatives(x[0], x[1]);
    ASSERT_TRUE(SameBits(d.value, MeanTemperatureDifference(x[0], x[1])));
    tally.Check(f, x, {1e-2 * std::fabs(x[0]), 1e-2 * std::fabs(x[1])}, d,
                "case " + std::to_string(c));
  }
  EXPECT_EQ(tally.checked, kCases);
  EXPECT_EQ(tally.failed, 0) << tally.first;
}

TEST(Derivatives, MeanTemperatureDifferenceAtAZeroDifferenceIsThatOfTheConstantBranch) {
  const math::Derivatives d = MeanTemperatureDifferenceDerivatives(0.0, 8.0);
  // ((0 + 2) / 2)^3 = 1, d/dd2 = 3 s² · (1/2) · cbrt(8) / (3 · 8) = 1/8
  EXPECT_EQ(d.value, 1.0);
  EXPECT_EQ(d.gradient[0], 0.0);
  EXPECT_DOUBLE_EQ(d.gradient[1], 0.125);
  EXPECT_EQ(d.hessian[0], 0.0);
  EXPECT_EQ(d.hessian[1], 0.0);
}

// The cost's real inputs in the order of its seeds.
CostInput CostAt(CostLaw law, AreaBasis basis, const std::vector<double>& x) {
  return {.costLaw = law,
          .areaBasis = basis,
          .fixedCost = x[0],
          .costCoefficient = x[1],
          .costExponent = x[2],
          .baseShells = x[3],
          .shells = x[4],
          .baseArea = x[5],
          .area = x[6],
          .duty = x[7]};
}

TEST(Derivatives, CapitalCostAndCostedAreaAgreeWithExtrapolatedDifferences) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const CostLaw laws[] = {CostLaw::kArea, CostLaw::kDuty, CostLaw::kNone};
  Tally costTally;
  Tally areaTally;
  for (int c = 0; c < kCases; ++c) {
    const CostLaw law = laws[c % 3];
    const AreaBasis basis = (c / 3) % 2 == 0 ? AreaBasis::kTotal : AreaBasis::kIncremental;
    std::vector<double> x(kCostInputs);
    x[0] = 1e4 * unit(random);           // fixed cost
    x[1] = 100.0 + 1e4 * unit(random);   // coefficient
    x[2] = 0.3 + 0.7 * unit(random);     // exponent
    x[4] = 1.0 + 9.0 * unit(random);     // shells
    x[6] = 1.0 + 1000.0 * unit(random);  // area
    x[5] = x[6] * 0.8 * unit(random);    // base area below the area
    x[7] = 10.0 + 1e5 * unit(random);    // duty
    // Added shells clear of the one-shell floor: below 0.8 or above 1.2.
    x[3] = unit(random) < 0.5 ? x[4] - 1.2 - 3.0 * unit(random) : x[4] - 0.8 * unit(random);
    std::vector<double> steps(kCostInputs);
    for (int i = 0; i < kCostInputs; ++i) steps[i] = 1e-3 * std::max(std::fabs(x[i]), 1.0);
    steps[2] = 1e-3;

    const CostDerivatives d = CapitalCostDerivatives(CostAt(law, basis, x));
    const CostResult plain = CapitalCost(CostAt(law, basis, x));
    ASSERT_TRUE(SameBits(d.costedArea.value, plain.costedArea));
    ASSERT_EQ(d.capitalCost.has_value(), plain.capitalCost.has_value());
    const std::string label = "case " + std::to_string(c);
    areaTally.Check(
        [&](const std::vector<double>& v) { return CapitalCost(CostAt(law, basis, v)).costedArea; },
        x, steps, d.costedArea, label);
    if (plain.capitalCost) {
      ASSERT_TRUE(SameBits(d.capitalCost->value, *plain.capitalCost));
      costTally.Check(
          [&](const std::vector<double>& v) {
            return *CapitalCost(CostAt(law, basis, v)).capitalCost;
          },
          x, steps, *d.capitalCost, label);
    }
  }
  EXPECT_EQ(areaTally.checked, kCases);
  EXPECT_EQ(areaTally.failed, 0) << areaTally.first;
  EXPECT_GT(costTally.checked, kCases / 2);
  EXPECT_EQ(costTally.failed, 0) << costTally.first;
}

TEST(Derivatives, CapitalCostAtItsFloorsHasTheFloorsDerivatives) {
  // The area per shell floored at 0.001: the cost no longer depends on the area or the shells
  // through it, only on the shells' factor.
  const CostDerivatives d = CapitalCostDerivatives({.costLaw = CostLaw::kArea,
                                                    .costCoefficient = 1000,
                                                    .costExponent = 0.6,
                                                    .shells = 2,
                                                    .area = 0.0001});
  ASSERT_TRUE(d.capitalCost);
  EXPECT_EQ(d.capitalCost->gradient[6], 0.0);
  // cost = 0.001^0.6 · 1000 · shells · scale: linear in the shells.
  EXPECT_DOUBLE_EQ(d.capitalCost->gradient[4], d.capitalCost->value / 2.0);
  EXPECT_EQ(d.capitalCost->hessian[4 * kCostInputs + 4], 0.0);
}

// One random spline: abscissas ascending by widths in [0.5, 2], given in a shuffled order, and
// ordinates random (shape-preserving: monotone, every secant slope in [1, 2] of one sign, so no
// branch of its fit switches nearby).
struct SplineCase {
  std::vector<double> x;
  std::vector<double> y;
  double xEval;
  const char* method;
};

SplineCase RandomSpline(std::mt19937_64& random, int c) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const char* const methods[] = {"Harwell", "Hermite", "Natural"};
  SplineCase s;
  s.method = methods[c % 3];
  const int n = c % 10 == 0 ? 2 + static_cast<int>(19 * unit(random)) : 2 + c % 7;
  const bool shape = c % 3 == 1;
  const double direction = unit(random) < 0.5 ? -1.0 : 1.0;
  double x = -5.0 + 10.0 * unit(random);
  double y = 10.0 * unit(random);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int k = 0; k < n; ++k) {
    xs.push_back(x);
    ys.push_back(y);
    const double width = 0.5 + 1.5 * unit(random);
    x += width;
    y += shape ? direction * (1.0 + unit(random)) * width : -10.0 + 20.0 * unit(random);
  }
  // On a piece, 10% or more of its width from both of its knots, or beyond an end.
  const double where = unit(random);
  if (where < 0.1) {
    s.xEval = xs.front() - 0.1 - unit(random);
  } else if (where < 0.2) {
    s.xEval = xs.back() + 0.1 + unit(random);
  } else {
    const auto piece = static_cast<std::size_t>(unit(random) * (n - 1));
    s.xEval = xs[piece] + (0.1 + 0.8 * unit(random)) * (xs[piece + 1] - xs[piece]);
  }
  std::vector<std::size_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t k : order) {
    s.x.push_back(xs[k]);
    s.y.push_back(ys[k]);
  }
  return s;
}

double PlainSplineValue(const SplineCase& s, double xEval, const std::vector<double>& y) {
  const SplinePoints points{static_cast<std::int64_t>(s.x.size()), y, s.x};
  std::vector<double> work(5 * s.x.size());
  SplineFit(points, s.method, work.data(), static_cast<std::int64_t>(work.size()));
  SplineState state;
  return SplineEvaluate(state, points, xEval, work, false).value;
}

TEST(Derivatives, SplineValueAgreesWithExtrapolatedDifferences) {
  std::mt19937_64 random(20);
  Tally tally;
  for (int c = 0; c < kCases; ++c) {
    const SplineCase s = RandomSpline(random, c);
    const SplineDerivatives d = SplineValueDerivatives(
        {static_cast<std::int64_t>(s.x.size()), s.y, s.x}, s.method, s.xEval);
    ASSERT_EQ(d.fit, SplineFitOutcome::kFitted);
    ASSERT_TRUE(SameBits(d.value.value, PlainSplineValue(s, s.xEval, s.y))) << "case " << c;
    // Seed 0 is xEval, seed 1 + k ordinate k.
    std::vector<double> at = {s.xEval};
    at.insert(at.end(), s.y.begin(), s.y.end());
    std::vector<double> steps(at.size(), 1e-2);
    double largest = 0;
    for (double y : s.y) largest = std::max(largest, std::fabs(y));
    steps[0] = 1e-3;
    tally.Check(
        [&](const std::vector<double>& v) {
          return PlainSplineValue(s, v[0], std::vector<double>(v.begin() + 1, v.end()));
        },
        at, steps, d.value, std::string(s.method) + " case " + std::to_string(c), largest);
  }
  EXPECT_EQ(tally.checked, kCases);
  EXPECT_EQ(tally.failed, 0) << tally.first;
}

TEST(Derivatives, SplineRefusalsAreTheFitsAndAKnotTakesThePieceOnItsLeft) {
  const std::vector<double> x = {0.0, 1.0, 1.0};
  const std::vector<double> y = {0.0, 1.0, 2.0};
  EXPECT_EQ(SplineValueDerivatives({3, y, x}, "Natural", 0.5).fit,
            SplineFitOutcome::kEqualAbscissas);
  EXPECT_EQ(SplineValueDerivatives({1, y, x}, "Natural", 0.5).fit, SplineFitOutcome::kTooFewPoints);
  // Through (0, 0), (1, 1), (2, 4) the not-a-knot fit is the parabola x²: at the knot x = 1 the
  // slope 2 and, its ordinates' weights being the Lagrange basis at 1, (0, 1, 0).
  const std::vector<double> px = {2.0, 0.0, 1.0};
  const std::vector<double> py = {4.0, 0.0, 1.0};
  const SplineDerivatives d = SplineValueDerivatives({3, py, px}, "Harwell", 1.0);
  ASSERT_EQ(d.fit, SplineFitOutcome::kFitted);
  EXPECT_DOUBLE_EQ(d.value.value, 1.0);
  EXPECT_DOUBLE_EQ(d.value.gradient[0], 2.0);
  EXPECT_NEAR(d.value.gradient[1], 0.0, 1e-15);  // the ordinate at x = 2
  EXPECT_NEAR(d.value.gradient[2], 0.0, 1e-15);  // at x = 0
  EXPECT_DOUBLE_EQ(d.value.gradient[3], 1.0);    // at x = 1
  EXPECT_DOUBLE_EQ(d.value.hessian[0], 2.0);
}

}  // namespace
}  // namespace jq
