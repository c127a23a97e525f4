// The exchanger area's and total shells' derivatives against Richardson-extrapolated central
// differences of the plain sizing, on random well-posed exchangers with curved curves, away from
// the places where the zone analysis switches branch.
#include "thermal/sizing_derivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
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
// most tables are short), some of them beyond the end temperatures, some given in reverse order.
// Every other case takes its coefficients from band tables.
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
  const auto count = [&]() {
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

TEST(SizingDerivatives, AgreeWithExtrapolatedDifferencesOnRandomExchangers) {
  std::mt19937_64 random(24);
  const auto workspace = std::make_unique<ZoneWorkspace>();
  const auto plainWorkspace = std::make_unique<ZoneWorkspace>();
  SizingDerivativeWorkspace derivativeWorkspace;
  Tally areaTally;
  Tally shellTally;
  int skipped = 0;
  int bands = 0;
  std::size_t mostZones = 0;
  for (int c = 0; areaTally.checked < kCases; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    const Sizing plain = ExchangerArea(input, *plainWorkspace);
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
        const Sizing s = ExchangerArea(k.Input(all), *plainWorkspace);
        it->second = {s.exchangerArea, s.totalShells};
      }
      return it->second;
    };
    std::vector<double> x0;
    for (std::size_t s : seeds) x0.push_back(k.x[s]);
    // The same branches at every point the reference reads, up to its largest steps in two
    // inputs at once.
    const std::vector<double> taken = Branches(k, k.x, plain);
    bool clear = true;
    for (std::size_t i = 0; clear && i < seeds.size(); ++i) {
      for (std::size_t j = i; clear && j < seeds.size(); ++j) {
        for (double si : {-1.0, 1.0}) {
          for (double sj : {-1.0, 1.0}) {
            if (j == i && sj > 0) continue;
            std::vector<double> moved = k.x;
            moved[seeds[i]] += si * steps[i];
            if (j != i) moved[seeds[j]] += sj * steps[j];
            clear = clear &&
                    Branches(k, moved, ExchangerArea(k.Input(moved), *plainWorkspace)) == taken;
          }
        }
      }
    }
    if (!clear) {
      ++skipped;
      continue;
    }
    const Computed d = Compute(k, seeds, *workspace, derivativeWorkspace);
    ASSERT_TRUE(SameBits(d.sizing.exchangerArea, plain.exchangerArea)) << "case " << c;
    ASSERT_TRUE(SameBits(d.sizing.totalShells, plain.totalShells)) << "case " << c;
    ASSERT_TRUE(SameBits(d.sizing.summedArea, plain.summedArea)) << "case " << c;
    bands += k.source == CoefficientSource::kBandTables;
    mostZones = std::max(mostZones, plain.zones.size());
    std::ostringstream label;
    label << "case " << c << " (" << plain.zones.size() << " zones, seeds";
    for (std::size_t s : seeds) label << " " << s;
    label << ")";
    // The area sums a term per zone: the reference's rounding grows with their number. Near
    // R = 1 the plain correction factor cancels, to about eps / |R − 1| of itself.
    const double terms = (1.0 + static_cast<double>(plain.zones.size()) / 8.0) *
                         (1.0 + 1.0 / std::fabs(plain.shells.R - 1.0));
    areaTally.Check([&](const std::vector<double>& v) { return at(v).first; }, x0, steps, d.area,
                    label.str(), std::fabs(plain.exchangerArea) * terms);
    shellTally.Check([&](const std::vector<double>& v) { return at(v).second; }, x0, steps,
                     d.shells, label.str(), std::fabs(plain.totalShells) * terms);
  }
  // Both coefficient sources, long tables, and most cases checked rather than skipped.
  EXPECT_GT(bands, kCases / 3);
  EXPECT_GT(mostZones, 100u);
  EXPECT_LT(skipped, kCases / 2);
  EXPECT_EQ(areaTally.failed, 0) << areaTally.first;
  EXPECT_EQ(shellTally.failed, 0) << shellTally.first;
}

// The gradient-only pass (forward for up to ten seeds, a tape's sweep for more) against the
// Taylor pass a Hessian request takes: the same sizing bit for bit, the forward gradients equal
// to Taylor's (the same expressions in the same order), and the sweep's equal to the forward
// gradients taken ten seeds at a time, to the rounding of its own order of summation.
TEST(SizingDerivatives, GradientPassesAgreeWithTheTaylorPass) {
  std::mt19937_64 random(2024);
  const auto workspace = std::make_unique<ZoneWorkspace>();
  const auto plainWorkspace = std::make_unique<ZoneWorkspace>();
  SizingDerivativeWorkspace derivativeWorkspace;
  double worstSweep = 0;
  std::string worstAt;
  for (int c = 0; c < 2000; ++c) {
    const Case k = RandomExchanger(random, c);
    const SizingInput input = k.Input(k.x);
    const SizingInputLayout layout = LayoutOf(input);
    const Sizing plain = ExchangerArea(input, *plainWorkspace);
    ASSERT_EQ(plain.outcome, SizingOutcome::kSized);
    // The ten scalars; a few seeds of all kinds, shuffled; every input.
    std::vector<std::size_t> all(layout.count);
    std::iota(all.begin(), all.end(), 0);
    const std::vector<std::vector<std::size_t>> requests{
        {ScalarSeeds().begin(), ScalarSeeds().end()},
        RandomSeeds(random, layout.count, 1 + c % 2, 1 + c % 3),
        RandomSeeds(random, layout.count, 3, 5),
        all};
    for (const std::vector<std::size_t>& seeds : requests) {
      const std::size_t m = seeds.size();
      std::vector<double> areaGradient(m, -7.0), shellsGradient(m, -7.0);
      const Sizing fast = ExchangerAreaDerivatives(input, *workspace, derivativeWorkspace, seeds,
                                                   {areaGradient, {}, shellsGradient, {}});
      ASSERT_TRUE(SameBits(fast.exchangerArea, plain.exchangerArea)) << "case " << c;
      ASSERT_TRUE(SameBits(fast.totalShells, plain.totalShells)) << "case " << c;
      ASSERT_TRUE(SameBits(fast.summedArea, plain.summedArea)) << "case " << c;
      ASSERT_EQ(fast.zones.size(), plain.zones.size()) << "case " << c;
      for (std::size_t z = 0; z < plain.zones.size(); ++z) {
        ASSERT_TRUE(SameBits(fast.zones[z].area, plain.zones[z].area)) << "case " << c;
      }
      if (m <= 10) {
        const Computed taylor = Compute(k, seeds, *workspace, derivativeWorkspace);
        for (std::size_t i = 0; i < m; ++i) {
          // Equal as numbers: a zero partial may carry either sign on either path.
          ASSERT_EQ(areaGradient[i], taylor.area.gradient[i])
              << "case " << c << " seed " << seeds[i];
          ASSERT_EQ(shellsGradient[i], taylor.shells.gradient[i])
              << "case " << c << " seed " << seeds[i];
        }
        continue;
      }
      // The sweep against the forward pass, ten seeds at a time.
      for (std::size_t begin = 0; begin < m; begin += 10) {
        const std::size_t count = std::min<std::size_t>(10, m - begin);
        const std::span<const std::size_t> block(seeds.data() + begin, count);
        std::vector<double> area(count), shells(count);
        ExchangerAreaDerivatives(input, *workspace, derivativeWorkspace, block,
                                 {area, {}, shells, {}});
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t s = block[i];
          // Measured against the size a partial of f by x has, |f| / |x|.
          const double x = std::max(std::fabs(k.x[s]), 1e-3);
          const double a = std::fabs(areaGradient[begin + i] - area[i]) /
                           std::max(std::fabs(plain.exchangerArea) / x, std::fabs(area[i]));
          const double b = std::fabs(shellsGradient[begin + i] - shells[i]) /
                           std::max(std::fabs(plain.totalShells) / x, std::fabs(shells[i]));
          if (std::max(a, b) > worstSweep) {
            worstSweep = std::max(a, b);
            std::ostringstream t;
            t.precision(17);
            t << "case " << c << " input " << s << ": area " << areaGradient[begin + i] << " / "
              << area[i] << ", shells " << shellsGradient[begin + i] << " / " << shells[i];
            worstAt = t.str();
          }
        }
      }
    }
  }
  // Seen: 4e-14.
  EXPECT_LE(worstSweep, 1e-12) << worstAt;
}

}  // namespace
}  // namespace jq
