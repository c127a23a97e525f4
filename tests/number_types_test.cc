// The gradient-only and the adjoint number types against math::Taylor on the core's routines
// written once for every number type: the value bits are always the double routine's, the forward
// gradient is Taylor's bit for bit (the same expressions in the same order), and the sweep of the
// tape agrees with it to the rounding of its own order of summation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cost/capital_cost.h"
#include "math/adjoint.h"
#include "math/gradient.h"
#include "math/taylor.h"
#include "tests/same_bits.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/shell_count.h"

namespace jq {
namespace {

using jqtest::SameBits;

constexpr int kCases = 3000;

// The sweep's partials are sums of the same products as Taylor's in another order: each may
// differ by the rounding of the terms it sums. Near R = 1 and at the cost's smoothed floor those
// terms are much larger than the partial they leave, so the difference is measured against the
// size a partial of f by x has, |f| / |x|, or the largest partial when that is larger: the
// routines sum a few terms of that size (seen: 4.4e-16 of it), the shell stage's series near
// R = 1 terms far larger (seen: 5e-13).
constexpr double kSweepTolerance = 1e-14;
constexpr double kSeriesSweepTolerance = 1e-11;

// A routine of n real inputs with one real result, written once; Evaluate<T> runs it on T.
template <int N>
struct Routine {
  std::string name;
  // Random well-posed inputs of case c.
  std::function<std::vector<double>(std::mt19937_64&, int)> draw;
  std::function<double(const std::array<double, N>&)> plain;
  std::function<math::Taylor<N>(const std::array<math::Taylor<N>, N>&)> taylor;
  std::function<math::Gradient<N>(const std::array<math::Gradient<N>, N>&)> gradient;
  std::function<math::Adjoint(const std::array<math::Adjoint, N>&)> adjoint;
  double sweepTolerance = kSweepTolerance;
};

// Wraps a generic routine f(inputs) into the four instances of a Routine.
template <int N, class F>
Routine<N> Instances(std::string name,
                     std::function<std::vector<double>(std::mt19937_64&, int)> draw, F f,
                     double sweepTolerance = kSweepTolerance) {
  return {std::move(name),
          std::move(draw),
          [f](const std::array<double, N>& x) { return f(x); },
          [f](const std::array<math::Taylor<N>, N>& x) { return f(x); },
          [f](const std::array<math::Gradient<N>, N>& x) { return f(x); },
          [f](const std::array<math::Adjoint, N>& x) { return f(x); },
          sweepTolerance};
}

template <int N>
void CheckAgainstTaylor(const Routine<N>& routine) {
  std::mt19937_64 random(2027);
  math::Tape tape;
  int worstCase = -1;
  double worst = 0;
  std::string worstText;
  for (int c = 0; c < kCases; ++c) {
    const std::vector<double> drawn = routine.draw(random, c);
    std::array<double, N> x{};
    std::array<math::Taylor<N>, N> tx;
    std::array<math::Gradient<N>, N> gx;
    std::array<math::Adjoint, N> ax;
    tape.Clear();
    // The tape's inputs registered in reverse order: the index, not the order, places a partial.
    for (int i = N - 1; i >= 0; --i) {
      x[i] = drawn[i];
      ax[i] = tape.Input(drawn[i], static_cast<std::size_t>(i));
    }
    for (int i = 0; i < N; ++i) {
      tx[i] = math::Taylor<N>::Seed(x[i], i);
      gx[i] = math::Gradient<N>::Seed(x[i], i);
    }
    const double plain = routine.plain(x);
    const math::Taylor<N> t = routine.taylor(tx);
    const math::Gradient<N> g = routine.gradient(gx);
    const math::Adjoint a = routine.adjoint(ax);
    std::array<double, N> swept;
    tape.Sweep(a, swept);
    ASSERT_TRUE(SameBits(plain, t.value)) << routine.name << " case " << c;
    ASSERT_TRUE(SameBits(plain, g.value)) << routine.name << " case " << c;
    ASSERT_TRUE(SameBits(plain, a.value)) << routine.name << " case " << c;
    double largest = 0;
    for (int i = 0; i < N; ++i) largest = std::max(largest, std::fabs(t.gradient[i]));
    for (int i = 0; i < N; ++i) {
      const double scale = std::max(largest, std::fabs(plain) / std::max(std::fabs(x[i]), 1e-3));
      ASSERT_TRUE(SameBits(t.gradient[i], g.gradient[i]))
          << routine.name << " case " << c << " d/dx" << i << ": Taylor " << t.gradient[i]
          << ", Gradient " << g.gradient[i];
      const double relative = std::fabs(swept[i] - t.gradient[i]) / scale;
      if (relative > worst) {
        worst = relative;
        worstCase = c;
        std::ostringstream text;
        text.precision(17);
        text << "d/dx" << i << ": Taylor " << t.gradient[i] << ", swept " << swept[i];
        worstText = text.str();
      }
    }
  }
  EXPECT_LE(worst, routine.sweepTolerance)
      << routine.name << " case " << worstCase << " " << worstText;
}

std::uniform_real_distribution<double> Unit() { return std::uniform_real_distribution(0.0, 1.0); }

// Both differences of one sign or of opposite signs (a cross), and equal ones.
std::vector<double> DrawDifferences(std::mt19937_64& random, int c) {
  auto unit = Unit();
  const double d1 = 0.1 + 200.0 * unit(random);
  double d2 = 0.1 + 200.0 * unit(random);
  if (c % 5 == 0) d2 = -d2;
  if (c % 7 == 0) d2 = d1;
  return {d1, d2};
}

// Costs of every law and both bases, inside and at the area-per-shell floor.
std::vector<double> DrawCost(std::mt19937_64& random, int c) {
  auto unit = Unit();
  const double shells = 1.0 + 6.0 * unit(random);
  const double area = c % 11 == 0 ? 0.0005 * shells : 1.0 + 900.0 * unit(random);
  return {1000.0 * unit(random),
          100.0 + 5000.0 * unit(random),
          0.4 + 0.6 * unit(random),
          0.5 + 2.0 * unit(random),
          shells,
          0.5 * area * unit(random),
          area,
          10.0 + 5000.0 * unit(random)};
}

template <class T>
BasicCostInput<T> CostOf(const std::array<T, kCostInputs>& x, int law, bool incremental) {
  BasicCostInput<T> in;
  in.costLaw = law == 0 ? CostLaw::kArea : law == 1 ? CostLaw::kDuty : CostLaw::kNone;
  in.areaBasis = incremental ? AreaBasis::kIncremental : AreaBasis::kTotal;
  in.fixedCost = x[0];
  in.costCoefficient = x[1];
  in.costExponent = x[2];
  in.baseShells = x[3];
  in.shells = x[4];
  in.baseArea = x[5];
  in.area = x[6];
  in.duty = x[7];
  return in;
}

// Shell stages with R over [0.2, 3], within the series window of 1, at 1 exactly, with a shell
// limit that takes hold or not: area, the four ends, minCorrectionFactor, maxShellArea.
std::vector<double> DrawShellStage(std::mt19937_64& random, int c) {
  auto unit = Unit();
  const double tci = 20.0 + 100.0 * unit(random);
  const double drop = 10.0 + 100.0 * unit(random);
  const double tho = tci + 5.0 + 50.0 * unit(random);
  const double thi = tho + drop;
  double ratio = 0.2 + 2.8 * unit(random);
  if (c % 4 == 1) ratio = 1.0 + std::pow(10.0, -3.0 - 6.0 * unit(random));
  if (c % 4 == 2) ratio = 1.0;
  const double tco = c % 4 == 2 ? tci + drop : tci + ratio * drop;
  const double area = 10.0 + 2000.0 * unit(random);
  return {area,
          thi,
          tho,
          tci,
          tco,
          0.75 + 0.15 * unit(random),
          c % 2 == 0 ? 1e30 : area * (0.05 + 0.5 * unit(random))};
}

template <class T>
BasicShellCount<T> StageOf(const std::array<T, kShellStageInputs>& x, bool integerShells) {
  return ShellCountOf<T>(x[0], BasicEndTemperatures<T>{x[1], x[2], x[3], x[4]}, x[5], x[6],
                         integerShells);
}

TEST(NumberTypes, AgreeWithTaylorOnTheCoresRoutines) {
  CheckAgainstTaylor(
      Instances<2>("mean temperature difference", DrawDifferences,
                   [](const auto& x) { return MeanTemperatureDifferenceOf(x[0], x[1]); }));
  for (int law = 0; law < 3; ++law) {
    for (bool incremental : {false, true}) {
      const std::string basis = incremental ? " incremental" : " total";
      if (law < 2) {
        CheckAgainstTaylor(Instances<kCostInputs>(
            "capital cost law " + std::to_string(law) + basis, DrawCost, [=](const auto& x) {
              return *CapitalCostOf(CostOf(x, law, incremental)).capitalCost;
            }));
      }
      CheckAgainstTaylor(Instances<kCostInputs>(
          "costed area law " + std::to_string(law) + basis, DrawCost,
          [=](const auto& x) { return CapitalCostOf(CostOf(x, law, incremental)).costedArea; }));
    }
  }
  for (bool integerShells : {false, true}) {
    const std::string rounding = integerShells ? " (whole shells)" : " (smooth shells)";
    CheckAgainstTaylor(Instances<kShellStageInputs>(
        "corrected area" + rounding, DrawShellStage,
        [=](const auto& x) { return StageOf(x, integerShells).exchangerArea; },
        kSeriesSweepTolerance));
    CheckAgainstTaylor(Instances<kShellStageInputs>(
        "total shells" + rounding, DrawShellStage,
        [=](const auto& x) { return StageOf(x, integerShells).totalShells; },
        kSeriesSweepTolerance));
  }
}

// Every quantity of the shell stage, not only the two results, keeps the double instance's
// bits on every number type, near and at R = 1 too, where the derivative parts take other forms.
TEST(NumberTypes, ShellStageQuantitiesKeepThePlainBits) {
  std::mt19937_64 random(31);
  const auto same = [](const ShellCount& a, const ShellCount& b) {
    return SameBits(a.P, b.P) && SameBits(a.R, b.R) && SameBits(a.S, b.S) &&
           SameBits(a.Plim, b.Plim) && SameBits(a.rawShells, b.rawShells) &&
           SameBits(a.shellsForF, b.shellsForF) && SameBits(a.P1, b.P1) && SameBits(a.F, b.F) &&
           a.basis == b.basis && SameBits(a.exchangerArea, b.exchangerArea) &&
           SameBits(a.shellsInSeries, b.shellsInSeries) &&
           SameBits(a.parallelUnits, b.parallelUnits) &&
           SameBits(a.roundedParallelUnits, b.roundedParallelUnits) &&
           SameBits(a.totalShells, b.totalShells);
  };
  for (int c = 0; c < kCases; ++c) {
    const std::vector<double> x = DrawShellStage(random, c);
    for (bool integerShells : {false, true}) {
      const EndTemperatures ends{x[1], x[2], x[3], x[4]};
      const ShellCount plain = ComputeShellCount(x[0], ends, x[5], x[6], integerShells);
      EXPECT_TRUE(same(plain, ValuesOf(ShellCountGradient(x[0], ends, x[5], x[6], integerShells))))
          << "case " << c;
      std::array<math::Taylor<kShellStageInputs>, kShellStageInputs> tx;
      math::Tape tape;
      std::array<math::Adjoint, kShellStageInputs> ax;
      for (int i = 0; i < kShellStageInputs; ++i) {
        tx[i] = math::Taylor<kShellStageInputs>::Seed(x[i], i);
        ax[i] = tape.Input(x[i], static_cast<std::size_t>(i));
      }
      EXPECT_TRUE(same(plain, ValuesOf(StageOf(tx, integerShells)))) << "case " << c;
      EXPECT_TRUE(same(plain, ValuesOf(StageOf(ax, integerShells)))) << "case " << c;
    }
  }
}

// ShellCountTaylor and ShellCountGradient form the correction on a number seeded by P, R and c
// and chain it to the seven inputs; the stage run on seven seeds differentiates through the same
// forms operation by operation. Every quantity's derivatives agree to the rounding of the two
// orders of summation, relative to the quantity's largest partial of the same order: where the
// derivative parts take the cancellation-free forms (|R − 1| < 1e-3) 2e-13 for gradients and
// 1e-10 for Hessians, whose entries by minCorrectionFactor sum f_c c'' and f_cc c'², terms that
// partly cancel (seen 1.3e-11); elsewhere 2e-13 and 1e-12 times (1 + 1 / |R − 1|) per order of
// derivative, what the quotient forms lose near R = 1. The gradient-only stage carries the
// Hessian stage's gradient bit for bit, and nothing in its spare lane, and ShellResultsTaylor the
// Hessian stage's corrected area and total shells.
TEST(NumberTypes, ShellStageChainedThroughTheCorrectionAgreesWithSevenSeeds) {
  using Taylor = math::Taylor<kShellStageInputs>;
  using Quantity = Taylor BasicShellCount<Taylor>::*;
  using Lanes =
      math::Gradient<kShellStageLanes> BasicShellCount<math::Gradient<kShellStageLanes>>::*;
  const std::array<std::pair<Quantity, Lanes>, 13> quantities = {{
      {&BasicShellCount<Taylor>::P, &BasicShellCount<math::Gradient<kShellStageLanes>>::P},
      {&BasicShellCount<Taylor>::R, &BasicShellCount<math::Gradient<kShellStageLanes>>::R},
      {&BasicShellCount<Taylor>::S, &BasicShellCount<math::Gradient<kShellStageLanes>>::S},
      {&BasicShellCount<Taylor>::Plim, &BasicShellCount<math::Gradient<kShellStageLanes>>::Plim},
      {&BasicShellCount<Taylor>::rawShells,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::rawShells},
      {&BasicShellCount<Taylor>::shellsForF,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::shellsForF},
      {&BasicShellCount<Taylor>::P1, &BasicShellCount<math::Gradient<kShellStageLanes>>::P1},
      {&BasicShellCount<Taylor>::F, &BasicShellCount<math::Gradient<kShellStageLanes>>::F},
      {&BasicShellCount<Taylor>::exchangerArea,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::exchangerArea},
      {&BasicShellCount<Taylor>::shellsInSeries,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::shellsInSeries},
      {&BasicShellCount<Taylor>::parallelUnits,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::parallelUnits},
      {&BasicShellCount<Taylor>::roundedParallelUnits,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::roundedParallelUnits},
      {&BasicShellCount<Taylor>::totalShells,
       &BasicShellCount<math::Gradient<kShellStageLanes>>::totalShells},
  }};
  std::mt19937_64 random(43);
  double worst = 0;
  std::string worstAt;
  for (int c = 0; c < kCases; ++c) {
    const std::vector<double> x = DrawShellStage(random, c);
    std::array<Taylor, kShellStageInputs> seeded;
    for (int i = 0; i < kShellStageInputs; ++i) seeded[i] = Taylor::Seed(x[i], i);
    const EndTemperatures ends{x[1], x[2], x[3], x[4]};
    for (bool integerShells : {false, true}) {
      const BasicShellCount<Taylor> reference = StageOf(seeded, integerShells);
      const BasicShellCount<Taylor> chained =
          ShellCountTaylor(x[0], ends, x[5], x[6], integerShells);
      const BasicShellCount<math::Gradient<kShellStageLanes>> lanes =
          ShellCountGradient(x[0], ends, x[5], x[6], integerShells);
      const ShellStageResults results = ShellResultsTaylor(x[0], ends, x[5], x[6], integerShells);
      const auto sameNumber = [](const Taylor& a, const Taylor& b) {
        bool same = SameBits(a.value, b.value);
        for (int i = 0; i < kShellStageInputs; ++i) {
          same = same && SameBits(a.gradient[i], b.gradient[i]);
          for (int j = 0; j <= i; ++j) same = same && SameBits(a.Second(i, j), b.Second(i, j));
        }
        return same;
      };
      EXPECT_TRUE(sameNumber(results.exchangerArea, chained.exchangerArea)) << "case " << c;
      EXPECT_TRUE(sameNumber(results.totalShells, chained.totalShells)) << "case " << c;
      const double distance = std::fabs(reference.R.value - 1.0);
      const double amplification = distance < 1e-3 ? 1.0 : 1.0 + 1.0 / distance;
      const double gradientTolerance = 2e-13 * amplification;
      const double hessianTolerance =
          distance < 1e-3 ? 1e-10 : 1e-12 * amplification * amplification;
      for (std::size_t q = 0; q < quantities.size(); ++q) {
        const Taylor& want = reference.*quantities[q].first;
        const Taylor& got = chained.*quantities[q].first;
        const math::Gradient<kShellStageLanes>& gradient = lanes.*quantities[q].second;
        const auto compare = [&](double expected, double actual, double scale, double tolerance,
                                 const std::string& entry) {
          if (!std::isfinite(expected) || actual == expected) return;
          const double ratio = std::isfinite(actual)
                                   ? std::fabs(actual - expected) / (tolerance * scale)
                                   : std::numeric_limits<double>::infinity();
          if (ratio > worst) {
            worst = ratio;
            std::ostringstream text;
            text.precision(17);
            text << "case " << c << (integerShells ? " whole" : " smooth") << " quantity " << q
                 << " " << entry << ": chained " << actual << ", seven seeds " << expected << " (R "
                 << reference.R.value << ")";
            worstAt = text.str();
          }
        };
        double gradientScale = 0;
        double hessianScale = 0;
        for (int i = 0; i < kShellStageInputs; ++i) {
          if (std::isfinite(want.gradient[i]))
            gradientScale = std::max(gradientScale, std::fabs(want.gradient[i]));
          for (int j = 0; j <= i; ++j) {
            if (std::isfinite(want.Second(i, j)))
              hessianScale = std::max(hessianScale, std::fabs(want.Second(i, j)));
          }
        }
        for (int i = 0; i < kShellStageInputs; ++i) {
          compare(want.gradient[i], got.gradient[i], gradientScale, gradientTolerance,
                  "d/dx" + std::to_string(i));
          EXPECT_TRUE(SameBits(got.gradient[i], gradient.gradient[i]))
              << "case " << c << " quantity " << q << " d/dx" << i << ": Taylor " << got.gradient[i]
              << ", Gradient " << gradient.gradient[i];
          for (int j = 0; j <= i; ++j) {
            compare(want.Second(i, j), got.Second(i, j), hessianScale, hessianTolerance,
                    "d2/dx" + std::to_string(i) + "dx" + std::to_string(j));
          }
        }
        EXPECT_EQ(gradient.gradient[kShellStageLanes - 1], 0.0) << "case " << c;
      }
    }
  }
  EXPECT_LE(worst, 1.0) << worstAt;
}

// The sizing's gradient-only shell stage: near R = 1 the correction's first derivatives are
// written out by hand, and they must agree with the stage run on the seven seeds as closely as
// the chained stage does; away from it they are the chained stage's, bit for bit. The values are
// the plain stage's everywhere.
TEST(NumberTypes, ShellStageGradientsWrittenOutAgreeWithSevenSeeds) {
  using Taylor = math::Taylor<kShellStageInputs>;
  using Lanes = math::Gradient<kShellStageLanes>;
  std::mt19937_64 random(47);
  double worst = 0;
  std::string worstAt;
  for (int c = 0; c < kCases; ++c) {
    std::vector<double> x = DrawShellStage(random, c);
    // Every eighth case near R = 1 takes a hot inlet 5 degrees above the cold inlet: P is then
    // capped at 0.99.
    if (c % 8 == 1) {
      const double rise = x[4] - x[3];
      x[3] = x[1] - 5.0;
      x[4] = x[3] + rise;
    }
    std::array<Taylor, kShellStageInputs> seeded;
    for (int i = 0; i < kShellStageInputs; ++i) seeded[i] = Taylor::Seed(x[i], i);
    const EndTemperatures ends{x[1], x[2], x[3], x[4]};
    for (bool integerShells : {false, true}) {
      const ShellCount plain = ComputeShellCount(x[0], ends, x[5], x[6], integerShells);
      const BasicShellCount<Taylor> reference = StageOf(seeded, integerShells);
      const BasicShellCount<Lanes> chained =
          ShellCountGradient(x[0], ends, x[5], x[6], integerShells);
      const ShellStageGradients got =
          ShellResultsGradient(x[0], ends, x[5], x[6], integerShells, plain);
      const bool near = std::fabs(plain.R - 1.0) < 1e-3;
      const std::array<std::tuple<const Taylor*, const Lanes*, const Lanes*, const char*>, 2>
          results{{{&reference.exchangerArea, &chained.exchangerArea, &got.exchangerArea, "area"},
                   {&reference.totalShells, &chained.totalShells, &got.totalShells, "shells"}}};
      EXPECT_TRUE(SameBits(got.exchangerArea.value, plain.exchangerArea)) << "case " << c;
      EXPECT_TRUE(SameBits(got.totalShells.value, plain.totalShells)) << "case " << c;
      for (const auto& [want, lanes, result, name] : results) {
        EXPECT_EQ(result->gradient[kShellStageLanes - 1], 0.0) << "case " << c;
        double scale = 0;
        for (int i = 0; i < kShellStageInputs; ++i) {
          if (std::isfinite(want->gradient[i]))
            scale = std::max(scale, std::fabs(want->gradient[i]));
        }
        for (int i = 0; i < kShellStageInputs; ++i) {
          if (!near) {
            EXPECT_TRUE(SameBits(result->gradient[i], lanes->gradient[i]))
                << "case " << c << " " << name << " d/dx" << i;
            continue;
          }
          const double expected = want->gradient[i];
          const double actual = result->gradient[i];
          if (!std::isfinite(expected) || actual == expected) continue;
          const double ratio = std::isfinite(actual)
                                   ? std::fabs(actual - expected) / (2e-13 * scale)
                                   : std::numeric_limits<double>::infinity();
          if (ratio > worst) {
            worst = ratio;
            std::ostringstream text;
            text.precision(17);
            text << "case " << c << (integerShells ? " whole " : " smooth ") << name << " d/dx" << i
                 << ": written out " << actual << ", seven seeds " << expected << " (R " << plain.R
                 << ")";
            worstAt = text.str();
          }
        }
      }
    }
  }
  EXPECT_LE(worst, 1.0) << worstAt;
}

// The tape: inputs placed by their index, constants and results that depend on no input, and a
// tape cleared and reused giving the same partials.
TEST(NumberTypes, TapeSweepsIntoTheInputsIndices) {
  math::Tape tape;
  for (int round = 0; round < 2; ++round) {
    tape.Clear();
    const math::Adjoint y = tape.Input(3.0, 4);
    const math::Adjoint x = tape.Input(2.0, 1);
    const math::Adjoint beyond = tape.Input(5.0, 9);
    const math::Adjoint constant(7.0);
    // f = x² y / 7 + log(beyond) + (constant − 1): ∂f/∂x = 2 x y / 7, ∂f/∂y = x² / 7.
    const math::Adjoint f = (x * x * y) / constant + math::Log(beyond) + (constant - 1.0);
    std::array<double, 6> gradient;
    gradient.fill(-1.0);
    tape.Sweep(f, gradient);
    EXPECT_EQ(gradient[0], 0.0);
    EXPECT_DOUBLE_EQ(gradient[1], 2.0 * 2.0 * 3.0 / 7.0);
    EXPECT_EQ(gradient[2], 0.0);
    EXPECT_EQ(gradient[3], 0.0);
    EXPECT_DOUBLE_EQ(gradient[4], 2.0 * 2.0 / 7.0);
    EXPECT_EQ(gradient[5], 0.0);
    // A result of constants only, and a constant operand on either side.
    tape.Sweep(constant * 2.0 - constant, gradient);
    EXPECT_EQ(gradient, (std::array<double, 6>{}));
    tape.Sweep(1.0 / x - x / constant, gradient);
    EXPECT_DOUBLE_EQ(gradient[1], -1.0 / 4.0 - 1.0 / 7.0);
    // An earlier result swept after later operations: only what it depends on counts.
    tape.Sweep(x * y, gradient);
    EXPECT_DOUBLE_EQ(gradient[1], 3.0);
    EXPECT_DOUBLE_EQ(gradient[4], 2.0);
  }
}

}  // namespace
}  // namespace jq
