// What an engineer should know before trusting a sizing: the inputs that make no physical sense
// and the features of the zone analysis that deserve a look. Made on request, after the sizing,
// from its input and its result; the sizing itself never forms them.
#ifndef JQPROC_THERMAL_SIZING_DIAGNOSTICS_H_
#define JQPROC_THERMAL_SIZING_DIAGNOSTICS_H_

#include <cstddef>
#include <span>

#include "thermal/exchanger_sizing.h"

namespace jq {

// An input of the sizing, or none.
enum class SizingQuantity {
  kNone,
  kHotEnthalpy,
  kHotTemperature,
  kHotCoefficient,
  kHotBandTemperature,
  kColdEnthalpy,
  kColdTemperature,
  kColdCoefficient,
  kColdBandTemperature,
  kMaxShellArea,
  kMinCorrectionFactor,
  kCoefficientSource,
  kHeatDuty,
  kHotInletTemperature,
  kHotOutletTemperature,
  kColdInletTemperature,
  kColdOutletTemperature,
  kHotFlow,
  kColdFlow,
  kOverallCoefficient,
};

// The input's name as a model builder knows it ("hotFlow"); "" for kNone.
const char* SizingQuantityName(SizingQuantity quantity);

// What a finding says. The kinds up to kNotPositive are input that no real exchanger has; the
// others mark a sizing that is computed as documented but that an engineer should look at.
enum class FindingKind {
  // An input is NaN or infinite (an infinite maxShellArea excepted: no limit), so the sizing is
  // undefined. quantity, element, value: the input.
  kUndefinedInput,
  // A result is NaN although no input is undefined or impossible: zone is the first zone with an
  // undefined quantity, value its area term.
  kUndefinedResult,
  // A flow, the duty, a coefficient in use (overallCoefficient under kGivenOverall, a band
  // coefficient under kBandTables, the first of a table) or maxShellArea is zero or negative.
  // quantity, element, value: the input.
  kNotPositive,
  // A curve's enthalpy does not rise with its temperature between two neighbouring points of
  // different temperature (the first such pair of the curve). quantity, element, value: the
  // enthalpy of the pair's second point; other, otherValue: its temperature; detail: the first
  // point's enthalpy and temperature.
  kEnthalpyNotRising,
  // At one end of the exchanger the hot stream is not hotter than the cold one. quantity, value:
  // the hot end temperature there; other, otherValue: the cold one; place: that end.
  kHotNotHotter,
  // The zone coefficients are neither looked up nor given: those of the workspace's last band
  // lookup are reused, zero when there was none. quantity: kCoefficientSource; value: the
  // smallest overall coefficient a zone got; detail[0]: 1 when every zone's is zero.
  kCoefficientsCarriedOver,
  // minCorrectionFactor lies outside (0, 1). quantity, value: it; detail[0]: the fraction c of
  // the largest shell effectiveness its fit gives.
  kDesignFactorOutside,
  // A zone's ends cross or touch: hot minus cold is zero or negative at one of them. zone;
  // value: the approach at the zone's worse end; place: that end.
  kCrossedZone,
  // A stream's flow times its enthalpy span between its end temperatures, / 1000, lies more than
  // 1 % from the duty. quantity, value: the flow; other, otherValue: heatDuty; detail: the duty
  // the stream carries and its enthalpy span.
  kDutyNotCarried,
  // Two neighbouring curve points at one temperature (within the lookup tolerance) with
  // different enthalpies: a phase change at one temperature. quantity: the curve's temperatures,
  // element: the first point, value: its temperature; detail: the two enthalpies.
  kPlateau,
  // An end temperature lies outside its curve's tabulated temperatures, so its enthalpy is
  // extrapolated. quantity, value: the end temperature; detail: the curve's lowest and highest
  // temperature.
  kExtrapolatedEnd,
  // Under kBandTables, a zone's mean temperature on one side lies before that side's first band
  // temperature (below it on the cold side, above it on the hot side) and takes the first band's
  // coefficient. quantity, element 0, value: the first band temperature; zone; detail[0]: the
  // zone's mean temperature on that side.
  kBeforeFirstBand,
  // The correction factor's correlation has no solution at the shell's effectiveness, so F falls
  // back to 1. value: P; detail: P1, R, the shells in series before rounding (0 when no number
  // of shells reaches P).
  kCorrectionFactorWithoutSolution,
};

// A short, stable name of the kind ("cross", "duty", ...), for reports and scripts.
const char* FindingKindName(FindingKind kind);

// Where along the exchanger: a duty coordinate from the cold end, the two stream temperatures
// there, and the position (0 the cold end, k the high-duty end of zone k).
struct SizingPlace {
  double duty;
  double hotTemperature;
  double coldTemperature;
  std::size_t position;
};

// One finding. Which fields a kind fills is said at the kind; the others keep these defaults.
struct Finding {
  FindingKind kind = FindingKind::kUndefinedInput;
  SizingQuantity quantity = SizingQuantity::kNone;  // the input it names
  std::size_t element = 0;                          // of an array input, from 0
  double value = 0;                                 // that input's value, or the kind's quantity
  SizingQuantity other = SizingQuantity::kNone;     // what it is weighed against
  std::size_t otherElement = 0;
  double otherValue = 0;
  std::size_t zone = 0;  // the zone concerned, from 1; 0 when none
  SizingPlace place{};
  double detail[3] = {0, 0, 0};
};

// Every finding on a sizing of `input` that gave `sizing`, in a fixed order: the undefined and
// impossible inputs (by kind, then by input in slot order), the design correction factor, then
// the features of the zone analysis in the order of the kinds. When an input is undefined or
// impossible the zone analysis' crosses, duty mismatches, bands, correction factor and undefined
// result are left out: they follow from that input, which is named. The first out.size() findings
// are written to `out`; the return value is how many there are in all, so a caller whose span was
// too short can call again with a longer one. At most one finding per input and kind (an array's
// first offending element), per zone and kind, per curve plateau. Allocates nothing. A refused
// sizing (its outcome not kSized) gets the findings on its input only. `sizing.zones` must still
// be those of the sizing: diagnose before the workspace sizes again.
std::size_t DiagnoseSizing(const SizingInput& input, const Sizing& sizing, std::span<Finding> out);

}  // namespace jq

#endif  // JQPROC_THERMAL_SIZING_DIAGNOSTICS_H_
