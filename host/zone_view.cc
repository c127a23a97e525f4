#include "host/zone_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <variant>

#include "host/number_text.h"
#include "thermal/curve_lookup.h"
#include "thermal/shell_count.h"

namespace jq::host {
namespace {

// The shell stage's own thresholds, used to tell a correction factor of 1 that the correlation
// gives from one it falls back to: below 1e-5 (single precision) in R the factor is 1 by
// definition, and at an effectiveness P1 of 1e-8 (single precision) or less it is not computed.
constexpr double kNoRiseRatio = double{1e-5f};
constexpr double kPositive = double{1e-8f};
// How far a stream's flow times its enthalpy span may lie from the duty.
constexpr double kDutyTolerance = 0.01;

// The inputs of an area call, by slot name.
class AreaInputs {
 public:
  explicit AreaInputs(const CaseCall& call)
      : call_(call), table_(*FindProcedure("SU55IF_SPHXAREA")) {}

  std::span<const double> Array(std::string_view name) const {
    return std::get<std::vector<double>>(Slot(name));
  }
  double Real(std::string_view name) const { return std::get<double>(Slot(name)); }
  std::int64_t Integer(std::string_view name) const { return std::get<std::int64_t>(Slot(name)); }

 private:
  const SlotValue& Slot(std::string_view name) const {
    return call_.inputs[FindInput(table_, name) - 1];
  }

  const CaseCall& call_;
  const ProcedureTable& table_;
};

// The sizing input exactly as the area procedure builds it from the host's slots: each curve and
// band table has the length of its first array, whose partner has the same length.
SizingInput SizingInputOf(const AreaInputs& in) {
  return SizingInput{
      .hot = {.temperatures = in.Array("hotTemperature"), .enthalpies = in.Array("hotEnthalpy")},
      .cold = {.temperatures = in.Array("coldTemperature"), .enthalpies = in.Array("coldEnthalpy")},
      .hotBands = {.temperatures = in.Array("hotBandTemperature"),
                   .coefficients = in.Array("hotCoefficient")},
      .coldBands = {.temperatures = in.Array("coldBandTemperature"),
                    .coefficients = in.Array("coldCoefficient")},
      .heatDuty = in.Real("heatDuty"),
      .hotFlow = in.Real("hotFlow"),
      .coldFlow = in.Real("coldFlow"),
      .ends = {.hotInlet = in.Real("hotInletTemperature"),
               .hotOutlet = in.Real("hotOutletTemperature"),
               .coldInlet = in.Real("coldInletTemperature"),
               .coldOutlet = in.Real("coldOutletTemperature")},
      .coefficientSource = in.Integer("coefficientSource"),
      .overallCoefficient = in.Real("overallCoefficient"),
      .minCorrectionFactor = in.Real("minCorrectionFactor"),
      .maxShellArea = in.Real("maxShellArea"),
      .integerShells = false,
  };
}

class Warnings {
 public:
  void Add(const char* kind, std::string text) { list_.push_back({kind, std::move(text)}); }
  std::vector<ZoneWarning> Take() { return std::move(list_); }

 private:
  std::vector<ZoneWarning> list_;
};

void WarnCrossedZones(const ZoneView& view, Warnings& warnings) {
  for (std::size_t k = 0; k < view.zones.size(); ++k) {
    const jq::Zone& zone = view.zones[k];
    const double start = zone.hotStart - zone.coldStart;
    const double end = zone.hotEnd - zone.coldEnd;
    if (!(start <= 0) && !(end <= 0)) continue;
    const bool atEnd = end < start || std::isnan(start);
    const double duty = atEnd ? view.boundaries[k] : (k == 0 ? 0.0 : view.boundaries[k - 1]);
    warnings.Add("cross",
                 "zone " + std::to_string(k + 1) + ": its ends cross or touch; smallest approach " +
                     ShortNumber(atEnd ? end : start) + " K at its " + (atEnd ? "high" : "low") +
                     "-duty end (duty " + ShortNumber(duty) + " MJ/h, hot " +
                     ShortNumber(atEnd ? zone.hotEnd : zone.hotStart) + " degC, cold " +
                     ShortNumber(atEnd ? zone.coldEnd : zone.coldStart) + " degC)");
  }
}

// A stream's flow × enthalpy span between its end enthalpies / 1000, against the duty. The end
// enthalpies are the sizing's own: an end on a plateau takes the duty's share of it, and shows a
// mismatch only where the duty asks for more than the plateau holds.
void WarnDutyMismatch(const char* stream, const char* flowName, double flow, double inlet,
                      double outlet, double duty, Warnings& warnings) {
  // An undefined end enthalpy (a NaN end temperature) gives no warning.
  const double span = std::fabs(inlet - outlet);
  const double carried = flow * span / 1000;
  if (!(std::fabs(carried - duty) > kDutyTolerance * std::fabs(duty))) return;
  warnings.Add("duty", std::string("heatDuty ") + ShortNumber(duty) + " MJ/h, but " + flowName +
                           " x the " + stream + " enthalpy span / 1000 is " + ShortNumber(carried) +
                           " MJ/h (" + ShortNumber(flow) + " kg/h x " + ShortNumber(span) +
                           " kJ/kg): more than 1 % apart");
}

void WarnPlateaus(const char* curveName, const char* change, const StreamCurve& curve,
                  Warnings& warnings) {
  const std::size_t n = std::min(curve.temperatures.size(), curve.enthalpies.size());
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double t = curve.temperatures[i];
    if (!(std::fabs(curve.temperatures[i + 1] - t) < kLookupTolerance) ||
        curve.enthalpies[i + 1] == curve.enthalpies[i]) {
      continue;
    }
    warnings.Add("plateau", std::string(curveName) + ": a plateau at " + ShortNumber(t) +
                                " degC between points " + std::to_string(i + 1) + " and " +
                                std::to_string(i + 2) + " (enthalpy " +
                                ShortNumber(curve.enthalpies[i]) + " to " +
                                ShortNumber(curve.enthalpies[i + 1]) + " kJ/kg): " + change +
                                " at one temperature");
  }
}

void WarnExtrapolatedEnds(const char* curveName, const StreamCurve& curve, const char* inletName,
                          double inlet, const char* outletName, double outlet, Warnings& warnings) {
  if (curve.temperatures.empty()) return;
  const auto [low, high] =
      std::minmax_element(curve.temperatures.begin(), curve.temperatures.end());
  for (const auto& [name, value] : {std::pair{inletName, inlet}, std::pair{outletName, outlet}}) {
    if (!(value < *low - kLookupTolerance) && !(value > *high + kLookupTolerance)) continue;
    warnings.Add("extrapolated", std::string(name) + " " + ShortNumber(value) +
                                     " degC lies outside " + curveName + "'s tabulated range " +
                                     ShortNumber(*low) + " to " + ShortNumber(*high) +
                                     " degC: its enthalpy is extrapolated");
  }
}

// Under the band tables, a zone whose mean temperature on a side lies before that side's first
// band temperature takes the first coefficient, though no band starts there.
void WarnBeforeFirstBand(const ZoneView& view, const SizingInput& input, Warnings& warnings) {
  if (input.coefficientSource != kCoefficientsFromBands) return;
  for (std::size_t k = 0; k < view.zones.size(); ++k) {
    const jq::Zone& zone = view.zones[k];
    if (!input.coldBands.temperatures.empty()) {
      const double first = input.coldBands.temperatures.front();
      const double mean = (zone.coldStart + zone.coldEnd) * 0.5;
      if (mean < first - kLookupTolerance) {
        warnings.Add("band",
                     "zone " + std::to_string(k + 1) + ": cold mean temperature " +
                         ShortNumber(mean) + " degC lies below the first cold band temperature " +
                         ShortNumber(first) + " degC; it takes the first band's coefficient");
      }
    }
    if (!input.hotBands.temperatures.empty()) {
      const double first = input.hotBands.temperatures.front();
      const double mean = (zone.hotEnd + zone.hotStart) * 0.5;
      if (mean > first + kLookupTolerance) {
        warnings.Add("band",
                     "zone " + std::to_string(k + 1) + ": hot mean temperature " +
                         ShortNumber(mean) + " degC lies above the first hot band temperature " +
                         ShortNumber(first) + " degC; it takes the first band's coefficient");
      }
    }
  }
}

void WarnCorrectionFactor(const ShellCount& shells, Warnings& warnings) {
  if (!(shells.R >= kNoRiseRatio) || !(shells.P1 > kPositive) || shells.F != 1.0) return;
  warnings.Add("correctionFactor",
               "correction factor F falls back to 1: the correlation has no solution at P1 = " +
                   ShortNumber(shells.P1) + ", R = " + ShortNumber(shells.R) +
                   " (P = " + ShortNumber(shells.P) +
                   (shells.rawShells == 0 ? "; no number of shells in series reaches it)" : ")"));
}

void WarnMinCorrectionFactor(double factor, Warnings& warnings) {
  if (factor > 0 && factor < 1) return;
  warnings.Add("minCorrectionFactor",
               "minCorrectionFactor " + ShortNumber(factor) +
                   " lies outside (0, 1): a shell's correction factor is a fraction, and the "
                   "shells in series follow the fit c(" +
                   ShortNumber(factor) + ") = " + ShortNumber(CorrectionFraction(factor)));
}

std::optional<Approach> SmallestApproach(const ZoneView& view) {
  std::optional<Approach> pinch;
  auto consider = [&pinch](double hot, double cold, double duty, std::size_t position) {
    const double value = hot - cold;
    if (std::isnan(value) || (pinch && !(value < pinch->value))) return;
    pinch = Approach{value, duty, hot, cold, position};
  };
  if (view.zones.empty()) return pinch;
  consider(view.zones[0].hotStart, view.zones[0].coldStart, 0.0, 0);
  for (std::size_t k = 0; k < view.zones.size(); ++k) {
    consider(view.zones[k].hotEnd, view.zones[k].coldEnd, view.boundaries[k], k + 1);
  }
  return pinch;
}

// What the diagram's caption says of the sizing: the area, the overall coefficient (its range
// when the zones' differ) and the shells.
std::string DiagramCaption(const ZoneView& view) {
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const jq::Zone& zone : view.zones) {
    lowest = std::min(lowest, zone.overallCoefficient);
    highest = std::max(highest, zone.overallCoefficient);
  }
  const std::string coefficient = lowest == highest
                                      ? PlainNumber(lowest)
                                      : PlainNumber(lowest) + "\u2013" + PlainNumber(highest);
  return "area " + PlainNumber(view.exchangerArea) + " m\u00b2, U " + coefficient +
         " W/(m\u00b2 K), " + PlainNumber(view.totalShells) + " shells (" +
         PlainNumber(view.shells.shellsForF, 3) + " in series before rounding, F " +
         PlainNumber(view.shells.F, 3) + ")";
}

}  // namespace

std::optional<ZoneView> ZoneAnalyst::Analyse(const CaseCall& call) {
  // The requests the area procedure sizes on: 0 and 4 (the bit of value 4 cleared is 0) and 3.
  if ((call.callMode & ~std::int64_t{4}) != 0 && call.callMode != 3) return std::nullopt;
  const AreaInputs in(call);
  const SizingInput input = SizingInputOf(in);
  const Sizing sizing = ExchangerArea(input, *workspace_);

  ZoneView view;
  view.outcome = sizing.outcome;
  view.coefficientSource = input.coefficientSource;
  Warnings warnings;
  WarnMinCorrectionFactor(input.minCorrectionFactor, warnings);
  if (sizing.outcome != SizingOutcome::kSized) {
    view.warnings = warnings.Take();
    return view;
  }
  view.zones.assign(sizing.zones.begin(), sizing.zones.end());
  // Zone k ends at position k of the sorted breakpoint lists (their duty is the cold list's);
  // the last zone at the hot end.
  for (std::size_t k = 0; k + 1 < view.zones.size(); ++k) {
    view.boundaries.push_back(workspace_->coldList[k].duty);
  }
  view.boundaries.push_back(input.heatDuty);
  view.summedArea = sizing.summedArea;
  view.shells = sizing.shells;
  view.exchangerArea = sizing.exchangerArea;
  view.totalShells = sizing.totalShells;
  view.pinch = SmallestApproach(view);

  WarnCrossedZones(view, warnings);
  WarnDutyMismatch("hot", "hotFlow", input.hotFlow, sizing.hotInletEnthalpy,
                   sizing.hotOutletEnthalpy, input.heatDuty, warnings);
  WarnDutyMismatch("cold", "coldFlow", input.coldFlow, sizing.coldInletEnthalpy,
                   sizing.coldOutletEnthalpy, input.heatDuty, warnings);
  WarnPlateaus("hot curve", "condensing", input.hot, warnings);
  WarnPlateaus("cold curve", "boiling", input.cold, warnings);
  WarnExtrapolatedEnds("the hot curve", input.hot, "hotInletTemperature", input.ends.hotInlet,
                       "hotOutletTemperature", input.ends.hotOutlet, warnings);
  WarnExtrapolatedEnds("the cold curve", input.cold, "coldInletTemperature", input.ends.coldInlet,
                       "coldOutletTemperature", input.ends.coldOutlet, warnings);
  WarnBeforeFirstBand(view, input, warnings);
  WarnCorrectionFactor(view.shells, warnings);
  view.warnings = warnings.Take();
  return view;
}

std::string OutcomeText(SizingOutcome outcome) {
  switch (outcome) {
    case SizingOutcome::kSized:
      return "sized";
    case SizingOutcome::kCurveTooShort:
      return "not sized: a curve has fewer than 2 points";
    case SizingOutcome::kNoBands:
      return "not sized: a band table is empty under coefficientSource 1";
    case SizingOutcome::kTooManyBreakpoints:
      return "not sized: the curves have more than " + std::to_string(kMaxBreakpoints) +
             " breakpoints in all";
  }
  return "not sized";
}

TqDiagram DiagramOf(const ZoneView& view, const std::string& title) {
  TqDiagram diagram;
  diagram.title = title;
  if (view.zones.empty()) return diagram;
  diagram.caption = DiagramCaption(view);
  diagram.hot.push_back({0.0, view.zones[0].hotStart});
  diagram.cold.push_back({0.0, view.zones[0].coldStart});
  for (std::size_t k = 0; k < view.zones.size(); ++k) {
    diagram.hot.push_back({view.boundaries[k], view.zones[k].hotEnd});
    diagram.cold.push_back({view.boundaries[k], view.zones[k].coldEnd});
  }
  diagram.zoneBoundaries.assign(view.boundaries.begin(), view.boundaries.end() - 1);
  if (view.pinch) {
    diagram.pinch =
        TqDiagram::Pinch{view.pinch->duty, view.pinch->hotTemperature, view.pinch->coldTemperature};
  }
  return diagram;
}

}  // namespace jq::host
