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
#include "thermal/shell_count.h"

namespace jq {
namespace {

using jqtest::Agrees;
using jqtest::FirstDifference;
using jqtest::Function;
using jqtest::SameBits;
using jqtest::SecondDifference;
using jqtest::Tally;

using jqtest::kFirstTolerance;
using jqtest::kSecondTolerance;

constexpr int kCases = 10000;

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
    ASSERT_EQ(d.evaluation, s.xEval > *std::max_element(s.x.begin(), s.x.end())
                                ? SplineOutcome::kBeyondLastKnot
                                : SplineOutcome::kOnPiece);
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

namespace jq {
namespace {

// One shell stage: hot inlet, hot outlet, cold inlet, cold outlet, area and the two limits drawn
// so that R ranges over [0.3, 3] and, in a third of the cases, lies within 1e-3 of 1.
std::vector<double> RandomShellStage(std::mt19937_64& random, int c) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double tci = 20.0 + 100.0 * unit(random);
  const double drop = 10.0 + 100.0 * unit(random);
  const double tho = tci + 5.0 + 50.0 * unit(random);
  const double thi = tho + drop;
  double ratio = 0.3 + 2.7 * unit(random);
  if (c % 3 == 0) {
    // Where the reference's own cancellation is still small: |R − 1| of 1e-4 or more.
    ratio = 1.0 + std::pow(10.0, -3.0 - unit(random)) * (unit(random) < 0.5 ? -1.0 : 1.0);
  }
  const double tco = tci + ratio * drop;
  return {10.0 + 2000.0 * unit(random), thi, tho, tci, tco, 0.75 + 0.1 * unit(random),
          50.0 + 500.0 * unit(random)};
}

TEST(Derivatives, ShellStageAgreesWithExtrapolatedDifferencesAlsoNearAUnitRatio) {
  std::mt19937_64 random(7);
  Tally areaTally;
  Tally shellTally;
  int nearUnit = 0;
  for (int c = 0; areaTally.checked < kCases; ++c) {
    const std::vector<double> x = RandomShellStage(random, c);
    const bool integral = c % 4 == 3;
    const auto stage = [integral](const std::vector<double>& v) {
      return ComputeShellCount(v[0], {v[1], v[2], v[3], v[4]}, v[5], v[6], integral);
    };
    const ShellCount plain = stage(x);
    std::vector<double> steps = {1e-4 * x[0], 2e-3, 2e-3, 2e-3, 2e-3, 2e-5, 1e-4 * x[6]};
    // The smooth rounding turns over a width of 0.05 around a fraction of 0.15: there the
    // reference takes steps ten times smaller.
    const auto steep = [](double count) {
      return std::fabs(count - std::floor(count) - 0.15) < 0.1;
    };
    if (!integral && (steep(plain.rawShells) || steep(plain.parallelUnits))) {
      for (double& step : steps) step *= 0.1;
    }
    // Away from the jumps of the rounded counts (at integers) and of the branches: the same
    // branches at every point the reference reads, up to its largest steps in two inputs at once.
    const auto branches = [](const ShellCount& s) {
      return std::vector<double>{std::floor(s.rawShells),
                                 std::floor(s.parallelUnits),
                                 s.P >= 0.99 ? 1.0 : 0.0,
                                 static_cast<double>(s.basis),
                                 s.shellsInSeries >= 100.0 ? 1.0 : 0.0,
                                 s.parallelUnits > 0 ? 1.0 : 0.0};
    };
    const std::vector<double> taken = branches(plain);
    bool clear = plain.basis == CorrectionBasis::kCorrelation;
    for (std::size_t i = 0; clear && i < x.size(); ++i) {
      for (std::size_t j = i; clear && j < x.size(); ++j) {
        for (double si : {-1.0, 1.0}) {
          for (double sj : {-1.0, 1.0}) {
            std::vector<double> moved = x;
            moved[i] += si * steps[i];
            if (j != i) moved[j] += sj * steps[j];
            clear = clear && branches(stage(moved)) == taken;
          }
        }
      }
    }
    if (!clear) continue;
    nearUnit += std::fabs(plain.R - 1.0) < 1e-3;
    const ShellStageDerivatives d =
        ShellCountDerivatives(x[0], {x[1], x[2], x[3], x[4]}, x[5], x[6], integral);
    ASSERT_TRUE(SameBits(d.exchangerArea.value, plain.exchangerArea));
    ASSERT_TRUE(SameBits(d.totalShells.value, plain.totalShells));
    std::ostringstream in;
    in.precision(17);
    for (double v : x) in << v << ",";
    const std::string label =
        "case " + std::to_string(c) + " at " + in.str() + (integral ? " integral" : "");
    // Near R = 1 the plain value itself cancels, to about eps / |R − 1| of itself: the
    // reference is allowed that rounding.
    const double cancellation = 1.0 + 1.0 / std::fabs(plain.R - 1.0);
    areaTally.Check([&](const std::vector<double>& v) { return stage(v).exchangerArea; }, x, steps,
                    d.exchangerArea, label, std::fabs(plain.exchangerArea) * cancellation);
    shellTally.Check([&](const std::vector<double>& v) { return stage(v).totalShells; }, x, steps,
                     d.totalShells, label, std::fabs(plain.totalShells) * cancellation);
  }
  EXPECT_GT(nearUnit, kCases / 10);
  EXPECT_EQ(areaTally.failed, 0) << areaTally.first;
  EXPECT_EQ(shellTally.failed, 0) << shellTally.first;
}

// Closer to R = 1 than the reference can follow, the exact derivatives are checked by the
// smoothness of the function they differentiate: each entry, as a function of δ = R − 1, is
// fitted by a parabola through δ = −1e-5, 0 and 1e-5 (at 0 the plain value takes the limit
// formulas), and between them it must follow that parabola to 1e-7 of its size (Hessian entries
// 1e-5; entries below 1e-6 of the largest measured against that), with the parabola's own
// curvature allowed twice over, and 1e-12 of the value: where the smoothed rounding is flat its
// slope 1 − tanh² is a difference of numbers near 1, exact only to about eps. The temperature
// derivatives vanish like δ at R = 1, and a derivative formed from the cancelling quotients would
// scatter by eps / |δ| of the larger terms instead.
TEST(Derivatives, ShellStageDerivativesAreSmoothThroughAUnitRatio) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  double worst = 0;
  std::string worstAt;
  for (int c = 0; c < 200; ++c) {
    const double tci = 20.0 + 100.0 * unit(random);
    const double drop = 10.0 + 100.0 * unit(random);
    const double tho = tci + 5.0 + 50.0 * unit(random);
    const double thi = tho + drop;
    const double area = 10.0 + 2000.0 * unit(random);
    const double minF = 0.75 + 0.1 * unit(random);
    const double maxShell = 50.0 + 500.0 * unit(random);
    const auto at = [&](double offset) {
      return ShellCountDerivatives(area, {thi, tho, tci, tci + (1.0 + offset) * drop}, minF,
                                   maxShell, false);
    };
    const ShellCount plain =
        ComputeShellCount(area, {thi, tho, tci, tci + drop}, minF, maxShell, false);
    if (plain.basis != CorrectionBasis::kCorrelation || plain.P >= 0.99) continue;
    ++checked;
    constexpr double kFit = 1e-5;
    const ShellStageDerivatives centre = at(0.0);
    const ShellStageDerivatives up = at(kFit);
    const ShellStageDerivatives down = at(-kFit);
    for (double offset : {1e-6, -1e-7, 3e-8, -1.5e-8, 5e-9}) {
      const ShellStageDerivatives near = at(offset);
      const auto follow = [&](const std::vector<double>& g, const std::vector<double>& g0,
                              const std::vector<double>& gUp, const std::vector<double>& gDown,
                              double tolerance, double value) {
        double scale = 0;
        for (double v : g0) scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 0; i < g.size(); ++i) {
          const double slope = (gUp[i] - gDown[i]) / (2.0 * kFit);
          const double curvature = (gUp[i] + gDown[i] - 2.0 * g0[i]) / (kFit * kFit);
          const double predicted = g0[i] + offset * slope;
          const double allowed = tolerance * (std::fabs(g0[i]) + std::fabs(offset * slope)) +
                                 2.0 * std::fabs(curvature) * offset * offset +
                                 tolerance * 1e-6 * scale + 1e-12 * std::fabs(value);
          const double ratio = std::fabs(g[i] - predicted) / allowed;
          if (ratio > worst) {
            worst = ratio;
            std::ostringstream t;
            t.precision(17);
            t << "case " << c << " offset " << offset << " entry " << i << ": " << g[i]
              << " where the parabola gives " << predicted << " (at 0 " << g0[i] << ", at ±1e-5 "
              << gUp[i] << ", " << gDown[i] << ")";
            worstAt = t.str();
          }
        }
      };
      follow(near.exchangerArea.gradient, centre.exchangerArea.gradient, up.exchangerArea.gradient,
             down.exchangerArea.gradient, kFirstTolerance, centre.exchangerArea.value);
      follow(near.totalShells.gradient, centre.totalShells.gradient, up.totalShells.gradient,
             down.totalShells.gradient, kFirstTolerance, centre.totalShells.value);
      // The Hessian of the flat smoothed rounding, −2 t (1 − t²) / 0.05², is 400 times as
      // uncertain.
      follow(near.exchangerArea.hessian, centre.exchangerArea.hessian, up.exchangerArea.hessian,
             down.exchangerArea.hessian, kSecondTolerance, 400.0 * centre.exchangerArea.value);
      follow(near.totalShells.hessian, centre.totalShells.hessian, up.totalShells.hessian,
             down.totalShells.hessian, kSecondTolerance, 400.0 * centre.totalShells.value);
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_LE(worst, 1.0) << worstAt;
}

}  // namespace
}  // namespace jq
