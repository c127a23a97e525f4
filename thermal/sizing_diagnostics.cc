/*
 * Turns a sizing's input and result into a list of findings, each naming the quantity concerned,
 * its value and, where there is one, the zone or boundary where it shows. The input checks run
 * first and share one verdict. Once that verdict says the exchanger is impossible, or when the
 * sizing did not complete, the checks that read the zone analysis are skipped, so one bad input
 * does not set off a train of consequences. Checks on the tables alone run either way. Findings
 * come out in the order of the checks, written to the caller's span as far as it reaches and
 * counted beyond it.
 */
#include "thermal/sizing_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thermal/curve_lookup.h"
#include "thermal/shell_count.h"

namespace jq {
namespace {

// Stands for no value: in a place that has no position, in a minimum or maximum not yet started,
// and in a finding with nothing to quote.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// How far a stream's flow times its enthalpy span may lie from the duty, as a fraction of it.
constexpr double kDutyTolerance = 0.01;
// Divisor that brings flow times enthalpy span to the scale of the duty: a flow of 20 over a span
// of 250 carries 20 × 250 / 1000 = 5.
constexpr double kEnthalpyScale = 1000.0;

// Collects findings into the caller's span and counts every one, written or not.
class Findings {
 public:
  explicit Findings(std::span<Finding> out) : out_(out) {}

  // When the span is full the finding is dropped but still counted, so the earliest findings are
  // the ones kept and the count tells how large a span would have held them all. An empty span
  // therefore just counts.
  void Add(const Finding& finding) {
    if (count_ < out_.size()) out_[count_] = finding;
    ++count_;
  }
  std::size_t Count() const { return count_; }

 private:
  std::span<Finding> out_;
  std::size_t count_ = 0;
};

// The smaller of the two sizes, so that an index below it is valid in both arrays; surplus entries
// of the longer one are ignored by every check here.
std::size_t Points(const StreamCurve& curve) {
  return std::min(curve.temperatures.size(), curve.enthalpies.size());
}

std::size_t Bands(const BandTable& bands) {
  return std::min(bands.temperatures.size(), bands.coefficients.size());
}

// Position, both temperatures and boundary index of a finding that belongs to no point along the
// duty. The index is 0 here too, so it is the NaN duty that tells this apart from the first
// boundary.
SizingPlace NoPlace() { return {kNaN, kNaN, kNaN, 0}; }

// Fills what the input findings have in common. The second quantity, the zone and the details keep
// the values Finding gives them unless the caller sets them afterwards.
Finding InputFinding(FindingKind kind, SizingQuantity quantity, std::size_t element, double value) {
  Finding f;
  f.kind = kind;
  f.quantity = quantity;
  f.element = element;
  f.value = value;
  f.place = NoPlace();
  return f;
}

// What the input checks found, for the checks that follow them.
struct InputVerdict {
  // Goes from false to true and is never reset, so the checks may set it in any order, but they
  // must all have run before it is read.
  bool impossible = false;  // some input undefined or impossible
};

// The scalars in slot order, with whether +inf is a meaningful value (a limit of none) and
// whether the value must be positive.
struct ScalarInput {
  SizingQuantity quantity;
  double value;
  bool infinityAllowed;
  bool positive;
};

// An element of an array that is NaN or infinite, the first of them.
bool FirstUndefined(std::span<const double> values, std::size_t& element) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      element = i;
      return true;
    }
  }
  return false;
}

// NaN compares false with zero and so passes here; it is left to the undefined check, which keeps
// a NaN from being named twice. The element is written only when the result is true.
bool FirstNotPositive(std::span<const double> values, std::size_t& element) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] <= 0) {
      element = i;
      return true;
    }
  }
  return false;
}

// Reports at most one finding per array, its first undefined entry, and one per undefined scalar,
// arrays before scalars. A table with many NaN entries thus takes one place in the caller's span.
void CheckUndefined(const SizingInput& input, Findings& findings, InputVerdict& verdict) {
  const std::size_t nh = Points(input.hot);
  const std::size_t nc = Points(input.cold);
  // Band tables are examined only when the sizing takes its coefficients from them. Otherwise
  // empty spans stand in, which yield no finding, so leftovers in an unused table do not condemn
  // the input.
  const bool bands = input.coefficientSource == CoefficientSource::kBandTables;
  const std::size_t hb = Bands(input.hotBands);
  const std::size_t cb = Bands(input.coldBands);
  struct ArrayInput {
    SizingQuantity quantity;
    std::span<const double> values;
  };
  const ArrayInput arrays[] = {
      {SizingQuantity::kHotEnthalpy, input.hot.enthalpies.first(nh)},
      {SizingQuantity::kHotTemperature, input.hot.temperatures.first(nh)},
      {SizingQuantity::kHotCoefficient,
       bands ? input.hotBands.coefficients.first(hb) : std::span<const double>()},
      {SizingQuantity::kHotBandTemperature,
       bands ? input.hotBands.temperatures.first(hb) : std::span<const double>()},
      {SizingQuantity::kColdEnthalpy, input.cold.enthalpies.first(nc)},
      {SizingQuantity::kColdTemperature, input.cold.temperatures.first(nc)},
      {SizingQuantity::kColdCoefficient,
       bands ? input.coldBands.coefficients.first(cb) : std::span<const double>()},
      {SizingQuantity::kColdBandTemperature,
       bands ? input.coldBands.temperatures.first(cb) : std::span<const double>()},
  };
  for (const ArrayInput& array : arrays) {
    std::size_t element = 0;
    if (FirstUndefined(array.values, element)) {
      findings.Add(InputFinding(FindingKind::kUndefinedInput, array.quantity, element,
                                array.values[element]));
      verdict.impossible = true;
    }
  }
  const EndTemperatures& e = input.ends;
  // The overall coefficient is an input only when it is given. For the other sources 1.0 takes its
  // place, a value that passes this check, so whatever the field holds is not reported.
  const bool given = input.coefficientSource == CoefficientSource::kGivenOverall;
  const ScalarInput scalars[] = {
      {SizingQuantity::kMaxShellArea, input.maxShellArea, true, true},
      {SizingQuantity::kMinCorrectionFactor, input.minCorrectionFactor, false, false},
      {SizingQuantity::kHeatDuty, input.heatDuty, false, true},
      {SizingQuantity::kHotInletTemperature, e.hotInlet, false, false},
      {SizingQuantity::kHotOutletTemperature, e.hotOutlet, false, false},
      {SizingQuantity::kColdInletTemperature, e.coldInlet, false, false},
      {SizingQuantity::kColdOutletTemperature, e.coldOutlet, false, false},
      {SizingQuantity::kHotFlow, input.hotFlow, false, true},
      {SizingQuantity::kColdFlow, input.coldFlow, false, true},
      {SizingQuantity::kOverallCoefficient, given ? input.overallCoefficient : 1.0, false, true},
  };
  for (const ScalarInput& s : scalars) {
    // Positive infinity passes only where it means no limit, which is the maximum shell area.
    // Negative infinity is undefined even there.
    const bool undefined =
        std::isnan(s.value) || (std::isinf(s.value) && !(s.infinityAllowed && s.value > 0));
    if (!undefined) continue;
    findings.Add(InputFinding(FindingKind::kUndefinedInput, s.quantity, 0, s.value));
    verdict.impossible = true;
  }
}

// Names coefficients, flows, duty and shell area limit that are zero or negative, one finding per
// table and one per scalar. Temperatures are absent since their sign is not restricted, and the
// minimum correction factor has its own check with an upper bound as well.
void CheckNotPositive(const SizingInput& input, Findings& findings, InputVerdict& verdict) {
  if (input.coefficientSource == CoefficientSource::kBandTables) {
    const std::size_t hb = Bands(input.hotBands);
    const std::size_t cb = Bands(input.coldBands);
    std::size_t element = 0;
    if (FirstNotPositive(input.hotBands.coefficients.first(hb), element)) {
      findings.Add(InputFinding(FindingKind::kNotPositive, SizingQuantity::kHotCoefficient, element,
                                input.hotBands.coefficients[element]));
      verdict.impossible = true;
    }
    if (FirstNotPositive(input.coldBands.coefficients.first(cb), element)) {
      findings.Add(InputFinding(FindingKind::kNotPositive, SizingQuantity::kColdCoefficient,
                                element, input.coldBands.coefficients[element]));
      verdict.impossible = true;
    }
  }
  const bool given = input.coefficientSource == CoefficientSource::kGivenOverall;
  const ScalarInput scalars[] = {
      {SizingQuantity::kMaxShellArea, input.maxShellArea, true, true},
      {SizingQuantity::kHeatDuty, input.heatDuty, false, true},
      {SizingQuantity::kHotFlow, input.hotFlow, false, true},
      {SizingQuantity::kColdFlow, input.coldFlow, false, true},
      {SizingQuantity::kOverallCoefficient, given ? input.overallCoefficient : 1.0, false, true},
  };
  for (const ScalarInput& s : scalars) {
    // Written as a negated comparison so that NaN, already reported as undefined, is passed over.
    if (!(s.value <= 0)) continue;
    findings.Add(InputFinding(FindingKind::kNotPositive, s.quantity, 0, s.value));
    verdict.impossible = true;
  }
}

// The first pair of neighbouring points of different temperature (beyond the lookup tolerance,
// so no plateau) whose enthalpy does not change the way the temperature does.
void CheckEnthalpyRises(const StreamCurve& curve, SizingQuantity enthalpy,
                        SizingQuantity temperature, Findings& findings, InputVerdict& verdict) {
  const std::size_t n = Points(curve);
  // Adding to i rather than subtracting from n keeps the bound right for an empty curve, where n -
  // 1 would wrap around to a huge unsigned number.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double dT = curve.temperatures[i + 1] - curve.temperatures[i];
    const double dH = curve.enthalpies[i + 1] - curve.enthalpies[i];
    // The negated comparison skips a NaN temperature step along with the steps within the
    // tolerance; those are left to the plateau check, which uses the same tolerance the other way
    // round.
    if (!(std::fabs(dT) >= kLookupTolerance) || std::isnan(dH)) continue;
    // A curve may be tabulated upwards or downwards, only the signs must agree. From 100 to 90
    // with enthalpy 400 to 350 both steps are negative and pass; with 400 to 420 the pair is
    // reported, as is an enthalpy that stays at 400.
    if ((dT > 0 && dH > 0) || (dT < 0 && dH < 0)) continue;
    Finding f =
        InputFinding(FindingKind::kEnthalpyNotRising, enthalpy, i + 1, curve.enthalpies[i + 1]);
    f.other = temperature;
    f.otherElement = i + 1;
    f.otherValue = curve.temperatures[i + 1];
    f.detail[0] = curve.enthalpies[i];
    f.detail[1] = curve.temperatures[i];
    findings.Add(f);
    verdict.impossible = true;
    // One finding per curve: a single misplaced point usually upsets the pairs on both its sides.
    return;
  }
}

// The streams run in counterflow, so the hot outlet faces the cold inlet at zero duty and the hot
// inlet faces the cold outlet at full duty. Equal temperatures count as a finding too, since no
// driving force is left. NaN ends compare false and produce nothing here.
void CheckEnds(const SizingInput& input, const Sizing& sizing, Findings& findings,
               InputVerdict& verdict) {
  const EndTemperatures& e = input.ends;
  if (e.hotOutlet <= e.coldInlet) {
    Finding f = InputFinding(FindingKind::kHotNotHotter, SizingQuantity::kHotOutletTemperature, 0,
                             e.hotOutlet);
    f.other = SizingQuantity::kColdInletTemperature;
    f.otherValue = e.coldInlet;
    f.place = {0.0, e.hotOutlet, e.coldInlet, 0};
    findings.Add(f);
    verdict.impossible = true;
  }
  if (e.hotInlet <= e.coldOutlet) {
    Finding f = InputFinding(FindingKind::kHotNotHotter, SizingQuantity::kHotInletTemperature, 0,
                             e.hotInlet);
    f.other = SizingQuantity::kColdOutletTemperature;
    f.otherValue = e.coldOutlet;
    // The last number is a boundary index: zone k + 1 lies between boundaries k and k + 1, so 0 is
    // the low-duty end of the exchanger and the number of zones its high-duty end.
    f.place = {input.heatDuty, e.hotInlet, e.coldOutlet, sizing.zones.size()};
    findings.Add(f);
    verdict.impossible = true;
  }
}

// A sizing on carried-over coefficients is always reported, even if its numbers look plausible,
// and counts as impossible, which silences the later checks of the zones.
void CheckCarriedOver(const SizingInput& input, const Sizing& sizing, Findings& findings,
                      InputVerdict& verdict) {
  if (input.coefficientSource != CoefficientSource::kLastLookup) return;
  Finding f = InputFinding(FindingKind::kCoefficientsCarriedOver,
                           SizingQuantity::kCoefficientSource, 0, kNaN);
  // Starts false without zones; otherwise the loop would leave it true with nothing examined.
  bool allZero = !sizing.zones.empty();
  for (const Zone& zone : sizing.zones) {
    // Keeps the smallest coefficient. The NaN start is replaced by the first zone's value, and a
    // NaN met later loses the comparison. Zones with 350, 0 and 420 give a value of 0, with the
    // detail at 0 because not all of them are zero.
    if (std::isnan(f.value) || zone.overallCoefficient < f.value) f.value = zone.overallCoefficient;
    allZero &= zone.overallCoefficient == 0;
  }
  f.detail[0] = allZero ? 1.0 : 0.0;
  findings.Add(f);
  verdict.impossible = true;
}

// Only factors strictly between 0 and 1 pass, so exactly 0 and exactly 1 are reported. It takes no
// verdict: an unusual factor does not make the exchanger impossible, and the zone checks go on.
// The detail records what CorrectionFraction makes of the factor.
void CheckDesignFactor(double factor, Findings& findings) {
  // NaN and infinity are undefined inputs, named as such.
  if ((factor > 0 && factor < 1) || !std::isfinite(factor)) return;
  Finding f = InputFinding(FindingKind::kDesignFactorOutside, SizingQuantity::kMinCorrectionFactor,
                           0, factor);
  f.detail[0] = CorrectionFraction(factor);
  findings.Add(f);
}

// The zone's worse end: its high-duty end when only that one crosses or its approach is the
// smaller, or the low-duty one's is undefined.
void CheckCrossedZones(std::span<const Zone> zones, Findings& findings) {
  for (std::size_t k = 0; k < zones.size(); ++k) {
    const Zone& zone = zones[k];
    const double start = zone.hotStart - zone.coldStart;
    const double end = zone.hotEnd - zone.coldEnd;
    // An approach of exactly zero counts as crossed. The negations let a zone through when its
    // approaches are positive or NaN, so a NaN at one end does not hide a cross at the other.
    if (!(start <= 0) && !(end <= 0)) continue;
    // With approaches of 5 at the start and -2 at the end, the end is chosen: value -2, boundary k
    // + 1. On a tie, or when the end is NaN, the comparison is false and the start is taken,
    // boundary k.
    const bool atEnd = end < start || std::isnan(start);
    Finding f;
    f.kind = FindingKind::kCrossedZone;
    f.zone = k + 1;
    f.value = atEnd ? end : start;
    f.place = atEnd ? SizingPlace{zone.dutyEnd, zone.hotEnd, zone.coldEnd, k + 1}
                    : SizingPlace{zone.dutyStart, zone.hotStart, zone.coldStart, k};
    findings.Add(f);
  }
}

// Compares the duty with what one stream carries between its looked-up end enthalpies. For flow 20
// and enthalpies 500 and 250 the stream carries 5: against a duty of 5.04 the gap of 0.04 is
// within the allowed 0.0504, against 5.1 the gap of 0.1 exceeds 0.051 and is reported.
void CheckDutyCarried(SizingQuantity flowName, double flow, double inlet, double outlet,
                      double duty, Findings& findings) {
  // The magnitude lets the same check serve the stream that cools and the one that warms.
  const double span = std::fabs(inlet - outlet);
  const double carried = flow * span / kEnthalpyScale;
  // A NaN end enthalpy (an end no lookup rule covers) gives no finding.
  if (!(std::fabs(carried - duty) > kDutyTolerance * std::fabs(duty))) return;
  Finding f = InputFinding(FindingKind::kDutyNotCarried, flowName, 0, flow);
  f.other = SizingQuantity::kHeatDuty;
  f.otherValue = duty;
  f.detail[0] = carried;
  f.detail[1] = span;
  findings.Add(f);
}

// Reports neighbouring points at practically one temperature whose enthalpies differ. Each such
// pair gives a finding, so a plateau tabulated with three points gives two. It leaves the verdict
// alone, as a plateau is a legitimate part of a curve.
void CheckPlateaus(const StreamCurve& curve, SizingQuantity temperature, Findings& findings) {
  const std::size_t n = Points(curve);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double t = curve.temperatures[i];
    // A point repeated with the same enthalpy has no enthalpy jump and is skipped; a NaN
    // temperature fails the comparison and is skipped as well.
    if (!(std::fabs(curve.temperatures[i + 1] - t) < kLookupTolerance) ||
        curve.enthalpies[i + 1] == curve.enthalpies[i]) {
      continue;
    }
    Finding f = InputFinding(FindingKind::kPlateau, temperature, i, t);
    f.detail[0] = curve.enthalpies[i];
    f.detail[1] = curve.enthalpies[i + 1];
    findings.Add(f);
  }
}

// Reports stream ends outside the range of their curve. The range is found by scanning, so it
// holds for tables in either direction. For a range of 40 to 150, an outlet at 38 is reported with
// 40 and 150 as details.
void CheckExtrapolated(const StreamCurve& curve, SizingQuantity inletName, double inlet,
                       SizingQuantity outletName, double outlet, Findings& findings) {
  // The tabulated range of the defined points: an undefined one is named as such.
  double low = kNaN, high = kNaN;
  for (double t : curve.temperatures.first(Points(curve))) {
    if (std::isnan(t)) continue;
    if (std::isnan(low) || t < low) low = t;
    if (std::isnan(high) || t > high) high = t;
  }
  // Still NaN only if the curve has no defined temperature, and then there is no range to be
  // outside of.
  if (std::isnan(low)) return;
  const std::pair<SizingQuantity, double> ends[] = {{inletName, inlet}, {outletName, outlet}};
  for (const auto& [name, value] : ends) {
    // A NaN end satisfies neither comparison and gives no finding.
    if (!(value < low - kLookupTolerance) && !(value > high + kLookupTolerance)) continue;
    Finding f = InputFinding(FindingKind::kExtrapolatedEnd, name, 0, value);
    f.detail[0] = low;
    f.detail[1] = high;
    findings.Add(f);
  }
}

// Reports zones whose mean temperature lies ahead of the first entry of a band table. The hot and
// cold tables are tested separately, so one zone can give two findings.
void CheckBeforeFirstBand(const SizingInput& input, std::span<const Zone> zones,
                          Findings& findings) {
  if (input.coefficientSource != CoefficientSource::kBandTables) return;
  for (std::size_t k = 0; k < zones.size(); ++k) {
    const Zone& zone = zones[k];
    // Also guards the call to front(), which is undefined on an empty span.
    if (Bands(input.coldBands) > 0) {
      const double first = input.coldBands.temperatures.front();
      const double mean = (zone.coldStart + zone.coldEnd) * 0.5;
      // The cold table is taken to begin at its lowest temperature. With a first band at 30, a
      // zone warming from 20 to 36 has a mean of 28 and is reported, with 30 as value and 28 as
      // detail.
      if (mean < first - kLookupTolerance) {
        Finding f = InputFinding(FindingKind::kBeforeFirstBand,
                                 SizingQuantity::kColdBandTemperature, 0, first);
        f.zone = k + 1;
        f.detail[0] = mean;
        findings.Add(f);
      }
    }
    if (Bands(input.hotBands) > 0) {
      const double first = input.hotBands.temperatures.front();
      const double mean = (zone.hotEnd + zone.hotStart) * 0.5;
      // The hot table is taken to begin at its highest temperature, so the comparison is the
      // mirror image of the cold one.
      if (mean > first + kLookupTolerance) {
        Finding f = InputFinding(FindingKind::kBeforeFirstBand, SizingQuantity::kHotBandTemperature,
                                 0, first);
        f.zone = k + 1;
        f.detail[0] = mean;
        findings.Add(f);
      }
    }
  }
}

// Acts only on the basis that marks the correction as having no solution, and then gives one
// finding for the exchanger as a whole, quoting the shell stage's figures so that a reader can see
// what it worked with.
void CheckCorrectionFactor(const ShellCount& shells, Findings& findings) {
  if (shells.basis != CorrectionBasis::kNoSolution) return;
  Finding f;
  f.kind = FindingKind::kCorrectionFactorWithoutSolution;
  f.value = shells.P;
  f.place = NoPlace();
  f.detail[0] = shells.P1;
  f.detail[1] = shells.R;
  f.detail[2] = shells.rawShells;
  findings.Add(f);
}

// A NaN result no input accounts for: the first zone whose area term is undefined.
void CheckUndefinedResult(const Sizing& sizing, Findings& findings) {
  if (!std::isnan(sizing.exchangerArea) && !std::isnan(sizing.totalShells)) return;
  Finding f;
  f.kind = FindingKind::kUndefinedResult;
  f.value = sizing.exchangerArea;
  f.place = NoPlace();
  for (std::size_t k = 0; k < sizing.zones.size(); ++k) {
    if (std::isnan(sizing.zones[k].area)) {
      f.zone = k + 1;
      f.value = sizing.zones[k].area;
      f.place = {sizing.zones[k].dutyStart, sizing.zones[k].hotStart, sizing.zones[k].coldStart, k};
      // NaN spreads through a sum, so the first undefined zone is enough to explain the total.
      break;
    }
  }
  findings.Add(f);
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// without a name. The final return covers values outside the enumeration; kNone gives the same
// empty text.
const char* SizingQuantityName(SizingQuantity quantity) {
  switch (quantity) {
    case SizingQuantity::kNone:
      return "";
    case SizingQuantity::kHotEnthalpy:
      return "hotEnthalpy";
    case SizingQuantity::kHotTemperature:
      return "hotTemperature";
    case SizingQuantity::kHotCoefficient:
      return "hotCoefficient";
    case SizingQuantity::kHotBandTemperature:
      return "hotBandTemperature";
    case SizingQuantity::kColdEnthalpy:
      return "coldEnthalpy";
    case SizingQuantity::kColdTemperature:
      return "coldTemperature";
    case SizingQuantity::kColdCoefficient:
      return "coldCoefficient";
    case SizingQuantity::kColdBandTemperature:
      return "coldBandTemperature";
    case SizingQuantity::kMaxShellArea:
      return "maxShellArea";
    case SizingQuantity::kMinCorrectionFactor:
      return "minCorrectionFactor";
    case SizingQuantity::kCoefficientSource:
      return "coefficientSource";
    case SizingQuantity::kHeatDuty:
      return "heatDuty";
    case SizingQuantity::kHotInletTemperature:
      return "hotInletTemperature";
    case SizingQuantity::kHotOutletTemperature:
      return "hotOutletTemperature";
    case SizingQuantity::kColdInletTemperature:
      return "coldInletTemperature";
    case SizingQuantity::kColdOutletTemperature:
      return "coldOutletTemperature";
    case SizingQuantity::kHotFlow:
      return "hotFlow";
    case SizingQuantity::kColdFlow:
      return "coldFlow";
    case SizingQuantity::kOverallCoefficient:
      return "overallCoefficient";
  }
  return "";
}

// Several texts are shorter than their enumerators or differ from them, so code that matches on
// the text must use the strings here. The text for kDesignFactorOutside is also that of the
// quantity kMinCorrectionFactor.
const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kUndefinedInput:
      return "undefinedInput";
    case FindingKind::kUndefinedResult:
      return "undefinedResult";
    case FindingKind::kNotPositive:
      return "notPositive";
    case FindingKind::kEnthalpyNotRising:
      return "enthalpyNotRising";
    case FindingKind::kHotNotHotter:
      return "hotNotHotter";
    case FindingKind::kCoefficientsCarriedOver:
      return "coefficientsCarriedOver";
    case FindingKind::kDesignFactorOutside:
      return "minCorrectionFactor";
    case FindingKind::kCrossedZone:
      return "cross";
    case FindingKind::kDutyNotCarried:
      return "duty";
    case FindingKind::kPlateau:
      return "plateau";
    case FindingKind::kExtrapolatedEnd:
      return "extrapolated";
    case FindingKind::kBeforeFirstBand:
      return "band";
    case FindingKind::kCorrectionFactorWithoutSolution:
      return "correctionFactor";
  }
  return "";
}

// Returns how many findings there are, which may exceed the size of the span; a caller must not
// read past the smaller of the two. The order of the calls is the order of the findings and
// decides which are lost when the span is short.
std::size_t DiagnoseSizing(const SizingInput& input, const Sizing& sizing, std::span<Finding> out) {
  Findings findings(out);
  InputVerdict verdict;
  CheckUndefined(input, findings, verdict);
  CheckNotPositive(input, findings, verdict);
  CheckEnthalpyRises(input.hot, SizingQuantity::kHotEnthalpy, SizingQuantity::kHotTemperature,
                     findings, verdict);
  CheckEnthalpyRises(input.cold, SizingQuantity::kColdEnthalpy, SizingQuantity::kColdTemperature,
                     findings, verdict);
  // Zones, end enthalpies and shell figures are judged only for a sizing that was carried out; the
  // checks of the input run whatever the outcome.
  const bool sized = sizing.outcome == SizingOutcome::kSized;
  CheckEnds(input, sizing, findings, verdict);
  CheckCarriedOver(input, sizing, findings, verdict);
  CheckDesignFactor(input.minCorrectionFactor, findings);
  // The zone analysis of an exchanger that cannot exist tells nothing more: its crosses, duty
  // mismatches, bands and correction factor follow from the input already named.
  if (sized && !verdict.impossible) CheckCrossedZones(sizing.zones, findings);
  if (sized && !verdict.impossible) {
    const EndEnthalpies& h = sizing.endEnthalpies;
    CheckDutyCarried(SizingQuantity::kHotFlow, input.hotFlow, h.hotInlet, h.hotOutlet,
                     input.heatDuty, findings);
    CheckDutyCarried(SizingQuantity::kColdFlow, input.coldFlow, h.coldInlet, h.coldOutlet,
                     input.heatDuty, findings);
  }
  // These two pairs of checks depend only on the curves and the end temperatures, so they run even
  // for an impossible exchanger.
  CheckPlateaus(input.hot, SizingQuantity::kHotTemperature, findings);
  CheckPlateaus(input.cold, SizingQuantity::kColdTemperature, findings);
  CheckExtrapolated(input.hot, SizingQuantity::kHotInletTemperature, input.ends.hotInlet,
                    SizingQuantity::kHotOutletTemperature, input.ends.hotOutlet, findings);
  CheckExtrapolated(input.cold, SizingQuantity::kColdInletTemperature, input.ends.coldInlet,
                    SizingQuantity::kColdOutletTemperature, input.ends.coldOutlet, findings);
  if (sized && !verdict.impossible) {
    CheckBeforeFirstBand(input, sizing.zones, findings);
    CheckCorrectionFactor(sizing.shells, findings);
  }
  // Comes last and behind the same condition, so an undefined result is reported on its own only
  // when no input has been named as impossible.
  if (sized && !verdict.impossible) CheckUndefinedResult(sizing, findings);
  return findings.Count();
}

}  // namespace jq
