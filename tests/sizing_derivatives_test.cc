// The exchanger area's and total shells' derivatives against Richardson-extrapolated central
// differences of the plain sizing, on random well-posed exchangers with curved curves, away from
// the places where the zone analysis switches branch.
#include "thermal/sizing_derivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "math/taylor.h"
#include "tests/finite_difference.h"
#include "tests/same_bits.h"
#include "thermal/exchanger_sizing.h"

namespace jq {
namespace {

using jqtest::SameBits;
using jqtest::Tally;

constexpr int kCases = 10000;

// One exchanger as the vector of all its inputs in LayoutOf's order, with its table sizes.
struct Case {
  std::size_t nh = 0, nc = 0, hb = 0, cb = 0;
  CoefficientSource source = CoefficientSource::kGivenOverall;
  bool integerShells = false;
  std::vector<double> x;

  // The sizing's input read from v (laid out as x), valid while v lives.
  SizingInput Input(const std::vector<double>& v) const {
    const double* p = v.data() + kSizingScalars;
    const auto take = [&p](std::size_t n) {
      const std::span<const double> s(p, n);
      p += n;
      return s;
    };
    SizingInput input;
    input.hot.temperatures = take(nh);
    input.hot.enthalpies = take(nh);
    input.cold.temperatures = take(nc);
    input.cold.enthalpies = take(nc);
    input.hotBands.temperatures = take(hb);
    input.hotBands.coefficients = take(hb);
    input.coldBands.temperatures = take(cb);
    input.coldBands.coefficients = take(cb);
    input.heatDuty = v[0];
    input.ends = {v[1], v[2], v[3], v[4]};
    input.hotFlow = v[5];
    input.coldFlow = v[6];
    input.overallCoefficient = v[7];
    input.minCorrectionFactor = v[8];
    input.maxShellArea = v[9];
    input.coefficientSource = source;
    input.integerShells = integerShells;
    return input;
  }
};

// (e^(k x) − 1) / (e^k − 1): a monotone curve from 0 to 1 over [0, 1], bent by k.
double Bent(double k, double x) {
  if (std::fabs(k) < 0.05) return x;
  return std::expm1(k * x) / std::expm1(k);
}

// A counter-current exchanger whose streams follow bent temperature–enthalpy curves, the hot one
// at least 5 K above the cold one everywhere, tabulated at 2 to 100 points each (log-uniform, so
// most tables are short; one case in 50 has 100 to 160 on both sides, up to about 200
// breakpoints), some of them beyond the end temperatures, some given in reverse order. Every
// other case takes its coefficients from band tables.
Case RandomExchanger(std::mt19937_64& random, int c) {
  const auto between = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
  const double duty = between(50, 3000);
  const double hotFlow = between(500, 20000), coldFlow = between(500, 20000);
  const double tci = between(10, 100), tco = tci + between(20, 120);
  const double kc = between(-2, 2), kh = between(-2, 2);
  double tho = tci + between(5, 40), thi = tco + between(5, 60);
  const auto cold = [&](double x) { return tci + (tco - tci) * Bent(kc, x); };
  const auto hot = [&](double x) { return tho + (thi - tho) * Bent(kh, x); };
  double closest = 1e300;
  for (int k = 0; k <= 400; ++k) closest = std::min(closest, hot(k / 400.0) - cold(k / 400.0));
  const double lift = std::max(0.0, 5.0 + between(0, 20) - closest);
  tho += lift, thi += lift;
  const double hotBase = between(-200, 800), coldBase = between(-200, 800);
  // Points of one curve at duty fractions: its two ends beyond or on the exchanger's, the others
  // between, at least 1e-3 apart.
  const auto fractions = [&](std::size_t n) {
    std::vector<double> f{-between(0, 0.3), 1.0 + between(0, 0.3)};
    if (n == 2 && chance(0.5)) f = {chance(0.5) ? 0.0 : -0.2, 1.2};
    while (f.size() < n) {
      const double x = between(f[0], f[1]);
      bool apart = true;
      for (double y : f) apart = apart && std::fabs(x - y) > 1e-3;
      if (apart) f.push_back(x);
    }
    std::sort(f.begin(), f.end());
    return f;
  };
  const bool longCurves = c % 50 == 49;
  const auto count = [&]() {
    if (longCurves) return static_cast<std::size_t>(between(100, 161));
    return static_cast<std::size_t>(std::floor(std::exp(between(std::log(2.0), std::log(101.0)))));
  };
  Case k;
  k.nh = count();
  k.nc = count();
  k.source = c % 2 == 0 ? CoefficientSource::kBandTables : CoefficientSource::kGivenOverall;
  k.integerShells = chance(0.25);
  k.hb = 1 + static_cast<std::size_t>(between(0, 5.99));
  k.cb = 1 + static_cast<std::size_t>(between(0, 5.99));
  const double maxShellArea = chance(0.5) ? 1e30 : between(2, 60);
  k.x = {
      duty,        thi, tho, tci, tco, hotFlow, coldFlow, between(100, 2000), between(0.75, 0.85),
      maxShellArea};
  std::vector<double> ht, hh, ct, ch;
  // The hot curve from its hot end down, the cold one from its cold end up.
  std::vector<double> f = fractions(k.nh);
  std::reverse(f.begin(), f.end());
  for (double x : f) ht.push_back(hot(x)), hh.push_back(hotBase + 1000.0 * duty * x / hotFlow);
  for (double x : fractions(k.nc)) {
    ct.push_back(cold(x)), ch.push_back(coldBase + 1000.0 * duty * x / coldFlow);
  }
  if (chance(0.3)) std::reverse(ht.begin(), ht.end()), std::reverse(hh.begin(), hh.end());
  if (chance(0.3)) std::reverse(ct.begin(), ct.end()), std::reverse(ch.begin(), ch.end());
  const auto bands = [&](std::size_t n, double low, double high, bool descending) {
    std::vector<double> t;
    for (std::size_t i = 0; i < n; ++i) t.push_back(between(low, high));
    std::sort(t.begin(), t.end());
    if (descending) std::reverse(t.begin(), t.end());
    std::vector<double> u;
    for (std::size_t i = 0; i < n; ++i) u.push_back(between(200, 3000));
    return std::make_pair(t, u);
  };
  const auto [hbt, hbc] = bands(k.hb, tho - 20, thi + 20, true);
  const auto [cbt, cbc] = bands(k.cb, tci - 20, tco + 20, false);
  for (const std::vector<double>* v : std::initializer_list<const std::vector<double>*>{
           &ht, &hh, &ct, &ch, &hbt, &hbc, &cbt, &cbc}) {
    k.x.insert(k.x.end(), v->begin(), v->end());
  }
  return k;
}

// What the sizing's branches depend on, in one vector: the breakpoint counts, which zone ends
// are hot breakpoints (the order of the zones), on which segment of each curve every zone end and
// every end temperature lies, in which band each zone's mean temperatures lie, the floors, and the
// shell stage's branches. Where two points give the same vector, the derivatives of one hold
// between them.
std::vector<double> Branches(const Case& k, const std::vector<double>& v, const Sizing& s) {
  const SizingInput input = k.Input(v);
  std::vector<double> taken{static_cast<double>(s.hotBreakpoints),
                            static_cast<double>(s.coldBreakpoints)};
  const auto sorted = [](std::span<const double> values) {
    std::vector<double> t(values.begin(), values.end());
    std::sort(t.begin(), t.end());
    return t;
  };
  const std::vector<double> hotT = sorted(input.hot.temperatures);
  const std::vector<double> coldT = sorted(input.cold.temperatures);
  const std::vector<double> hotBandT = sorted(input.hotBands.temperatures);
  const std::vector<double> coldBandT = sorted(input.coldBands.temperatures);
  const auto below = [](const std::vector<double>& t, double a) {
    return static_cast<double>(std::lower_bound(t.begin(), t.end(), a) - t.begin());
  };
  for (double t : {input.ends.hotInlet, input.ends.hotOutlet}) taken.push_back(below(hotT, t));
  for (double t : {input.ends.coldInlet, input.ends.coldOutlet}) taken.push_back(below(coldT, t));
  for (const Zone& z : s.zones) {
    taken.push_back(std::binary_search(hotT.begin(), hotT.end(), z.hotEnd) ? 1.0 : 0.0);
    taken.push_back(below(hotT, z.hotEnd));
    taken.push_back(below(coldT, z.coldEnd));
    taken.push_back(z.meanDifference == 1e-05 ? 1.0 : 0.0);
    if (k.source == CoefficientSource::kBandTables) {
      taken.push_back(below(hotBandT, (z.hotEnd + z.hotStart) * 0.5));
      taken.push_back(below(coldBandT, (z.coldStart + z.coldEnd) * 0.5));
    }
  }
  const ShellCount& sh = s.shells;
  for (double b :
       {s.summedArea == 1e-05 ? 1.0 : 0.0, std::floor(sh.rawShells), std::floor(sh.parallelUnits),
        sh.P >= 0.99 ? 1.0 : 0.0, static_cast<double>(sh.basis),
        sh.shellsInSeries >= 100.0 ? 1.0 : 0.0, sh.parallelUnits > 0 ? 1.0 : 0.0}) {
    taken.push_back(b);
  }
  return taken;
}

// The reference step of input i: a fraction of the entry's own scale, and for a table entry of
// the spacing to its neighbours.
double StepOf(const Case& k, const SizingInputLayout& layout, std::size_t i) {
  const std::vector<double>& x = k.x;
  if (i < kSizingScalars) {
    switch (static_cast<SizingScalar>(i)) {
      case SizingScalar::kHotInlet:
      case SizingScalar::kHotOutlet:
      case SizingScalar::kColdInlet:
      case SizingScalar::kColdOutlet:
        return 2e-3;
      case SizingScalar::kMinCorrectionFactor:
        return 2e-5;
      default:
        return 1e-4 * std::fabs(x[i]);
    }
  }
  const std::size_t starts[] = {
      layout.hotTemperatures,      layout.hotEnthalpies,        layout.coldTemperatures,
      layout.coldEnthalpies,       layout.hotBandTemperatures,  layout.hotBandCoefficients,
      layout.coldBandTemperatures, layout.coldBandCoefficients, layout.count};
  std::size_t t = 0;
  while (starts[t + 1] <= i) ++t;
  if (t == 5 || t == 7) return 1e-4 * std::fabs(x[i]);  // a band coefficient
  double spacing = 1e300;
  if (i > starts[t]) spacing = std::min(spacing, std::fabs(x[i] - x[i - 1]));
  if (i + 1 < starts[t + 1]) spacing = std::min(spacing, std::fabs(x[i + 1] - x[i]));
  const bool temperature = t % 2 == 0;
  return std::min(temperature ? 2e-3 : 1e-2 * (1.0 + std::fabs(x[i])), 1e-3 * spacing);
}

// Distinct random inputs: `scalars` of the ten scalars and `entries` table entries.
std::vector<std::size_t> RandomSeeds(std::mt19937_64& random, std::size_t count,
                                     std::size_t scalars, std::size_t entries) {
  std::vector<std::size_t> seeds;
  const auto add = [&](std::size_t low, std::size_t high, std::size_t n) {
    for (std::size_t tries = 0; n > 0 && tries < 100; ++tries) {
      const std::size_t s = std::uniform_int_distribution<std::size_t>(low, high - 1)(random);
      if (std::find(seeds.begin(), seeds.end(), s) == seeds.end()) seeds.push_back(s), --n;
    }
  };
  add(0, kSizingScalars, scalars);
  add(kSizingScalars, count, entries);
  std::shuffle(seeds.begin(), seeds.end(), random);
  return seeds;
}

// The derivatives of both results by `seeds`, unpacked, with the sizing.
struct Computed {
  Sizing sizing;
  math::Derivatives area;
  math::Derivatives shells;
};

Computed Compute(const Case& k, std::span<const std::size_t> seeds, ZoneWorkspace& workspace,
                 SizingDerivativeWorkspace& derivativeWorkspace) {
  const std::size_t m = seeds.size();
  Computed c;
  c.area.gradient.assign(m, -7.0);
  c.area.hessian.assign(m * m, -7.0);
  c.shells.gradient.assign(m, -7.0);
  c.shells.hessian.assign(m * m, -7.0);
  c.sizing = ExchangerAreaDerivatives(
      k.Input(k.x), workspace, derivativeWorkspace, seeds,
      {c.area.gradient, c.area.hessian, c.shells.gradient, c.shells.hessian});
  c.area.value = c.sizing.exchangerArea;
  c.shells.value = c.sizing.totalShells;
  return c;
}

// The workspaces of a test, the derivative calls' apart from the reference's, and what the tests
// ask of them.
class SizingDerivatives : public ::testing::Test {
 protected:
  Sizing Plain(const Case& k, const std::vector<double>& v) {
    return ExchangerArea(k.Input(v), *plainWorkspace_);
  }

  Computed Derivatives(const Case& k, std::span<const std::size_t> seeds) {
    return Compute(k, seeds, *workspace_, derivativeWorkspace_);
  }

  // The gradient-only request by `seeds` (the reverse sweep) against the gradients of the
  // request with Hessians `d` (the Taylor pass) by the same seeds: the same to the rounding of
  // another order of summation, against the size a partial of the result by x has.
  void ExpectGradientOnlyAgrees(const Case& k, std::span<const std::size_t> seeds,
                                const Computed& d, const std::string& label) {
    const std::size_t m = seeds.size();
    std::vector<double> area(m, -7.0), shells(m, -7.0);
    const Sizing s = ExchangerAreaDerivatives(k.Input(k.x), *workspace_, derivativeWorkspace_,
                                              seeds, {area, {}, shells, {}});
    ASSERT_TRUE(SameBits(s.exchangerArea, d.sizing.exchangerArea)) << label;
    for (std::size_t i = 0; i < m; ++i) {
      const double x = std::max(std::fabs(k.x[seeds[i]]), 1e-3);
      const auto size = [x](double f, double partial) {
        return 1e-12 * std::max(std::fabs(f) / x, std::fabs(partial));
      };
      EXPECT_LE(std::fabs(area[i] - d.area.gradient[i]),
                size(d.sizing.exchangerArea, d.area.gradient[i]))
          << label << ", input " << seeds[i] << ": " << area[i] << " / " << d.area.gradient[i];
      EXPECT_LE(std::fabs(shells[i] - d.shells.gradient[i]),
                size(d.sizing.totalShells, d.shells.gradient[i]))
          << label << ", input " << seeds[i] << ": " << shells[i] << " / " << d.shells.gradient[i];
    }
  }

  // Whether the plain sizing takes the branches `taken` at every point moved from k.x by
  // ±steps[i] in input seeds[i], and with `pairs` in two of them at once (the corners a second
  // difference reads).
  bool SameBranches(const Case& k, std::span<const std::size_t> seeds,
                    const std::vector<double>& steps, const std::vector<double>& taken,
                    bool pairs) {
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      for (std::size_t j = i; j < (pairs ? seeds.size() : i + 1); ++j) {
        for (double si : {-1.0, 1.0}) {
          for (double sj : {-1.0, 1.0}) {
            if (j == i && sj > 0) continue;
            std::vector<double> moved = k.x;
            moved[seeds[i]] += si * steps[i];
            if (j != i) moved[seeds[j]] += sj * steps[j];
            if (Branches(k, moved, Plain(k, moved)) != taken) return false;
          }
        }
      }
    }
    return true;
  }

  std::unique_ptr<ZoneWorkspace> workspace_ = std::make_unique<ZoneWorkspace>();
  std::unique_ptr<ZoneWorkspace> plainWorkspace_ = std::make_unique<ZoneWorkspace>();
  SizingDerivativeWorkspace derivativeWorkspace_;
};

// What the reference's rounding scales with, over the size of a result: the area sums a term per
// zone, so the rounding grows with their number, and near R = 1 the plain correction factor
// cancels, to about eps / |R − 1| of itself.
double RoundingScale(const Sizing& plain) {
  return (1.0 + static_cast<double>(plain.zones.size()) / 8.0) *
         (1.0 + 1.0 / std::fabs(plain.shells.R - 1.0));
}

TEST_F(SizingDerivatives, AgreeWithExtrapolatedDifferencesOnRandomExchangers) {
  std::mt19937_64 random(24);
  Tally areaTally;
  Tally shellTally;
  int skipped = 0;
  int bands = 0;
  std::size_t mostZones = 0;
  for (int c = 0; areaTally.checked < kCases; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    const Sizing plain = Plain(k, k.x);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized);
    const std::vector<std::size_t> seeds = RandomSeeds(random, layout.count, 2 + c % 2, 2 + c % 3);
    std::vector<double> steps;
    for (std::size_t s : seeds) steps.push_back(StepOf(k, layout, s));
    // The smooth rounding turns over a width of 0.05 around a fraction of 0.15: there the
    // reference takes steps ten times smaller.
    const auto steep = [](double count) {
      return std::fabs(count - std::floor(count) - 0.15) < 0.1;
    };
    if (!k.integerShells && (steep(plain.shells.rawShells) || steep(plain.shells.parallelUnits))) {
      for (double& step : steps) step *= 0.1;
    }
    // The plain sizing at the seeds' values v, both results, remembered: the two references
    // read the same points.
    std::map<std::vector<double>, std::pair<double, double>> sized;
    const auto at = [&](const std::vector<double>& v) -> const std::pair<double, double>& {
      auto [it, fresh] = sized.try_emplace(v);
      if (fresh) {
        std::vector<double> all = k.x;
        for (std::size_t i = 0; i < seeds.size(); ++i) all[seeds[i]] = v[i];
        const Sizing s = Plain(k, all);
        it->second = {s.exchangerArea, s.totalShells};
      }
      return it->second;
    };
    std::vector<double> x0;
    for (std::size_t s : seeds) x0.push_back(k.x[s]);
    // The same branches at every point the reference reads, up to its largest steps in two
    // inputs at once.
    const bool clear = SameBranches(k, seeds, steps, Branches(k, k.x, plain), true);
    if (!clear) {
      ++skipped;
      continue;
    }
    const Computed d = Derivatives(k, seeds);
    ASSERT_TRUE(SameBits(d.sizing.exchangerArea, plain.exchangerArea)) << "case " << c;
    ASSERT_TRUE(SameBits(d.sizing.totalShells, plain.totalShells)) << "case " << c;
    ASSERT_TRUE(SameBits(d.sizing.summedArea, plain.summedArea)) << "case " << c;
    bands += k.source == CoefficientSource::kBandTables;
    mostZones = std::max(mostZones, plain.zones.size());
    std::ostringstream label;
    label << "case " << c << " (" << plain.zones.size() << " zones, seeds";
    for (std::size_t s : seeds) label << " " << s;
    label << ")";
    // The gradient-only request (the sweep) by the same seeds gives the same partials.
    ExpectGradientOnlyAgrees(k, seeds, d, label.str());
    const double terms = RoundingScale(plain);
    areaTally.Check([&](const std::vector<double>& v) { return at(v).first; }, x0, steps, d.area,
                    label.str(), std::fabs(plain.exchangerArea) * terms);
    shellTally.Check([&](const std::vector<double>& v) { return at(v).second; }, x0, steps,
                     d.shells, label.str(), std::fabs(plain.totalShells) * terms);
  }
  // Both coefficient sources, long tables, and most cases checked rather than skipped.
  EXPECT_GT(bands, kCases / 3);
  EXPECT_GT(mostZones, 180u);
  EXPECT_LT(skipped, kCases / 2);
  EXPECT_EQ(areaTally.failed, 0) << areaTally.first;
  EXPECT_EQ(shellTally.failed, 0) << shellTally.first;
}

// The gradient-only pass (one reverse sweep of the summed area by every input, the shell stage's
// gradient chained onto it) against the Taylor pass a Hessian request takes, ten seeds at a time:
// the same sizing bit for bit, the same partials to the rounding of another order of summation,
// and each input's partials the same bits whichever request asks for them.
TEST_F(SizingDerivatives, GradientPassesAgreeWithTheTaylorPass) {
  std::mt19937_64 random(2024);
  double worst = 0;
  std::string worstAt;
  for (int c = 0; c < 2000; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    const Sizing plain = Plain(k, k.x);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized);
    const std::size_t n = layout.count;
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    // The Taylor pass's partials by every input.
    std::vector<double> taylorArea(n), taylorShells(n);
    for (std::size_t begin = 0; begin < n; begin += 10) {
      const std::size_t count = std::min<std::size_t>(10, n - begin);
      const Computed t = Derivatives(k, std::span(all).subspan(begin, count));
      std::copy_n(t.area.gradient.begin(), count, taylorArea.begin() + begin);
      std::copy_n(t.shells.gradient.begin(), count, taylorShells.begin() + begin);
    }
    // Every input first, then the ten scalars and a few seeds of all kinds, shuffled.
    const std::vector<std::vector<std::size_t>> requests{
        all,
        {ScalarSeeds().begin(), ScalarSeeds().end()},
        RandomSeeds(random, n, 1 + c % 2, 1 + c % 3),
        RandomSeeds(random, n, 3, 5)};
    std::vector<double> allArea, allShells;
    for (const std::vector<std::size_t>& seeds : requests) {
      const std::size_t m = seeds.size();
      std::vector<double> areaGradient(m, -7.0), shellsGradient(m, -7.0);
      const Sizing fast = ExchangerAreaDerivatives(input, *workspace_, derivativeWorkspace_, seeds,
                                                   {areaGradient, {}, shellsGradient, {}});
      ASSERT_TRUE(SameBits(fast.exchangerArea, plain.exchangerArea)) << "case " << c;
      ASSERT_TRUE(SameBits(fast.totalShells, plain.totalShells)) << "case " << c;
      ASSERT_TRUE(SameBits(fast.summedArea, plain.summedArea)) << "case " << c;
      ASSERT_EQ(fast.zones.size(), plain.zones.size()) << "case " << c;
      for (std::size_t z = 0; z < plain.zones.size(); ++z) {
        ASSERT_TRUE(SameBits(fast.zones[z].area, plain.zones[z].area)) << "case " << c;
      }
      if (allArea.empty()) allArea = areaGradient, allShells = shellsGradient;
      for (std::size_t i = 0; i < m; ++i) {
        const std::size_t s = seeds[i];
        ASSERT_TRUE(SameBits(areaGradient[i], allArea[s])) << "case " << c << " seed " << s;
        ASSERT_TRUE(SameBits(shellsGradient[i], allShells[s])) << "case " << c << " seed " << s;
        // Measured against the size a partial of f by x has, |f| / |x|.
        const double x = std::max(std::fabs(k.x[s]), 1e-3);
        const double a = std::fabs(areaGradient[i] - taylorArea[s]) /
                         std::max(std::fabs(plain.exchangerArea) / x, std::fabs(taylorArea[s]));
        const double b = std::fabs(shellsGradient[i] - taylorShells[s]) /
                         std::max(std::fabs(plain.totalShells) / x, std::fabs(taylorShells[s]));
        if (!(std::max(a, b) <= worst)) {
          worst = std::max(a, b);
          std::ostringstream t;
          t.precision(17);
          t << "case " << c << " input " << s << ": area " << areaGradient[i] << " / "
            << taylorArea[s] << ", shells " << shellsGradient[i] << " / " << taylorShells[s];
          worstAt = t.str();
        }
      }
    }
  }
  // Seen: 3.9e-14.
  EXPECT_LE(worst, 1e-12) << worstAt;
}

// The Hessian of a request against Richardson-extrapolated central differences of the exact
// gradient (the gradient-only request at moved points): a reference far less noisy than second
// differences of the sizing, so a term of the second-order chain that is wrong or missing by a
// fraction of a per cent shows. The ten scalars, with a few table entries in every other case.
TEST_F(SizingDerivatives, HessiansAgreeWithDifferencesOfTheExactGradient) {
  std::mt19937_64 random(31);
  int checked = 0;
  double worst = 0;
  std::string worstAt;
  for (int c = 0; checked < 300; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    const Sizing plain = Plain(k, k.x);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized);
    std::vector<std::size_t> seeds(ScalarSeeds().begin(), ScalarSeeds().end());
    if (c % 2 == 1) {
      for (std::size_t s : RandomSeeds(random, layout.count, 0, 3)) seeds.push_back(s);
    }
    const std::size_t m = seeds.size();
    std::vector<double> steps;
    for (std::size_t s : seeds) steps.push_back(StepOf(k, layout, s));
    const auto steep = [](double count) {
      return std::fabs(count - std::floor(count) - 0.15) < 0.1;
    };
    if (!k.integerShells && (steep(plain.shells.rawShells) || steep(plain.shells.parallelUnits))) {
      for (double& step : steps) step *= 0.1;
    }
    if (!SameBranches(k, seeds, steps, Branches(k, k.x, plain), false)) continue;
    ++checked;
    const Computed d = Derivatives(k, seeds);
    // Both gradients at x moved by `by` in seed j.
    const auto gradients = [&](std::size_t j, double by) {
      std::vector<double> moved = k.x;
      moved[seeds[j]] += by;
      std::vector<double> area(m), shells(m);
      ExchangerAreaDerivatives(k.Input(moved), *workspace_, derivativeWorkspace_, seeds,
                               {area, {}, shells, {}});
      return std::pair{area, shells};
    };
    for (std::size_t j = 0; j < m; ++j) {
      std::array<std::pair<std::vector<double>, std::vector<double>>, 3> up, down;
      for (std::size_t r = 0; r < 3; ++r) {
        const double h = steps[j] / static_cast<double>(1 << r);
        up[r] = gradients(j, h);
        down[r] = gradients(j, -h);
      }
      for (int result = 0; result < 2; ++result) {
        const math::Derivatives& exact = result == 0 ? d.area : d.shells;
        double scale = 0;
        for (double h : exact.hessian) scale = std::max(scale, std::fabs(h));
        // The exact derivatives' own rounding: a few ulps of the result over the steps, as
        // where a smoothed rounding has saturated and its slope is the rounding of 1 − t².
        const double value = std::fabs(result == 0 ? plain.exchangerArea : plain.totalShells);
        for (std::size_t i = 0; i < m; ++i) {
          std::array<double, 3> central{};
          for (std::size_t r = 0; r < 3; ++r) {
            const std::vector<double>& u = result == 0 ? up[r].first : up[r].second;
            const std::vector<double>& w = result == 0 ? down[r].first : down[r].second;
            central[r] = (u[i] - w[i]) / (2.0 * steps[j] / static_cast<double>(1 << r));
          }
          const double reference = jqtest::Extrapolated(central[0], central[1], central[2]);
          const double allowed = 1e-6 * (std::fabs(reference) + 1e-6 * scale) +
                                 16.0 * 0x1p-52 * value / (steps[i] * steps[j]);
          const double error = std::fabs(exact.hessian[i * m + j] - reference) / allowed;
          if (error > worst) {
            worst = error;
            std::ostringstream t;
            t.precision(17);
            t << "case " << c << (result == 0 ? " area" : " shells") << " d2/d" << seeds[i] << "d"
              << seeds[j] << ": exact " << exact.hessian[i * m + j] << ", reference " << reference;
            worstAt = t.str();
          }
        }
      }
    }
  }
  EXPECT_LE(worst, 1.0) << worstAt;
}

// The derivatives by every input, by the inputs in reverse order, and by every input without the
// Hessian (passes over blocks of seeds, one block pair at a time, or a tape's sweep) carry
// the same numbers as the request of the ten scalars (one pass) on the entries they share; the
// entries of tables the sizing does not read, and of the band temperatures (the coefficients
// step there), are zero.
TEST_F(SizingDerivatives, EveryInputAnyOrderAndTheScalarRequestAgree) {
  std::mt19937_64 random(5);
  int checked = 0;
  for (int c = 0; checked < 40; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    if (layout.count > 80) continue;
    ++checked;
    const std::size_t n = layout.count;
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    const std::vector<std::size_t> reversed(all.rbegin(), all.rend());
    const Sizing plain = Plain(k, k.x);
    const Computed full = Derivatives(k, all);
    const Computed back = Derivatives(k, reversed);
    const std::span<const std::size_t> scalarSeeds = ScalarSeeds();
    const Computed scalars = Derivatives(k, scalarSeeds);
    std::vector<double> gradientOnly(n, -7.0);
    SizingDerivativeOutput gradientOutput{};
    gradientOutput.areaGradient = gradientOnly;
    ExchangerAreaDerivatives(input, *workspace_, derivativeWorkspace_, all, gradientOutput);
    for (const Computed* d : {&full, &back, &scalars}) {
      ASSERT_TRUE(SameBits(d->sizing.exchangerArea, plain.exchangerArea));
      ASSERT_TRUE(SameBits(d->sizing.totalShells, plain.totalShells));
    }
    const auto close = [](double a, double b, double scale) {
      return std::fabs(a - b) <= 1e-13 * std::fabs(b) + 1e-15 * scale;
    };
    for (const auto& [d, scalar] :
         {std::pair{&full.area, &scalars.area}, std::pair{&full.shells, &scalars.shells}}) {
      double scale = 0;
      for (double h : d->hessian) scale = std::max(scale, std::fabs(h));
      for (std::size_t i = 0; i < kSizingScalars; ++i) {
        EXPECT_TRUE(close(d->gradient[i], scalar->gradient[i], scale)) << "case " << c << " " << i;
        for (std::size_t j = 0; j < kSizingScalars; ++j) {
          EXPECT_TRUE(close(d->hessian[i * n + j], scalar->hessian[i * kSizingScalars + j], scale))
              << "case " << c << " " << i << ", " << j;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(SameBits(back.area.gradient[n - 1 - i], full.area.gradient[i])) << c << " " << i;
      EXPECT_TRUE(SameBits(back.shells.gradient[n - 1 - i], full.shells.gradient[i]));
      // Without the Hessian every input is swept from a tape: the same partials to the rounding
      // of the sweep's order of summation, against the size a partial of the area by x has.
      const double size =
          std::max(std::fabs(plain.exchangerArea) / std::max(std::fabs(k.x[i]), 1e-3),
                   std::fabs(full.area.gradient[i]));
      EXPECT_LE(std::fabs(gradientOnly[i] - full.area.gradient[i]), 1e-12 * size)
          << "case " << c << " " << i;
      for (std::size_t j = 0; j < n; ++j) {
        EXPECT_TRUE(SameBits(back.area.hessian[(n - 1 - i) * n + (n - 1 - j)],
                             full.area.hessian[i * n + j]));
        EXPECT_TRUE(SameBits(full.area.hessian[i * n + j], full.area.hessian[j * n + i]));
      }
    }
    // What the sizing does not read, or reads as a step.
    std::vector<std::size_t> unread;
    const auto range = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) unread.push_back(i);
    };
    range(layout.hotBandTemperatures, layout.hotBandCoefficients);
    range(layout.coldBandTemperatures, layout.coldBandCoefficients);
    if (k.source == CoefficientSource::kBandTables) {
      unread.push_back(static_cast<std::size_t>(SizingScalar::kOverallCoefficient));
    } else {
      range(layout.hotBandCoefficients, layout.coldBandTemperatures);
      range(layout.coldBandCoefficients, layout.count);
    }
    for (std::size_t i : unread) {
      EXPECT_EQ(full.area.gradient[i], 0.0) << "case " << c << " input " << i;
      EXPECT_EQ(full.shells.gradient[i], 0.0) << "case " << c << " input " << i;
      for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(full.area.hessian[i * n + j], 0.0);
    }
  }
}

// Requests of a few scalars in any order, with and without the shell limits (which reach the
// shell stage alone, so their passes carry fewer seeds through the zones), carry the bits of the
// ten-scalar request on every entry they share.
TEST_F(SizingDerivatives, SubsetsOfTheScalarsCarryTheScalarRequestsBits) {
  const std::vector<std::vector<std::size_t>> requests{
      {8, 9}, {9}, {8, 9, 0}, {9, 3, 8, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 8, 9}, {7, 6, 5, 4, 3, 2, 1}};
  std::mt19937_64 random(11);
  int checked = 0;
  for (int c = 0; checked < 20; ++c) {
    const Case k = RandomExchanger(random, c);
    if (!(Plain(k, k.x).outcome == SizingOutcome::kSized)) continue;
    ++checked;
    const Computed scalars = Derivatives(k, ScalarSeeds());
    for (const std::vector<std::size_t>& seeds : requests) {
      const Computed d = Derivatives(k, seeds);
      const std::size_t m = seeds.size();
      for (std::size_t i = 0; i < m; ++i) {
        EXPECT_TRUE(SameBits(d.area.gradient[i], scalars.area.gradient[seeds[i]])) << c;
        EXPECT_TRUE(SameBits(d.shells.gradient[i], scalars.shells.gradient[seeds[i]])) << c;
        for (std::size_t j = 0; j < m; ++j) {
          const std::size_t at = seeds[i] * kSizingScalars + seeds[j];
          EXPECT_TRUE(SameBits(d.area.hessian[i * m + j], scalars.area.hessian[at]))
              << "case " << c << " seeds " << seeds[i] << ", " << seeds[j];
          EXPECT_TRUE(SameBits(d.shells.hessian[i * m + j], scalars.shells.hessian[at]))
              << "case " << c << " seeds " << seeds[i] << ", " << seeds[j];
        }
      }
    }
  }
}

// A seed beyond the inputs has no partials, in a request with a Hessian and without one; the
// seeds around it keep theirs.
TEST_F(SizingDerivatives, SeedsBeyondTheInputsHaveNoPartials) {
  std::mt19937_64 random(17);
  const Case k = RandomExchanger(random, 2);
  const std::size_t n = LayoutOf(k.Input(k.x)).count;
  const std::vector<std::size_t> seeds{0, n, 4, n + 5, n - 1};
  const Computed d = Derivatives(k, seeds);
  std::vector<double> area(seeds.size(), -7.0), shells(seeds.size(), -7.0);
  ExchangerAreaDerivatives(k.Input(k.x), *workspace_, derivativeWorkspace_, seeds,
                           {area, {}, shells, {}});
  for (std::size_t i : {1u, 3u}) {
    EXPECT_EQ(d.area.gradient[i], 0.0) << i;
    EXPECT_EQ(area[i], 0.0) << i;
    EXPECT_EQ(shells[i], 0.0) << i;
  }
  for (std::size_t i : {0u, 2u, 4u}) {
    if (i != 4) {
      EXPECT_NE(area[i], 0.0) << i;
    }
    EXPECT_NEAR(area[i], d.area.gradient[i], 1e-12 * std::fabs(d.area.gradient[i])) << i;
  }
}

// A sizing that is refused or undefined writes no derivative, and returns the plain sizing.
TEST_F(SizingDerivatives, ARefusedOrUndefinedSizingWritesNothing) {
  struct Fault {
    const char* name;
    void (*apply)(Case&);
  };
  const Fault faults[] = {
      {"a hot curve of one point", [](Case& k) { k.nh = 1; }},
      {"no cold band under band tables",
       [](Case& k) {
         k.source = CoefficientSource::kBandTables;
         k.cb = 0;
       }},
      {"a NaN duty", [](Case& k) { k.x[0] = std::nan(""); }},
      {"a cold flow of zero", [](Case& k) { k.x[6] = 0; }},
      {"a negative overall coefficient", [](Case& k) { k.x[7] = -1; }},
      {"a NaN curve temperature", [](Case& k) { k.x[kSizingScalars + 1] = std::nan(""); }},
  };
  std::mt19937_64 random(3);
  for (const Fault& fault : faults) {
    Case k = RandomExchanger(random, 1);
    fault.apply(k);
    // The sizes shrink inside x: the entries left over follow the last table unread.
    const Sizing plain = Plain(k, k.x);
    ASSERT_TRUE(std::isnan(plain.exchangerArea)) << fault.name;
    const Computed d = Derivatives(k, ScalarSeeds());
    EXPECT_EQ(d.sizing.outcome, plain.outcome) << fault.name;
    EXPECT_TRUE(std::isnan(d.sizing.exchangerArea)) << fault.name;
    for (const std::vector<double>* v :
         {&d.area.gradient, &d.area.hessian, &d.shells.gradient, &d.shells.hessian}) {
      for (double e : *v) EXPECT_EQ(e, -7.0) << fault.name;
    }
    // Nor does a gradient-only request (the sweep).
    std::vector<double> area(kSizingScalars, -7.0), shells(kSizingScalars, -7.0);
    ExchangerAreaDerivatives(k.Input(k.x), *workspace_, derivativeWorkspace_, ScalarSeeds(),
                             {area, {}, shells, {}});
    for (const std::vector<double>* v : {&area, &shells}) {
      for (double e : *v) EXPECT_EQ(e, -7.0) << fault.name;
    }
  }
}

// Coefficients reused from the last band lookup are constants: the derivatives are those of the
// plain sizing with those coefficients held, which is what ExchangerArea computes each time.
TEST_F(SizingDerivatives, ReusedCoefficientsAreConstants) {
  std::mt19937_64 random(8);
  Tally tally;
  for (int c = 0; tally.checked < 300; ++c) {
    Case k = RandomExchanger(random, 0);
    Plain(k, k.x);
    ExchangerArea(k.Input(k.x), *workspace_);
    k.source = CoefficientSource::kLastLookup;
    const Sizing plain = Plain(k, k.x);
    const std::vector<std::size_t> seeds = {
        0, 5, 6, 7, 1, 4, LayoutOf(k.Input(k.x)).hotBandCoefficients};
    std::vector<double> x0, steps;
    const SizingInputLayout layout = LayoutOf(k.Input(k.x));
    for (std::size_t s : seeds) x0.push_back(k.x[s]), steps.push_back(StepOf(k, layout, s));
    const auto area = [&](const std::vector<double>& v) {
      std::vector<double> all = k.x;
      for (std::size_t i = 0; i < seeds.size(); ++i) all[seeds[i]] = v[i];
      return Plain(k, all).exchangerArea;
    };
    // Away from the branch switches, as the random exchangers above.
    const bool clear = SameBranches(k, seeds, steps, Branches(k, k.x, plain), false);
    if (!clear || plain.zones.size() > 30) continue;
    const Computed d = Derivatives(k, seeds);
    ASSERT_TRUE(SameBits(d.sizing.exchangerArea, plain.exchangerArea));
    EXPECT_EQ(d.area.gradient.back(), 0.0);
    ExpectGradientOnlyAgrees(k, seeds, d, "case " + std::to_string(c));
    const double terms = RoundingScale(plain);
    tally.Check(area, x0, steps, d.area, "case " + std::to_string(c),
                std::fabs(plain.exchangerArea) * terms);
  }
  EXPECT_EQ(tally.failed, 0) << tally.first;
}

// A stream that changes phase at one temperature (two points of one temperature, dew and bubble
// point), with an end on its plateau: that end's enthalpy comes from the duty balance, or from a
// plateau point when the balance falls beyond it, and the plateau's points inside the end
// enthalpies cut zones. Against a straight stream well clear of it.
struct Curve {
  std::vector<double> t, h;
};

struct PlateauCase {
  const char* name;
  const Curve& hot;
  const Curve& cold;
  std::array<double, 5> ends;  // duty, hot inlet, hot outlet, cold inlet, cold outlet
};

TEST_F(SizingDerivatives, AnEndOnAPlateauAgreesWithExtrapolatedDifferences) {
  // Condensing at 100 between 300 and 1300 per unit of flow, superheated above, subcooled below
  // (hot flow 1000: a duty Q moves its enthalpy by Q); boiling at 70 (cold flow 1700).
  const Curve condensing{{130, 100, 100, 80}, {1360, 1300, 300, 220}};
  const Curve boiling{{50, 70, 70, 95}, {0, 100, 900, 960}};
  const Curve straightHot{{160, 60}, {2000, 200}};
  // Its middle point, placed on the condensing curve, lands on the plateau.
  const Curve straightCold{{10, 50, 90}, {0, 400, 800}};
  const PlateauCase cases[] = {
      {"hot outlet part way along the plateau", condensing, straightCold, {600, 115, 100, 20, 70}},
      {"hot inlet part way along the plateau", condensing, straightCold, {500, 100, 90, 20, 70}},
      {"both hot ends on the plateau", condensing, straightCold, {700, 100, 100, 20, 70}},
      {"the balance beyond the bubble point", condensing, straightCold, {1200, 115, 100, 20, 70}},
      {"cold inlet part way along the plateau", straightHot, boiling, {700, 150, 90, 70, 90}},
      {"cold outlet part way along the plateau", straightHot, boiling, {680, 150, 112, 55, 70}},
  };
  for (const PlateauCase& p : cases) {
    Case k;
    k.nh = p.hot.t.size();
    k.nc = p.cold.t.size();
    k.x = {p.ends[0], p.ends[1], p.ends[2], p.ends[3], p.ends[4], 1000, 1700, 450, 0.8, 1e30};
    for (const std::vector<double>* v : {&p.hot.t, &p.hot.h, &p.cold.t, &p.cold.h}) {
      k.x.insert(k.x.end(), v->begin(), v->end());
    }
    const SizingInputLayout layout = LayoutOf(k.Input(k.x));
    // The scalars and every enthalpy; the plateau's temperatures and an end temperature on it
    // stay put (moved off it, that end is read by its temperature).
    std::vector<std::size_t> seeds;
    for (std::size_t s : ScalarSeeds()) {
      const bool end = s >= 1 && s <= 4;
      if (!end || (k.x[s] != 100 && k.x[s] != 70)) seeds.push_back(s);
    }
    for (std::size_t i = 0; i < k.nh; ++i) seeds.push_back(layout.hotEnthalpies + i);
    for (std::size_t i = 0; i < k.nc; ++i) seeds.push_back(layout.coldEnthalpies + i);
    const Sizing plain = Plain(k, k.x);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized) << p.name;
    std::vector<double> x0, steps;
    for (std::size_t s : seeds) x0.push_back(k.x[s]), steps.push_back(StepOf(k, layout, s));
    const auto result = [&](const std::vector<double>& v, bool area) {
      std::vector<double> all = k.x;
      for (std::size_t i = 0; i < seeds.size(); ++i) all[seeds[i]] = v[i];
      const Sizing s = Plain(k, all);
      return area ? s.exchangerArea : s.totalShells;
    };
    const Computed d = Derivatives(k, seeds);
    ASSERT_TRUE(SameBits(d.sizing.exchangerArea, plain.exchangerArea)) << p.name;
    ExpectGradientOnlyAgrees(k, seeds, d, p.name);
    Tally area, shells;
    area.Check([&](const std::vector<double>& v) { return result(v, true); }, x0, steps, d.area,
               p.name, std::fabs(plain.exchangerArea) * 4);
    shells.Check([&](const std::vector<double>& v) { return result(v, false); }, x0, steps,
                 d.shells, p.name, std::fabs(plain.totalShells) * 4);
    EXPECT_EQ(area.failed, 0) << area.first;
    EXPECT_EQ(shells.failed, 0) << shells.first;
    // The end on the plateau follows the duty: the area depends on it beyond the straight part.
    EXPECT_NE(d.area.gradient[0], 0.0) << p.name;
  }
}

// Where a floor takes hold its quantity is a constant: the mean difference of a crossed zone
// (the hot stream leaves below the cold stream's inlet), the enthalpy span of a stream whose end
// enthalpies are equal (its breakpoint's duty coordinate then moves with its enthalpy a thousand
// times faster), the summed area of an exchanger without duty. The gradient-only
// request takes the same branches as the Taylor pass, by every input.
TEST_F(SizingDerivatives, GradientOnlyRequestsTakeTheFloorsBranches) {
  enum class Floor { kMeanDifference, kHotSpan, kColdSpan, kSummedArea };
  struct FloorCase {
    const char* name;
    Curve hot;
    Curve cold;
    std::array<double, 5> ends;  // duty, hot inlet, hot outlet, cold inlet, cold outlet
    Floor floor;
  };
  const FloorCase cases[] = {
      {"a crossed zone at the cold end",
       {{100, 75, 40}, {600, 300, 0}},
       {{20, 70, 100}, {0, 500, 800}},
       {600, 100, 40, 50, 90},
       Floor::kMeanDifference},
      {"a hot stream without enthalpy change",
       {{100, 80, 60}, {500, 500.00000005, 500}},
       {{10, 90}, {0, 800}},
       {300, 100, 60, 20, 70},
       Floor::kHotSpan},
      {"a cold stream without enthalpy change",
       {{160, 60}, {2000, 200}},
       {{10, 50, 90}, {400, 400.00000005, 400}},
       {300, 150, 90, 20, 70},
       Floor::kColdSpan},
      {"no duty",
       {{160, 60}, {2000, 200}},
       {{10, 50, 90}, {0, 400, 800}},
       {0, 150, 90, 20, 70},
       Floor::kSummedArea},
  };
  for (const FloorCase& f : cases) {
    Case k;
    k.nh = f.hot.t.size();
    k.nc = f.cold.t.size();
    k.x = {f.ends[0], f.ends[1], f.ends[2], f.ends[3], f.ends[4], 1000, 1700, 450, 0.8, 1e30};
    for (const std::vector<double>* v : {&f.hot.t, &f.hot.h, &f.cold.t, &f.cold.h}) {
      k.x.insert(k.x.end(), v->begin(), v->end());
    }
    const Sizing plain = Plain(k, k.x);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized) << f.name;
    ASSERT_TRUE(std::isfinite(plain.exchangerArea)) << f.name;
    ASSERT_EQ(plain.summedArea == 1e-05, f.floor == Floor::kSummedArea) << f.name;
    if (f.floor == Floor::kMeanDifference) {
      // One zone floored, another not.
      ASSERT_EQ(plain.zones.front().meanDifference, 1e-05) << f.name;
      ASSERT_GT(plain.zones.back().meanDifference, 1e-05) << f.name;
    }
    if (f.floor == Floor::kHotSpan) {
      ASSERT_LT(plain.endEnthalpies.hotInlet - plain.endEnthalpies.hotOutlet, 1e-07) << f.name;
      ASSERT_EQ(plain.hotBreakpoints, 1u) << f.name;
    }
    if (f.floor == Floor::kColdSpan) {
      ASSERT_LT(plain.endEnthalpies.coldOutlet - plain.endEnthalpies.coldInlet, 1e-07) << f.name;
      ASSERT_EQ(plain.coldBreakpoints, 1u) << f.name;
    }
    std::vector<std::size_t> all(LayoutOf(k.Input(k.x)).count);
    std::iota(all.begin(), all.end(), 0);
    const Computed d = Derivatives(k, all);
    ExpectGradientOnlyAgrees(k, all, d, f.name);
    // A floored summed area is a constant: only the inputs of the shell stage (the four end
    // temperatures and the shell limits) move the area.
    if (f.floor == Floor::kSummedArea) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        const bool shellStage = (i >= 1 && i <= 4) || i == 8 || i == 9;
        if (!shellStage) {
          EXPECT_EQ(d.area.gradient[i], 0.0) << f.name << ", input " << i;
        }
      }
    }
  }
}

// Where the hot stream leaves at the cold stream's inlet temperature, the cold end's difference is
// 0, where its cube root's slope is infinite: the derivatives are those of the branch taken there,
// the constant root 0, so every partial is finite, and the Hessian request's gradient is the
// gradient-only request's, whose sweep gives a zero difference's root no slope either.
TEST_F(SizingDerivatives, AZeroEndDifferenceTakesTheConstantRoot) {
  Case k;
  const Curve hot{{100, 75, 50}, {600, 300, 0}};
  const Curve cold{{50, 70, 90}, {0, 500, 800}};
  k.nh = hot.t.size();
  k.nc = cold.t.size();
  k.x = {600, 100, 50, 50, 90, 1000, 1700, 450, 0.8, 1e30};
  for (const std::vector<double>* v : {&hot.t, &hot.h, &cold.t, &cold.h}) {
    k.x.insert(k.x.end(), v->begin(), v->end());
  }
  const Sizing plain = Plain(k, k.x);
  ASSERT_EQ(plain.outcome, SizingOutcome::kSized);
  ASSERT_TRUE(std::isfinite(plain.exchangerArea));
  ASSERT_EQ(plain.zones.front().hotStart - plain.zones.front().coldStart, 0.0);
  ASSERT_GT(plain.zones.front().meanDifference, 1e-05);
  std::vector<std::size_t> all(LayoutOf(k.Input(k.x)).count);
  std::iota(all.begin(), all.end(), 0);
  for (const std::span<const std::size_t> seeds :
       {std::span<const std::size_t>(all), ScalarSeeds()}) {
    const Computed d = Derivatives(k, seeds);
    for (const math::Derivatives* r : {&d.area, &d.shells}) {
      for (double g : r->gradient) EXPECT_TRUE(std::isfinite(g));
      for (double h : r->hessian) EXPECT_TRUE(std::isfinite(h));
    }
    EXPECT_NE(d.area.gradient[0], 0.0);
    ExpectGradientOnlyAgrees(k, seeds, d, "a zero end difference");
  }
}

// The table a host forms by perturbation, one forward difference per input with the area
// procedure's own step h (|x| × 1e-6 in single precision above 1, that step itself below),
// differs from the exact gradient by the table's truncation error, h/2 times the second
// derivative somewhere between x and x + h (taken as the larger of the exact ones at the two
// ends), and its rounding: the gradient is checked against it, and the Hessian's diagonal with
// it.
TEST_F(SizingDerivatives, ThePerturbationTableAgreesWithinItsTruncationError) {
  constexpr double kProcedureStep = double{1e-6f};
  const auto stepOf = [](double x) {
    return std::fabs(x) > 1 ? std::fabs(x) * kProcedureStep : kProcedureStep;
  };
  std::mt19937_64 random(31);
  // Duty, the four end temperatures and the two flows, the columns of the table.
  const std::vector<std::size_t> columns{0, 1, 2, 3, 4, 5, 6};
  int checked = 0;
  double worst = 0;
  std::string worstAt;
  for (int c = 0; checked < 2000; ++c) {
    const Case k = RandomExchanger(random, c);
    const Sizing plain = Plain(k, k.x);
    const std::vector<double> taken = Branches(k, k.x, plain);
    std::vector<double> raised(columns.size()), raisedShells(columns.size());
    std::vector<Computed> there;
    bool clear = true;
    for (std::size_t i = 0; clear && i < columns.size(); ++i) {
      Case moved = k;
      moved.x[columns[i]] += stepOf(k.x[columns[i]]);
      const Sizing s = Plain(moved, moved.x);
      clear = Branches(k, moved.x, s) == taken;
      raised[i] = s.exchangerArea;
      raisedShells[i] = s.totalShells;
      const std::size_t seed[] = {columns[i]};
      there.push_back(Derivatives(moved, seed));
    }
    if (!clear) continue;
    ++checked;
    const Computed d = Derivatives(k, columns);
    const double terms = RoundingScale(plain);
    const std::size_t m = columns.size();
    for (std::size_t i = 0; i < m; ++i) {
      const double x = k.x[columns[i]];
      const double h = (x + stepOf(x)) - x;  // the step as it lands on x
      for (const auto& [f, base, exact, end] :
           {std::tuple{raised[i], plain.exchangerArea, &d.area, &there[i].area},
            std::tuple{raisedShells[i], plain.totalShells, &d.shells, &there[i].shells}}) {
        const double entry = (f - base) / h;
        const double truncation =
            0.5 * h * std::max(std::fabs(exact->hessian[i * m + i]), std::fabs(end->hessian[0]));
        const double rounding = 64.0 * 0x1p-52 * std::fabs(base) * terms / h;
        const double allowed =
            1.1 * truncation + rounding + 1e-7 * std::fabs(exact->gradient[i]) + 1e-300;
        const double ratio = std::fabs(entry - exact->gradient[i]) / allowed;
        if (ratio > worst) {
          worst = ratio;
          std::ostringstream t;
          t.precision(17);
          t << "case " << c << " input " << columns[i] << ": table " << entry << ", exact "
            << exact->gradient[i] << ", truncation " << truncation << ", rounding " << rounding;
          worstAt = t.str();
        }
      }
    }
  }
  EXPECT_LE(worst, 1.0) << worstAt;
}

}  // namespace
}  // namespace jq
