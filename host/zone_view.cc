#include "host/zone_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <variant>

#include "host/number_text.h"
#include "interface/area_body.h"
#include "interface/host_codes.h"
#include "thermal/shell_count.h"

namespace jq::host {
namespace {

// The area procedure's slots over the inputs of a case call, in slot order: each array with its
// own length as its size entry (a case's partner arrays have equal lengths), the outputs into
// the view's own variables.
class CaseSlots {
 public:
  explicit CaseSlots(const CaseCall& call) {
    for (std::size_t k = 0; k < kArrays; ++k) {
      const auto& values = std::get<std::vector<double>>(call.inputs[k]);
      arrays_[k] = values.data();
      counts_[k] = static_cast<std::int64_t>(values.size());
    }
    for (std::size_t k = kArrays; k < call.inputs.size(); ++k) {
      if (const double* real = std::get_if<double>(&call.inputs[k])) {
        reals_[k] = *real;
      } else {
        integers_[k] = std::get<std::int64_t>(call.inputs[k]);
      }
    }
    callMode_ = call.callMode;
  }

  AreaSlots Slots() {
    return {arrays_[0], counts_[0], arrays_[1], counts_[1], arrays_[2],    counts_[2], arrays_[3],
            counts_[3], arrays_[4], counts_[4], arrays_[5], counts_[5],    arrays_[6], counts_[6],
            arrays_[7], counts_[7], reals_[8],  reals_[9],  integers_[10], reals_[11], reals_[12],
            reals_[13], reals_[14], reals_[15], reals_[16], reals_[17],    reals_[18], area_,
            shells_,    status_,    callMode_};
  }

 private:
  static constexpr std::size_t kArrays = 8;
  static constexpr std::size_t kSlots = 19;
  std::array<const double*, kArrays> arrays_{};
  std::array<std::int64_t, kArrays> counts_{};
  std::array<double, kSlots> reals_{};
  std::array<std::int64_t, kSlots> integers_{};
  std::int64_t callMode_ = 0;
  double area_ = 0;
  double shells_ = 0;
  std::int64_t status_ = 0;
};

// The unit of an input of the area procedure, with a blank before it; none for a pure number.
std::string UnitOf(SizingQuantity quantity) {
  const ProcedureTable& table = *FindProcedure("SU55IF_SPHXAREA");
  const std::string_view unit = InputUnit(table, FindInput(table, SizingQuantityName(quantity)));
  return unit.empty() || unit == "1" ? std::string() : " " + std::string(unit);
}

// An input by name, an array's element numbered from 1.
std::string InputText(SizingQuantity quantity, std::size_t element, bool array) {
  std::string text = SizingQuantityName(quantity);
  if (array) text += " element " + std::to_string(element + 1);
  return text;
}

bool IsArray(SizingQuantity quantity) {
  switch (quantity) {
    case SizingQuantity::kHotEnthalpy:
    case SizingQuantity::kHotTemperature:
    case SizingQuantity::kHotCoefficient:
    case SizingQuantity::kHotBandTemperature:
    case SizingQuantity::kColdEnthalpy:
    case SizingQuantity::kColdTemperature:
    case SizingQuantity::kColdCoefficient:
    case SizingQuantity::kColdBandTemperature:
      return true;
    default:
      return false;
  }
}

bool IsHot(SizingQuantity quantity) {
  return quantity == SizingQuantity::kHotTemperature || quantity == SizingQuantity::kHotFlow ||
         quantity == SizingQuantity::kHotBandTemperature;
}

// One line that names the finding's quantities and values.
std::string WarningText(const Finding& f, const ZoneView& view) {
  const std::string name = SizingQuantityName(f.quantity);
  switch (f.kind) {
    case FindingKind::kUndefinedInput:
      return InputText(f.quantity, f.element, IsArray(f.quantity)) + " is " + ShortNumber(f.value) +
             ": the exchanger is undefined, both outputs NaN";
    case FindingKind::kUndefinedResult:
      return "the results are NaN though no input is undefined: zone " + std::to_string(f.zone) +
             "'s area term is " + ShortNumber(f.value);
    case FindingKind::kNotPositive:
      return InputText(f.quantity, f.element, IsArray(f.quantity)) + " " + ShortNumber(f.value) +
             UnitOf(f.quantity) + " is not positive: no real exchanger has it";
    case FindingKind::kEnthalpyNotRising:
      return name + " goes from " + ShortNumber(f.detail[0]) + " to " + ShortNumber(f.value) +
             " kJ/kg while " + SizingQuantityName(f.other) + " goes from " +
             ShortNumber(f.detail[1]) + " to " + ShortNumber(f.otherValue) + " degC (points " +
             std::to_string(f.element) + " and " + std::to_string(f.element + 1) +
             "): a stream's enthalpy rises with its temperature";
    case FindingKind::kHotNotHotter:
      return name + " " + ShortNumber(f.value) + " degC is not above " +
             SizingQuantityName(f.other) + " " + ShortNumber(f.otherValue) + " degC: at the " +
             (f.quantity == SizingQuantity::kHotInletTemperature ? "hot" : "cold") +
             " end the hot stream must be the hotter";
    case FindingKind::kCoefficientsCarriedOver:
      return "coefficientSource " + std::to_string(view.coefficientSourceCode) +
             " is neither 1 (band tables) nor 2 (overallCoefficient): the zones reuse the side "
             "coefficients of the last band lookup (smallest U " +
             ShortNumber(f.value) + " W/(m2 K)" +
             (f.detail[0] != 0 ? "; all zero: nothing was looked up since the library was loaded)"
                               : ")");
    case FindingKind::kDesignFactorOutside:
      return "minCorrectionFactor " + ShortNumber(f.value) +
             " lies outside (0, 1): a shell's correction factor is a fraction, and the "
             "shells in series follow the fit c(" +
             ShortNumber(f.value) + ") = " + ShortNumber(f.detail[0]);
    case FindingKind::kCrossedZone: {
      const bool atEnd = f.place.position == f.zone;
      return "zone " + std::to_string(f.zone) + ": its ends cross or touch; smallest approach " +
             ShortNumber(f.value) + " K at its " + (atEnd ? "high" : "low") + "-duty end (duty " +
             ShortNumber(f.place.duty) + " MJ/h, hot " + ShortNumber(f.place.hotTemperature) +
             " degC, cold " + ShortNumber(f.place.coldTemperature) + " degC)";
    }
    case FindingKind::kDutyNotCarried: {
      const bool hot = f.quantity == SizingQuantity::kHotFlow;
      return "heatDuty " + ShortNumber(f.otherValue) + " MJ/h, but " + name + " x the " +
             (hot ? "hot" : "cold") + " enthalpy span / 1000 is " + ShortNumber(f.detail[0]) +
             " MJ/h (" + ShortNumber(f.value) + " kg/h x " + ShortNumber(f.detail[1]) +
             " kJ/kg): more than 1 % apart";
    }
    case FindingKind::kPlateau: {
      const bool hot = IsHot(f.quantity);
      return std::string(hot ? "hot curve" : "cold curve") + ": a plateau at " +
             ShortNumber(f.value) + " degC between points " + std::to_string(f.element + 1) +
             " and " + std::to_string(f.element + 2) + " (enthalpy " + ShortNumber(f.detail[0]) +
             " to " + ShortNumber(f.detail[1]) + " kJ/kg): " + (hot ? "condensing" : "boiling") +
             " at one temperature";
    }
    case FindingKind::kExtrapolatedEnd: {
      const bool hot = f.quantity == SizingQuantity::kHotInletTemperature ||
                       f.quantity == SizingQuantity::kHotOutletTemperature;
      return name + " " + ShortNumber(f.value) + " degC lies outside " +
             (hot ? "the hot curve" : "the cold curve") + "'s tabulated range " +
             ShortNumber(f.detail[0]) + " to " + ShortNumber(f.detail[1]) +
             " degC: its enthalpy is extrapolated";
    }
    case FindingKind::kBeforeFirstBand: {
      const bool hot = IsHot(f.quantity);
      return "zone " + std::to_string(f.zone) + ": " + (hot ? "hot" : "cold") +
             " mean temperature " + ShortNumber(f.detail[0]) + " degC lies " +
             (hot ? "above" : "below") + " the first " + (hot ? "hot" : "cold") +
             " band temperature " + ShortNumber(f.value) +
             " degC; it takes the first band's coefficient";
    }
    case FindingKind::kCorrectionFactorWithoutSolution:
      return "correction factor F falls back to 1: the correlation has no solution at P1 = " +
             ShortNumber(f.detail[0]) + ", R = " + ShortNumber(f.detail[1]) +
             " (P = " + ShortNumber(f.value) +
             (f.detail[2] == 0 ? "; no number of shells in series reaches it)" : ")");
  }
  return "";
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
  if (!EvaluationRequested(call.callMode)) return std::nullopt;
  CaseSlots slots(call);
  const SizingInput input = SizingInputOf(slots.Slots());
  const Sizing sizing = ExchangerArea(input, *workspace_);

  ZoneView view;
  view.outcome = sizing.outcome;
  view.coefficientSource = input.coefficientSource;
  view.coefficientSourceCode = std::get<std::int64_t>(call.inputs[10]);
  view.hotBreakpoints = sizing.hotBreakpoints;
  view.coldBreakpoints = sizing.coldBreakpoints;
  std::vector<Finding> findings(16);
  const std::size_t count = DiagnoseSizing(input, sizing, findings);
  if (count > findings.size()) {
    findings.resize(count);
    DiagnoseSizing(input, sizing, findings);
  }
  findings.resize(count);
  if (sizing.outcome == SizingOutcome::kSized) {
    view.zones.assign(sizing.zones.begin(), sizing.zones.end());
    view.summedArea = sizing.summedArea;
    view.shells = sizing.shells;
    view.wholeShells = ComputeShellCount(sizing.summedArea, input.ends, input.minCorrectionFactor,
                                         input.maxShellArea, true);
    view.exchangerArea = sizing.exchangerArea;
    view.totalShells = sizing.totalShells;
    const Approach pinch = SmallestApproach(sizing.zones);
    if (!std::isnan(pinch.value)) view.pinch = pinch;
  }
  for (const Finding& f : findings) {
    view.warnings.push_back({FindingKindName(f.kind), WarningText(f, view), f});
  }
  return view;
}

std::string OutcomeText(SizingOutcome outcome) {
  switch (outcome) {
    case SizingOutcome::kSized:
      return "sized";
    case SizingOutcome::kHotCurveTooShort:
      return "not sized: the hot curve has fewer than 2 points";
    case SizingOutcome::kColdCurveTooShort:
      return "not sized: the cold curve has fewer than 2 points";
    case SizingOutcome::kNoHotBands:
      return "not sized: the hot band table is empty under coefficientSource 1";
    case SizingOutcome::kNoColdBands:
      return "not sized: the cold band table is empty under coefficientSource 1";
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
  diagram.hot.push_back({view.zones[0].dutyStart, view.zones[0].hotStart});
  diagram.cold.push_back({view.zones[0].dutyStart, view.zones[0].coldStart});
  for (const Zone& zone : view.zones) {
    diagram.hot.push_back({zone.dutyEnd, zone.hotEnd});
    diagram.cold.push_back({zone.dutyEnd, zone.coldEnd});
  }
  for (std::size_t k = 0; k + 1 < view.zones.size(); ++k) {
    diagram.zoneBoundaries.push_back(view.zones[k].dutyEnd);
  }
  if (view.pinch) {
    diagram.pinch =
        TqDiagram::Pinch{view.pinch->duty, view.pinch->hotTemperature, view.pinch->coldTemperature};
  }
  return diagram;
}

}  // namespace jq::host
