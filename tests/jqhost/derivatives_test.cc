// jqhost --derivatives: the exact partials of the area call beside the finite-difference table of
// --sensitivities, and that table against the exact partials: on random exchangers away from the
// kinks, each difference lies within its own truncation error, bounded by the exact Hessian, and
// its rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/jqproc_library.h"
#include "host/print_handler.h"
#include "host/procedure_table.h"
#include "host/sensitivities.h"
#include "tests/exchanger_case.h"
#include "tests/host/random.h"
#include "tests/jqhost/jqhost_runner.h"
#include "tests/same_bits.h"
#include "tests/sizing_partials.h"

namespace jqtest {
namespace {

using Json = nlohmann::json;

std::string Number(double x) {
  if (std::isnan(x)) return "\"nan\"";
  if (std::isinf(x)) return x > 0 ? "\"inf\"" : "\"-inf\"";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

std::string Array(const std::vector<double>& v, std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += (i ? ", " : "") + Number(v[i]);
  return text + "]";
}

// An exchanger as an area case of one call (callMode 0).
std::string CaseText(const Exchanger& e) {
  std::ostringstream c;
  c << "{\"procedure\": \"SU55IF_SPHXAREA\", \"callMode\": 0, \"inputs\": {"
    << "\"hotEnthalpy\": " << Array(e.hotEnthalpy, e.hotCount)
    << ", \"hotTemperature\": " << Array(e.hotTemperature, e.hotCount)
    << ", \"hotCoefficient\": " << Array(e.hotCoefficient, e.hotBandCount)
    << ", \"hotBandTemperature\": " << Array(e.hotBandTemperature, e.hotBandCount)
    << ", \"coldEnthalpy\": " << Array(e.coldEnthalpy, e.coldCount)
    << ", \"coldTemperature\": " << Array(e.coldTemperature, e.coldCount)
    << ", \"coldCoefficient\": " << Array(e.coldCoefficient, e.coldBandCount)
    << ", \"coldBandTemperature\": " << Array(e.coldBandTemperature, e.coldBandCount)
    << ", \"maxShellArea\": " << Number(e.maxShellArea)
    << ", \"minCorrectionFactor\": " << Number(e.minCorrectionFactor)
    << ", \"coefficientSource\": " << e.coefficientSource
    << ", \"heatDuty\": " << Number(e.heatDuty)
    << ", \"hotInletTemperature\": " << Number(e.hotInlet)
    << ", \"hotOutletTemperature\": " << Number(e.hotOutlet)
    << ", \"coldInletTemperature\": " << Number(e.coldInlet)
    << ", \"coldOutletTemperature\": " << Number(e.coldOutlet)
    << ", \"hotFlow\": " << Number(e.hotFlow) << ", \"coldFlow\": " << Number(e.coldFlow)
    << ", \"overallCoefficient\": " << Number(e.overallCoefficient) << "}}";
  return c.str();
}

// The worked exchanger of host/examples/area_given_coefficient.json.
Exchanger WorkedExample() {
  Exchanger e;
  e.maxShellArea = 1e6;
  return e;
}

TEST(Derivatives, BesideTheSensitivitiesOfTheWorkedExchanger) {
  const Json report = RunHostJson({"--derivatives", ExamplePath("area_given_coefficient.json")});
  // The finite differences of --sensitivities come too.
  ASSERT_EQ(report["sensitivities"].size(), 1u);
  const Json& differences = report["sensitivities"][0]["columns"];
  ASSERT_EQ(differences.size(), 7u);
  ASSERT_EQ(report["derivatives"].size(), 1u);
  EXPECT_EQ(report["derivatives"][0]["call"], 1);
  const Json& exact = report["derivatives"][0]["columns"];
  // The ten scalars, then every entry of the four tables (4, 3, 3 and 3 points).
  ASSERT_EQ(exact.size(), 10u + 2 * (4 + 3 + 3 + 3));
  const char* names[] = {"heatDuty",
                         "hotInletTemperature",
                         "hotOutletTemperature",
                         "coldInletTemperature",
                         "coldOutletTemperature",
                         "hotFlow",
                         "coldFlow",
                         "overallCoefficient",
                         "minCorrectionFactor",
                         "maxShellArea",
                         "hotTemperature(1)",
                         "hotTemperature(2)"};
  for (std::size_t k = 0; k < std::size(names); ++k) EXPECT_EQ(exact[k]["input"], names[k]);
  EXPECT_EQ(exact[14]["input"], "hotEnthalpy(1)");
  EXPECT_EQ(exact[14]["unit"], "kJ/kg");
  EXPECT_EQ(exact[35]["input"], "coldCoefficient(3)");
  EXPECT_EQ(exact[35]["x"].get<double>(), 600.0);
  // The core's partials, to the bit (JSON carries the shortest text that reads back as the same
  // double), in that order: the gradients alone, as jqhost asks for them.
  const SizingPartials core = CorePartials(WorkedExample(), {}, false);
  ASSERT_EQ(core.inputs, exact.size());
  for (std::size_t k = 0; k < exact.size(); ++k) {
    EXPECT_TRUE(SameBits(exact[k]["exchangerArea"].get<double>(), core.area.gradient[k])) << k;
    EXPECT_TRUE(SameBits(exact[k]["totalShells"].get<double>(), core.shells.gradient[k])) << k;
  }
  // Beside them the forward differences, which carry their truncation error.
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(differences[k]["input"], names[k]);
    const double g = exact[k]["exchangerArea"].get<double>();
    EXPECT_NEAR(differences[k]["exchangerArea"].get<double>(), g, 1e-3 * std::fabs(g) + 1e-9)
        << names[k];
  }
}

TEST(Derivatives, TextTableWithTheDifferencesBesideTheExactPartials) {
  const HostRun run = RunHost({"--derivatives", ExamplePath("area_given_coefficient.json")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("exact derivatives at call 1, beside the finite differences"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("d exchangerArea/dx"), std::string::npos);
  EXPECT_NE(run.out.find("exact d totalShells/dx"), std::string::npos);
  // An input the differences do not perturb: its h and differences blank.
  const std::size_t line = run.out.find("  overallCoefficient (W/(m2 K))");
  ASSERT_NE(line, std::string::npos) << run.out;
  const std::string text = run.out.substr(line, run.out.find('\n', line) - line);
  EXPECT_NE(text.find(" 500 "), std::string::npos) << text;
  std::istringstream cells(text);
  const auto blanks = std::count(std::istream_iterator<std::string>(cells),
                                 std::istream_iterator<std::string>(), std::string("-"));
  EXPECT_EQ(blanks, 3) << text;  // h and the two differences
  EXPECT_NE(run.out.find("  hotTemperature(3) (degC)"), std::string::npos);
  // The seven perturbed inputs carry both: no blank cell.
  const std::size_t duty = run.out.find("  heatDuty (MJ/h)");
  ASSERT_NE(duty, std::string::npos);
  const std::string dutyLine = run.out.substr(duty, run.out.find('\n', duty) - duty);
  EXPECT_EQ(dutyLine.find(" - "), std::string::npos) << dutyLine;
}

TEST(Derivatives, NoneForACallWhoseOutputsAreUndefined) {
  Exchanger undefined = WorkedExample();
  undefined.heatDuty = std::numeric_limits<double>::quiet_NaN();
  const std::string path = WriteTempFile("undefined.json", CaseText(undefined));
  const Json report = RunHostJson({"--derivatives", path});
  EXPECT_EQ(report["derivatives"][0]["none"], "the outputs are NaN");
  EXPECT_FALSE(report["derivatives"][0].contains("columns"));
  const HostRun run = RunHost({"--derivatives", path});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("no exact derivatives: the outputs are NaN"), std::string::npos)
      << run.out;
}

TEST(Derivatives, OfTheBuiltInExchanger) {
  const Json report = RunHostJson({"--derivatives"});
  const Json& exchanger = report["cases"][0];
  ASSERT_EQ(exchanger["sensitivities"][0]["columns"].size(), 7u);
  ASSERT_EQ(exchanger["derivatives"][0]["columns"].size(), 36u);
  EXPECT_FALSE(report["cases"][1].contains("derivatives"));
  const HostRun run = RunHost({"--derivatives"});
  EXPECT_NE(run.out.find("Exact derivatives of exchanger a) beside its finite-difference"),
            std::string::npos)
      << run.out;
}

// ---- The perturbation table against the exact partials ------------------------------------

// (e^(k x) − 1) / (e^k − 1): a monotone curve from 0 to 1 over [0, 1], bent by k.
double Bent(double k, double x) {
  if (std::fabs(k) < 0.05) return x;
  return std::expm1(k * x) / std::expm1(k);
}

// A counter-current exchanger on bent curves of 2 to 40 points, the hot one at least 5 K above
// the cold one, the curves reaching beyond the end temperatures; every other one by band tables.
Exchanger RandomExchanger(Random& random, int c) {
  Exchanger e;
  e.heatDuty = random.Between(50, 3000);
  e.hotFlow = random.Between(500, 20000);
  e.coldFlow = random.Between(500, 20000);
  e.coldInlet = random.Between(10, 100);
  e.coldOutlet = e.coldInlet + random.Between(20, 120);
  const double kc = random.Between(-2, 2), kh = random.Between(-2, 2);
  e.hotOutlet = e.coldInlet + random.Between(5, 40);
  e.hotInlet = e.coldOutlet + random.Between(5, 60);
  const auto cold = [&](double x) {
    return e.coldInlet + (e.coldOutlet - e.coldInlet) * Bent(kc, x);
  };
  const auto hot = [&](double x) { return e.hotOutlet + (e.hotInlet - e.hotOutlet) * Bent(kh, x); };
  double closest = 1e300;
  for (int k = 0; k <= 400; ++k) closest = std::min(closest, hot(k / 400.0) - cold(k / 400.0));
  const double lift = std::max(0.0, 5.0 + random.Between(0, 20) - closest);
  e.hotOutlet += lift;
  e.hotInlet += lift;
  const auto fractions = [&](std::size_t n) {
    std::vector<double> f{-random.Between(0.01, 0.3), 1.0 + random.Between(0.01, 0.3)};
    while (f.size() < n) {
      const double x = random.Between(f[0], f[1]);
      bool apart = true;
      for (double y : f) apart = apart && std::fabs(x - y) > 1e-3;
      if (apart) f.push_back(x);
    }
    std::sort(f.begin(), f.end());
    return f;
  };
  const auto count = [&] {
    return static_cast<std::size_t>(
        std::floor(std::exp(random.Between(std::log(2.0), std::log(41.0)))));
  };
  const double hotBase = random.Between(-200, 800), coldBase = random.Between(-200, 800);
  std::vector<double> f = fractions(count());
  std::reverse(f.begin(), f.end());  // the hot curve from its hot end down
  e.hotTemperature.clear(), e.hotEnthalpy.clear();
  for (double x : f) {
    e.hotTemperature.push_back(hot(x));
    e.hotEnthalpy.push_back(hotBase + 1000.0 * e.heatDuty * x / e.hotFlow);
  }
  e.coldTemperature.clear(), e.coldEnthalpy.clear();
  for (double x : fractions(count())) {
    e.coldTemperature.push_back(cold(x));
    e.coldEnthalpy.push_back(coldBase + 1000.0 * e.heatDuty * x / e.coldFlow);
  }
  e.hotCount = e.hotTemperature.size();
  e.coldCount = e.coldTemperature.size();
  const auto bands = [&](std::size_t n, double low, double high, bool descending,
                         std::vector<double>& t, std::vector<double>& u) {
    t.clear(), u.clear();
    for (std::size_t i = 0; i < n; ++i) t.push_back(random.Between(low, high));
    std::sort(t.begin(), t.end());
    if (descending) std::reverse(t.begin(), t.end());
    for (std::size_t i = 0; i < n; ++i) u.push_back(random.Between(200, 3000));
  };
  e.hotBandCount = static_cast<std::size_t>(random.Integer(1, 5));
  e.coldBandCount = static_cast<std::size_t>(random.Integer(1, 5));
  bands(e.hotBandCount, e.hotOutlet - 20, e.hotInlet + 20, true, e.hotBandTemperature,
        e.hotCoefficient);
  bands(e.coldBandCount, e.coldInlet - 20, e.coldOutlet + 20, false, e.coldBandTemperature,
        e.coldCoefficient);
  e.coefficientSource = c % 2 == 0 ? kCoefficientsFromBands : kGivenOverallCoefficient;
  e.overallCoefficient = random.Between(100, 2000);
  e.minCorrectionFactor = random.Between(0.75, 0.85);
  e.maxShellArea = random.Chance(50) ? 1e6 : random.Between(2, 60);
  return e;
}

// The exchanger with scalar input k (0 heatDuty ... 6 coldFlow) set to v.
Exchanger WithScalar(Exchanger e, std::size_t k, double v) {
  double* const scalar[] = {&e.heatDuty,   &e.hotInlet, &e.hotOutlet, &e.coldInlet,
                            &e.coldOutlet, &e.hotFlow,  &e.coldFlow};
  *scalar[k] = v;
  return e;
}

double Scalar(const Exchanger& e, std::size_t k) {
  const double scalar[] = {e.heatDuty,   e.hotInlet, e.hotOutlet, e.coldInlet,
                           e.coldOutlet, e.hotFlow,  e.coldFlow};
  return scalar[k];
}

// Whether two sizings lie on one branch: the same breakpoints, the same basis of the correction
// factor and the same whole parts of the shells and parallel units (a smoothed rounding turns
// within a small fraction of a shell: a step across it is a step across a kink).
bool SameBranch(const jq::Sizing& a, const jq::Sizing& b) {
  const jq::ShellCount &s = a.shells, &t = b.shells;
  return a.hotBreakpoints == b.hotBreakpoints && a.coldBreakpoints == b.coldBreakpoints &&
         s.basis == t.basis && std::floor(s.rawShells) == std::floor(t.rawShells) &&
         std::floor(s.parallelUnits) == std::floor(t.parallelUnits) &&
         (s.P >= 0.99) == (t.P >= 0.99);
}

TEST(Derivatives, PerturbationTableAgreesWithinItsTruncationError) {
  constexpr int kExchangers = 3000;
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  constexpr double kMargin = 0.5;  // for the change of the second derivative over the step
  jq::host::HostPrintHandler printer(std::cerr);
  jq::host::JqProcLibrary library(jq::host::DefaultLibraryPath(), printer);
  const std::vector<std::size_t> scalars = {0, 1, 2, 3, 4, 5, 6};
  Random random(24);
  std::size_t compared = 0, kinks = 0;
  double worst = 0;  // |FD - g| over its bound
  for (int c = 0; c < kExchangers; ++c) {
    const Exchanger e = RandomExchanger(random, c);
    const jq::host::Case hostCase = jq::host::ParseCase(CaseText(e), "random");
    void* const procedure = library.Procedure(*hostCase.procedure);
    const std::vector<jq::host::SensitivityColumn> table =
        jq::host::AreaSensitivities(hostCase, hostCase.calls[0], procedure);
    const SizingPartials at = CorePartials(e, scalars);
    ASSERT_EQ(at.sizing.outcome, jq::SizingOutcome::kSized);
    ASSERT_FALSE(std::isnan(at.area.value)) << CaseText(e);
    const double nearOne = std::fabs(at.sizing.shells.R - 1.0);
    for (std::size_t k = 0; k < 7; ++k) {
      const jq::host::SensitivityColumn& column = table[k];
      ASSERT_EQ(column.x, Scalar(e, k));
      const SizingPartials raised = CorePartials(WithScalar(e, k, column.x + column.h), scalars);
      for (std::size_t r = 0; r < 2; ++r) {
        const jq::math::Derivatives& d0 = r == 0 ? at.area : at.shells;
        const jq::math::Derivatives& d1 = r == 0 ? raised.area : raised.shells;
        const double g = d0.gradient[k];
        const double curvature =
            std::max(std::fabs(d0.hessian[k * 7 + k]), std::fabs(d1.hessian[k * 7 + k]));
        // The plain values' own rounding over the step (more near R = 1, where the correction
        // factor's formula cancels), and the step's: x + h is rounded, the division is by h.
        const double rounding =
            64 * kEpsilon * std::fabs(d0.value) * (1 + 1 / std::max(nearOne, 1e-12)) / column.h +
            kEpsilon * std::fabs(column.x) / column.h * std::fabs(g);
        const double truncation = column.h / 2 * curvature * (1 + kMargin);
        // A kink between x and x + h: another branch at x + h, or slopes at both ends that
        // disagree with the curvature.
        if (!SameBranch(at.sizing, raised.sizing) ||
            std::fabs(d1.gradient[k] - g) > column.h * curvature * (1 + kMargin) + rounding) {
          ++kinks;
          continue;
        }
        ASSERT_TRUE(column.entries[r].has_value());
        const double error = std::fabs(*column.entries[r] - g);
        ++compared;
        worst = std::max(worst, error / (truncation + rounding));
        EXPECT_LE(error, truncation + rounding)
            << "exchanger " << c << ", d " << (r == 0 ? "exchangerArea" : "totalShells") << " / d "
            << column.input << ": difference " << *column.entries[r] << ", exact " << g << ", h "
            << column.h << ", H " << curvature << "\n"
            << CaseText(e);
      }
    }
  }
  // Kinks within a step of 1e-6 relative are rare: nearly every entry is compared.
  EXPECT_GT(compared, 14u * kExchangers * 9 / 10);
  std::printf("compared %zu table entries, %zu across a kink, worst |FD - g| / bound %.3g\n",
              compared, kinks, worst);
}

}  // namespace
}  // namespace jqtest
