// The findings on a sizing: one for each impossible or undefined input, naming it and its value;
// none on clean exchangers; every NaN result accounted for by a finding; the findings written
// into a span of any length; and the reports the sizing gives beside them (the zones' duty
// intervals, the pinch).
#include "thermal/sizing_diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/exchanger_case.h"
#include "tests/same_bits.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using jqtest::Exchanger;
using jqtest::Irregular;
using jqtest::kCoefficientsFromBands;
constexpr std::int64_t kLastLookup = 3;  // any code but 1 and 2

Exchanger Straight() { return Exchanger::Straight(); }

struct Diagnosed {
  Sizing sizing;
  std::vector<Finding> findings;
  std::shared_ptr<ZoneWorkspace> workspace;  // that holds the zones, when it is the sizing's own
};

// Sizes in `workspace` and diagnoses into a span exactly as long as the count says.
Diagnosed Diagnose(const Exchanger& e, ZoneWorkspace& workspace) {
  return e.WithInput([&workspace](const SizingInput& input) {
    Diagnosed d{ExchangerArea(input, workspace), {}, nullptr};
    d.findings.resize(DiagnoseSizing(input, d.sizing, {}));
    EXPECT_EQ(DiagnoseSizing(input, d.sizing, d.findings), d.findings.size());
    return d;
  });
}

// In a fresh workspace of its own, which the result keeps.
Diagnosed Diagnose(const Exchanger& e) {
  const auto workspace = std::make_shared<ZoneWorkspace>();
  Diagnosed d = Diagnose(e, *workspace);
  d.workspace = workspace;
  return d;
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::string(FindingKindName(f.kind)) + " " + SizingQuantityName(f.quantity) + "[" +
            std::to_string(f.element) + "] = " + std::to_string(f.value) + "; ";
  }
  return text;
}

TEST(SizingDiagnostics, CleanExchangersHaveNone) {
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  // The curves end at their counts: points held beyond them, at the last point's temperature
  // with another enthalpy, form no plateau.
  Exchanger heldBeyond;
  heldBeyond.coldTemperature.push_back(120);
  heldBeyond.coldEnthalpy.push_back(250);
  heldBeyond.hotTemperature.push_back(50);
  heldBeyond.hotEnthalpy.push_back(50);
  for (const Exchanger& e : {Exchanger(), bands, Straight(), heldBeyond}) {
    const Diagnosed d = Diagnose(e);
    ASSERT_EQ(d.sizing.outcome, SizingOutcome::kSized);
    EXPECT_TRUE(d.findings.empty()) << Describe(d.findings);
  }
}

// One impossible or undefined input, and the one finding that names it.
struct ImpossibleRow {
  const char* what;
  std::function<void(Exchanger&)> change;
  FindingKind kind;
  SizingQuantity quantity;
  std::size_t element;
  double value;
};

TEST(SizingDiagnostics, EachImpossibleInputGivesOneFindingNamingItAndItsValue) {
  const ImpossibleRow rows[] = {
      {"negative overall coefficient", [](Exchanger& e) { e.overallCoefficient = -400; },
       FindingKind::kNotPositive, SizingQuantity::kOverallCoefficient, 0, -400},
      {"zero overall coefficient", [](Exchanger& e) { e.overallCoefficient = 0; },
       FindingKind::kNotPositive, SizingQuantity::kOverallCoefficient, 0, 0},
      {"negative zero overall coefficient", [](Exchanger& e) { e.overallCoefficient = -0.0; },
       FindingKind::kNotPositive, SizingQuantity::kOverallCoefficient, 0, -0.0},
      {"negative duty", [](Exchanger& e) { e.heatDuty = -300; }, FindingKind::kNotPositive,
       SizingQuantity::kHeatDuty, 0, -300},
      {"zero duty", [](Exchanger& e) { e.heatDuty = 0; }, FindingKind::kNotPositive,
       SizingQuantity::kHeatDuty, 0, 0},
      {"negative hot flow", [](Exchanger& e) { e.hotFlow = -60000; }, FindingKind::kNotPositive,
       SizingQuantity::kHotFlow, 0, -60000},
      {"zero cold flow", [](Exchanger& e) { e.coldFlow = 0; }, FindingKind::kNotPositive,
       SizingQuantity::kColdFlow, 0, 0},
      {"zero shell limit", [](Exchanger& e) { e.maxShellArea = 0; }, FindingKind::kNotPositive,
       SizingQuantity::kMaxShellArea, 0, 0},
      {"negative band coefficient",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.coldCoefficient = {400, -500, 600};
       },
       FindingKind::kNotPositive, SizingQuantity::kColdCoefficient, 1, -500},
      {"zero hot band coefficient",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.hotCoefficient = {0, 800, 600};
       },
       FindingKind::kNotPositive, SizingQuantity::kHotCoefficient, 0, 0},
      {"cold enthalpy falling with temperature",
       [](Exchanger& e) {
         e.coldEnthalpy = {0, 150, 100};
       },
       FindingKind::kEnthalpyNotRising, SizingQuantity::kColdEnthalpy, 2, 100},
      {"hot enthalpy rising as the temperature falls",
       [](Exchanger& e) {
         e.hotEnthalpy = {400, 360, 380, 100};
       },
       FindingKind::kEnthalpyNotRising, SizingQuantity::kHotEnthalpy, 2, 380},
      {"a temperature change without an enthalpy change",
       [](Exchanger& e) {
         e.hotEnthalpy = {400, 360, 360, 100};
       },
       FindingKind::kEnthalpyNotRising, SizingQuantity::kHotEnthalpy, 2, 360},
      {"a temperature rise without an enthalpy change",
       [](Exchanger& e) {
         e.coldEnthalpy = {0, 150, 150};
       },
       FindingKind::kEnthalpyNotRising, SizingQuantity::kColdEnthalpy, 2, 150},
      {"hot stream colder at the cold end", [](Exchanger& e) { e.coldInlet = 55; },
       FindingKind::kHotNotHotter, SizingQuantity::kHotOutletTemperature, 0, 50},
      {"hot stream colder at the hot end", [](Exchanger& e) { e.hotInlet = 110; },
       FindingKind::kHotNotHotter, SizingQuantity::kHotInletTemperature, 0, 110},
      {"no approach at the cold end", [](Exchanger& e) { e.coldInlet = 50; },
       FindingKind::kHotNotHotter, SizingQuantity::kHotOutletTemperature, 0, 50},
      {"coefficients carried over in a fresh workspace",
       [](Exchanger& e) { e.coefficientSource = kLastLookup; },
       FindingKind::kCoefficientsCarriedOver, SizingQuantity::kCoefficientSource, 0, 0},
      {"undefined hot flow", [](Exchanger& e) { e.hotFlow = kNaN; }, FindingKind::kUndefinedInput,
       SizingQuantity::kHotFlow, 0, kNaN},
      {"undefined curve point", [](Exchanger& e) { e.hotTemperature[2] = kNaN; },
       FindingKind::kUndefinedInput, SizingQuantity::kHotTemperature, 2, kNaN},
      {"undefined band under the band tables",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.coldBandTemperature[1] = kNaN;
       },
       FindingKind::kUndefinedInput, SizingQuantity::kColdBandTemperature, 1, kNaN},
      {"infinite duty", [](Exchanger& e) { e.heatDuty = kInf; }, FindingKind::kUndefinedInput,
       SizingQuantity::kHeatDuty, 0, kInf},
      {"undefined design correction factor", [](Exchanger& e) { e.minCorrectionFactor = kNaN; },
       FindingKind::kUndefinedInput, SizingQuantity::kMinCorrectionFactor, 0, kNaN},
      {"infinite design correction factor", [](Exchanger& e) { e.minCorrectionFactor = kInf; },
       FindingKind::kUndefinedInput, SizingQuantity::kMinCorrectionFactor, 0, kInf},
      {"undefined given overall coefficient", [](Exchanger& e) { e.overallCoefficient = kNaN; },
       FindingKind::kUndefinedInput, SizingQuantity::kOverallCoefficient, 0, kNaN},
      // under the band tables the overall coefficient is not an input
      {"undefined overall coefficient beside the band tables",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.overallCoefficient = kNaN;
         e.heatDuty = kNaN;
       },
       FindingKind::kUndefinedInput, SizingQuantity::kHeatDuty, 0, kNaN},
  };
  for (const ImpossibleRow& row : rows) {
    Exchanger e;
    row.change(e);
    const Diagnosed d = Diagnose(e);
    ASSERT_EQ(d.findings.size(), 1u) << row.what << ": " << Describe(d.findings);
    const Finding& f = d.findings[0];
    EXPECT_EQ(f.kind, row.kind) << row.what;
    EXPECT_EQ(f.quantity, row.quantity) << row.what;
    EXPECT_EQ(f.element, row.element) << row.what;
    EXPECT_TRUE(jqtest::SameBits(f.value, row.value)) << row.what << ": " << f.value;
    EXPECT_EQ(f.zone, 0u) << row.what << ": an input names no zone";
    if (row.kind == FindingKind::kUndefinedInput || row.kind == FindingKind::kNotPositive) {
      // the input alone: nothing it is weighed against
      for (double detail : f.detail) EXPECT_EQ(detail, 0.0) << row.what;
    }
  }
}

// An infinite end temperature, of either sign, is named as undefined input (before what it makes
// of the approaches and the curves' ranges).
TEST(SizingDiagnostics, AnInfiniteEndTemperatureIsUndefined) {
  const struct {
    double Exchanger::*end;
    SizingQuantity quantity;
  } ends[] = {
      {&Exchanger::hotInlet, SizingQuantity::kHotInletTemperature},
      {&Exchanger::hotOutlet, SizingQuantity::kHotOutletTemperature},
      {&Exchanger::coldInlet, SizingQuantity::kColdInletTemperature},
      {&Exchanger::coldOutlet, SizingQuantity::kColdOutletTemperature},
  };
  for (const auto& end : ends) {
    for (double value : {kInf, -kInf}) {
      Exchanger e;
      e.*end.end = value;
      const Diagnosed d = Diagnose(e);
      ASSERT_FALSE(d.findings.empty()) << SizingQuantityName(end.quantity) << " " << value;
      const Finding& f = d.findings[0];
      EXPECT_EQ(f.kind, FindingKind::kUndefinedInput) << Describe(d.findings);
      EXPECT_EQ(f.quantity, end.quantity) << Describe(d.findings);
      EXPECT_EQ(f.value, value) << Describe(d.findings);
    }
  }
}

// What a finding on an impossible exchanger carries beside the quantity: the values it is
// weighed against and where.
TEST(SizingDiagnostics, FindingsCarryWhatTheyAreWeighedAgainst) {
  Exchanger ends;
  ends.coldInlet = 55;
  const Finding coldEnd = Diagnose(ends).findings.at(0);
  EXPECT_EQ(coldEnd.other, SizingQuantity::kColdInletTemperature);
  EXPECT_EQ(coldEnd.otherValue, 55);
  EXPECT_EQ(coldEnd.place.position, 0u);
  EXPECT_EQ(coldEnd.place.duty, 0);

  Exchanger falling;
  falling.coldEnthalpy = {0, 150, 100};
  const Finding curve = Diagnose(falling).findings.at(0);
  EXPECT_EQ(curve.other, SizingQuantity::kColdTemperature);
  EXPECT_EQ(curve.otherValue, 120);
  EXPECT_EQ(curve.detail[0], 150);
  EXPECT_EQ(curve.detail[1], 60);

  // After a band lookup the carried coefficients are that lookup's, not zero.
  const auto workspace = std::make_unique<ZoneWorkspace>();
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  Diagnose(bands, *workspace);
  Exchanger carried;
  carried.coefficientSource = kLastLookup;
  const Diagnosed reuse = Diagnose(carried, *workspace);
  ASSERT_EQ(reuse.findings.size(), 1u);
  EXPECT_NEAR(reuse.findings[0].value, 800.0 / 3, 1e-12);
  EXPECT_EQ(reuse.findings[0].detail[0], 0.0);
  Exchanger fresh;
  fresh.coefficientSource = kLastLookup;
  EXPECT_EQ(Diagnose(fresh).findings.at(0).detail[0], 1.0);

  // A correction factor without a solution: the shell's P, then P1, R and the raw shells.
  Exchanger unsolved = Straight();
  unsolved.minCorrectionFactor = 0.5;
  const Diagnosed u = Diagnose(unsolved);
  ASSERT_EQ(u.findings.size(), 1u) << Describe(u.findings);
  const Finding& factor = u.findings[0];
  const ShellCount& shells = u.sizing.shells;
  EXPECT_EQ(factor.kind, FindingKind::kCorrectionFactorWithoutSolution);
  EXPECT_TRUE(jqtest::SameBits(factor.value, shells.P));
  EXPECT_TRUE(jqtest::SameBits(factor.detail[0], shells.P1));
  EXPECT_TRUE(jqtest::SameBits(factor.detail[1], shells.R));
  EXPECT_TRUE(jqtest::SameBits(factor.detail[2], shells.rawShells));
  EXPECT_NE(shells.P1, 0.0);
}

// Impossible input is named; what follows from it in the zones (crosses, a duty the streams do
// not carry, a correction factor without a solution) is not named again.
TEST(SizingDiagnostics, TheConsequencesOfAnImpossibleInputAreNotNamedAgain) {
  Exchanger swapped;
  swapped.hotTemperature = {20, 60, 120};
  swapped.hotEnthalpy = {0, 150, 200};
  swapped.coldTemperature = {150, 120, 60, 50};
  swapped.coldEnthalpy = {400, 360, 140, 100};
  swapped.hotCount = 3, swapped.coldCount = 4;
  swapped.hotInlet = 20, swapped.hotOutlet = 120, swapped.coldInlet = 150, swapped.coldOutlet = 50;
  const Diagnosed d = Diagnose(swapped);
  ASSERT_EQ(d.findings.size(), 2u) << Describe(d.findings);
  EXPECT_EQ(d.findings[0].kind, FindingKind::kHotNotHotter);
  EXPECT_EQ(d.findings[0].quantity, SizingQuantity::kHotOutletTemperature);
  EXPECT_EQ(d.findings[1].kind, FindingKind::kHotNotHotter);
  EXPECT_EQ(d.findings[1].quantity, SizingQuantity::kHotInletTemperature);
  EXPECT_EQ(d.findings[1].value, 20);
  EXPECT_EQ(d.findings[1].otherValue, 50);

  // Coefficients carried over into a fresh workspace are all zero: a flow that
  // does not carry the duty is not analysed beside them.
  Exchanger carried;
  carried.coefficientSource = kLastLookup;
  carried.hotFlow *= 2;
  const Diagnosed c = Diagnose(carried);
  ASSERT_EQ(c.findings.size(), 1u) << Describe(c.findings);
  EXPECT_EQ(c.findings[0].kind, FindingKind::kCoefficientsCarriedOver);
}

// A sizing the core refuses still gets the findings on its input.
TEST(SizingDiagnostics, ARefusedSizingGetsTheFindingsOnItsInput) {
  Exchanger e;
  e.hotCount = 0;
  e.hotFlow = -1;
  const Diagnosed d = Diagnose(e);
  EXPECT_EQ(d.sizing.outcome, SizingOutcome::kHotCurveTooShort);
  ASSERT_EQ(d.findings.size(), 1u) << Describe(d.findings);
  EXPECT_EQ(d.findings[0].quantity, SizingQuantity::kHotFlow);
}

// Whatever the input, a NaN result comes with a finding that names an undefined or impossible
// input, or the zone where it arose.
TEST(SizingDiagnostics, EveryNaNResultIsAccountedFor) {
  std::mt19937_64 random(23);
  const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, -1.0, -1e300, 1e-300, 1e300};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(specials) - 1);
  std::uniform_int_distribution<int> slot(0, 14);
  const auto workspace = std::make_unique<ZoneWorkspace>();
  int undefined = 0;
  for (int k = 0; k < 20000; ++k) {
    Exchanger e = k % 2 == 0 ? Exchanger() : Irregular();
    e.coefficientSource = k % 3 == 0 ? 1 : 2;
    for (int changes = 1 + k % 3; changes > 0; --changes) {
      double* inputs[] = {&e.heatDuty,          &e.hotInlet,
                          &e.hotOutlet,         &e.coldInlet,
                          &e.coldOutlet,        &e.hotFlow,
                          &e.coldFlow,          &e.minCorrectionFactor,
                          &e.maxShellArea,      &e.overallCoefficient,
                          &e.hotEnthalpy[1],    &e.coldTemperature[1],
                          &e.hotCoefficient[0], &e.coldBandTemperature[2],
                          &e.coldEnthalpy[2]};
      *inputs[slot(random)] = specials[pick(random)];
    }
    const Diagnosed d = Diagnose(e, *workspace);
    if (!std::isnan(d.sizing.exchangerArea) && !std::isnan(d.sizing.totalShells)) continue;
    ++undefined;
    bool accounted = false;
    for (const Finding& f : d.findings) {
      accounted |= f.kind == FindingKind::kUndefinedInput || f.kind == FindingKind::kNotPositive ||
                   f.kind == FindingKind::kUndefinedResult ||
                   f.kind == FindingKind::kEnthalpyNotRising ||
                   f.kind == FindingKind::kHotNotHotter;
    }
    EXPECT_TRUE(accounted) << "case " << k << ": " << Describe(d.findings);
  }
  EXPECT_GT(undefined, 1000);
}

// A NaN result that no input accounts for names the first zone without an area: an extreme duty
// with a cold inlet of -1e300 leaves the zones from some point on without one, from the first of
// the straight exchanger's, from the third of the curved one's.
TEST(SizingDiagnostics, AnUndefinedResultNamesTheFirstZoneWithoutAnArea) {
  struct Case {
    const char* what;
    Exchanger exchanger;
    std::size_t zone;
  };
  const Case cases[] = {{"straight", Straight(), 1}, {"curved", Exchanger(), 3}};
  for (const Case& c : cases) {
    Exchanger e = c.exchanger;
    e.heatDuty = 1e300, e.coldInlet = -1e300;
    const Diagnosed d = Diagnose(e);
    ASSERT_TRUE(std::isnan(d.sizing.exchangerArea)) << c.what;
    const auto found = std::find_if(d.findings.begin(), d.findings.end(), [](const Finding& f) {
      return f.kind == FindingKind::kUndefinedResult;
    });
    ASSERT_NE(found, d.findings.end()) << c.what << ": " << Describe(d.findings);
    ASSERT_EQ(found->zone, c.zone) << c.what;
    const Zone& zone = d.sizing.zones[c.zone - 1];
    EXPECT_TRUE(std::isnan(zone.area)) << c.what;
    for (std::size_t k = 0; k + 1 < c.zone; ++k) EXPECT_FALSE(std::isnan(d.sizing.zones[k].area));
    EXPECT_TRUE(std::isnan(found->value)) << c.what;
    EXPECT_EQ(found->place.position, c.zone - 1) << c.what;
    EXPECT_EQ(found->place.duty, zone.dutyStart) << c.what;
  }
}

TEST(SizingDiagnostics, WritesWhatTheSpanHoldsAndCountsEveryFinding) {
  Exchanger e;
  e.hotFlow = -1, e.coldFlow = -1, e.heatDuty = -1;
  const auto workspace = std::make_unique<ZoneWorkspace>();
  e.WithInput([&workspace](const SizingInput& input) {
    const Sizing sizing = ExchangerArea(input, *workspace);
    Finding untouched;
    untouched.value = 12345;
    std::vector<Finding> out(4, untouched);
    EXPECT_EQ(DiagnoseSizing(input, sizing, std::span(out).first(2)), 3u);
    EXPECT_EQ(out[0].quantity, SizingQuantity::kHeatDuty);
    EXPECT_EQ(out[1].quantity, SizingQuantity::kHotFlow);
    EXPECT_EQ(out[2].value, 12345);
    EXPECT_EQ(DiagnoseSizing(input, sizing, out), 3u);
    EXPECT_EQ(out[2].quantity, SizingQuantity::kColdFlow);
    EXPECT_EQ(out[3].value, 12345);
    return 0;
  });
}

// Each zone carries its duty interval: from the cold end to the hot end without a gap, each
// zone's duty the width of its interval to the bit.
TEST(SizingReports, ZonesCarryTheirDutyInterval) {
  for (const Exchanger& e : {Exchanger(), Straight(), Irregular()}) {
    const Diagnosed d = Diagnose(e);
    ASSERT_FALSE(d.sizing.zones.empty());
    EXPECT_EQ(d.sizing.zones.front().dutyStart, 0.0);
    EXPECT_EQ(d.sizing.zones.back().dutyEnd, e.heatDuty);
    for (std::size_t k = 0; k < d.sizing.zones.size(); ++k) {
      const Zone& zone = d.sizing.zones[k];
      EXPECT_TRUE(jqtest::SameBits(zone.duty, zone.dutyEnd - zone.dutyStart)) << k;
      if (k > 0) {
        EXPECT_EQ(zone.dutyStart, d.sizing.zones[k - 1].dutyEnd) << k;
      }
    }
  }
  const Diagnosed worked = Diagnose(Exchanger());
  const double ends[] = {40, 225, 260, 300};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(worked.sizing.zones[k].dutyEnd, ends[k], 1e-12);
}

TEST(SizingReports, ThePinchIsTheFirstSmallestApproach) {
  const Diagnosed worked = Diagnose(Exchanger());
  const Approach pinch = SmallestApproach(worked.sizing.zones);
  EXPECT_EQ(pinch.value, 30.0);
  EXPECT_EQ(pinch.position, 0u);
  EXPECT_EQ(pinch.duty, 0.0);
  EXPECT_EQ(pinch.hotTemperature, 50.0);
  EXPECT_EQ(pinch.coldTemperature, 20.0);

  // An internal pinch: the cold curve rises steeply to 100 degC by 60 % of its duty.
  Exchanger inside;
  inside.coldTemperature = {20, 100, 120};
  inside.coldEnthalpy = {0, 120, 200};
  const Diagnosed d = Diagnose(inside);
  const Approach p = SmallestApproach(d.sizing.zones);
  ASSERT_GT(p.position, 0u);
  ASSERT_LT(p.position, d.sizing.zones.size());
  const Zone& before = d.sizing.zones[p.position - 1];
  EXPECT_EQ(p.duty, before.dutyEnd);
  EXPECT_EQ(p.value, before.hotEnd - before.coldEnd);
  for (const Zone& zone : d.sizing.zones) {
    EXPECT_GE(zone.hotStart - zone.coldStart, p.value);
    EXPECT_GE(zone.hotEnd - zone.coldEnd, p.value);
  }

  EXPECT_TRUE(std::isnan(SmallestApproach({}).value));
}

TEST(SizingReports, ARefusalSaysWhichCurveOrTable) {
  struct Row {
    const char* what;
    std::function<void(Exchanger&)> change;
    SizingOutcome outcome;
  };
  const Row rows[] = {
      {"cold curve of one point", [](Exchanger& e) { e.coldCount = 1; },
       SizingOutcome::kColdCurveTooShort},
      {"empty cold bands",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.coldBandCount = 0;
       },
       SizingOutcome::kNoColdBands},
  };
  for (const Row& row : rows) {
    Exchanger e;
    row.change(e);
    EXPECT_EQ(Diagnose(e).sizing.outcome, row.outcome) << row.what;
  }
}

}  // namespace
}  // namespace jq
