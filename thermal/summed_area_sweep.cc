#include "thermal/summed_area_sweep.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>

#include "thermal/curve_lookup.h"
#include "thermal/mean_temperature_difference.h"

namespace jq::zone_pass {
namespace {

constexpr double kSpanFloor = 1e-07;
constexpr double kDifferenceFloor = 1e-05;
constexpr double kEnthalpyScale = 1000.0;
constexpr double kAreaScale = 1000000.0;
constexpr double kSecondsPerHour = 3600.0;

// Back through an interpolation of the searched array s to the result array r at a, with the
// rule `use` chose. InterpolateBy and InvertBy both give the line through the two entries lo, hi
// of that rule, read from one of them (b: the last entry for the last end's rule, else the
// first): v = r(b) + S (a − s(b)), S = (r(hi) − r(lo)) / (s(hi) − s(lo)). The inverse lookup
// divides by the inverse slope instead; the line is the same, and its slope form keeps the
// partials finite where the two result entries are equal. Adds `adjoint` × ∂v/∂entry to each
// entry's input and returns adjoint × ∂v/∂a.
double LineBack(LookupUse use, const CurveArray& s, const CurveArray& r, std::size_t n, double a,
                double adjoint, std::span<double> byInput) {
  std::size_t lo = use.segment;
  std::size_t hi = lo + 1;
  std::size_t b = lo;
  switch (use.rule) {
    case LookupRule::kLastEnd:
      lo = n - 2;
      hi = n - 1;
      b = hi;
      break;
    case LookupRule::kFirstEnd:
      lo = 0;
      hi = 1;
      b = 0;
      break;
    case LookupRule::kSegment:
      break;
    case LookupRule::kNone:
      // An undefined lookup makes the sizing undefined, which has no derivatives.
      return std::numeric_limits<double>::quiet_NaN();
  }
  const double inverseRun = 1.0 / (s(hi) - s(lo));
  const double slope = (r(hi) - r(lo)) * inverseRun;
  // ∂v/∂S = a − s(b); S's adjoint spread over its rise and run.
  const double rise = (adjoint * (a - s(b))) * inverseRun;
  const double runAdjoint = -(rise * slope);
  const double byA = adjoint * slope;
  byInput[r.Input(b)] += adjoint;
  byInput[s.Input(b)] -= byA;
  byInput[r.Input(hi)] += rise;
  byInput[r.Input(lo)] -= rise;
  byInput[s.Input(hi)] += runAdjoint;
  byInput[s.Input(lo)] -= runAdjoint;
  return byA;
}

// The signed cube root r of a zone end's temperature difference d and its slope dr/dd = r / (3 d)
// (0 at d = 0, where the root is the constant 0), kept for the next zone: the high-duty end of
// one zone is the low-duty end of the next, with the same difference.
struct EndRoot {
  double difference = 0.0;
  double root = 0.0;
  double slope = 0.0;
  bool known = false;

  void Take(double d) {
    if (known && d == difference) return;
    difference = d;
    root = SignedCubeRoot(d);
    slope = d == 0.0 ? 0.0 : root / (3.0 * d);
    known = true;
  }
};

// The adjoints of a zone's two end differences from its mean difference's, through
// M = max(((r1 + r2) / 2)³, 1e-05). Where the floor took hold the partials are 0.
struct DifferenceAdjoints {
  double first;
  double second;
};
DifferenceAdjoints MeanDifferenceBack(double firstDifference, double secondDifference,
                                      double adjoint, EndRoot& end) {
  end.Take(firstDifference);
  const double r1 = end.root;
  const double slope1 = end.slope;
  end.Take(secondDifference);
  const double s = (r1 + end.root) * 0.5;
  if ((s * s) * s < kDifferenceFloor) return {0.0, 0.0};
  // ∂M/∂s = 3 s², ∂s/∂r = 1/2.
  const double rootAdjoint = (adjoint * (3.0 * (s * s))) * 0.5;
  return {rootAdjoint * slope1, rootAdjoint * end.slope};
}

// The adjoints of the four scalars every stage reads, gathered in registers and added to the
// inputs at the end.
struct ScalarAdjoints {
  double duty = 0;
  double hotInlet = 0;
  double hotOutlet = 0;
  double coldInlet = 0;
  double coldOutlet = 0;
  double hotFlow = 0;
  double coldFlow = 0;
  double overall = 0;
};

// Back through a stream's end enthalpies, formed by the rules of `forms` (zone_pass::SummedArea's
// `ends`): a lookup at the end temperature, one curve point's enthalpy, or the duty balance
// u = 1000 Q / F from the other end (the hot outlet lies u below its inlet, the cold outlet u
// above). inletAdjoint and outletAdjoint are the end enthalpies' adjoints.
struct StreamEndsBack {
  const StreamForms& forms;
  const LookupTable& table;  // temperature to enthalpy
  const CurveArray& temperatures;
  const CurveArray& enthalpies;
  std::size_t firstEnthalpy;
  double inletT;
  double outletT;
  double flow;
  bool hot;

  void operator()(double duty, double inletAdjoint, double outletAdjoint, double& inletTAdjoint,
                  double& outletTAdjoint, double& flowAdjoint, double& dutyAdjoint,
                  std::span<double> byInput) const {
    const auto direct = [&](const EndForm& form, double t, double adjoint) {
      if (form.rule == EndRule::kPoint) {
        byInput[firstEnthalpy + form.point] += adjoint;
        return 0.0;
      }
      return LineBack(InterpolationUse(table, t), temperatures, enthalpies, table.searched.size(),
                      t, adjoint, byInput);
    };
    const auto isDirect = [](const EndForm& form) {
      return form.rule == EndRule::kLookup || form.rule == EndRule::kPoint;
    };
    const bool inletFirst = isDirect(forms.inlet);
    const bool outletDirect = isDirect(forms.outlet);
    if (inletFirst && outletDirect) {
      outletTAdjoint += direct(forms.outlet, outletT, outletAdjoint);
      inletTAdjoint += direct(forms.inlet, inletT, inletAdjoint);
      return;
    }
    double balanceAdjoint = 0;  // of u
    if (!inletFirst) {
      // inlet = outlet ± u
      outletAdjoint += inletAdjoint;
      balanceAdjoint += hot ? inletAdjoint : -inletAdjoint;
    }
    if (outletDirect) {
      outletTAdjoint += direct(forms.outlet, outletT, outletAdjoint);
    } else {
      // outlet = inlet ∓ u
      inletAdjoint += outletAdjoint;
      balanceAdjoint += hot ? -outletAdjoint : outletAdjoint;
    }
    if (inletFirst) inletTAdjoint += direct(forms.inlet, inletT, inletAdjoint);
    const double u = (duty * kEnthalpyScale) / flow;
    dutyAdjoint += (balanceAdjoint * kEnthalpyScale) / flow;
    flowAdjoint -= (balanceAdjoint * u) / flow;
  }
};

}  // namespace

void SummedAreaGradient(const SizingInput& input, const SizingInputLayout& layout,
                        const ZoneBranches& branches, const Sizing& plain, SweepStorage& storage,
                        std::span<double> byInput) {
  std::fill_n(byInput.begin(), layout.count, 0.0);
  const std::span<const Zone> zones = plain.zones;
  // The summed area's floor: where it took hold no input moves the area. Above the floor the
  // sum is the area itself.
  if (!(plain.summedArea > kDifferenceFloor)) {
    double sum = 0.0;
    for (const Zone& zone : zones) sum += zone.area;
    if (sum < kDifferenceFloor) return;
  }

  const double duty = input.heatDuty + 0.0;
  const double hotIn = plain.endEnthalpies.hotInlet;
  const double hotOut = plain.endEnthalpies.hotOutlet;
  const double coldIn = plain.endEnthalpies.coldInlet;
  const double coldOut = plain.endEnthalpies.coldOutlet;
  const CurveArrays arrays = CurveArraysOf(input, layout, branches);
  const CurveArray& hotTs = arrays.hotTemperatures;
  const CurveArray& hotHs = arrays.hotEnthalpies;
  const CurveArray& coldTs = arrays.coldTemperatures;
  const CurveArray& coldHs = arrays.coldEnthalpies;
  const std::span<const double> hotH = hotHs.values;
  const std::span<const double> coldH = coldHs.values;

  // The positions' duties, formed as ExchangerArea forms them, and their orders.
  const std::size_t J = branches.hotBreakpoints;
  const std::size_t P = branches.coldBreakpoints;
  const std::size_t pairs = J + P;
  storage.positions.Reserve(pairs);
  if (storage.hotAdjoints.size() < pairs) {
    storage.hotAdjoints.resize(pairs);
    storage.coldAdjoints.resize(pairs);
  }
  Position<double>* hotList = storage.positions.hot.data();
  Position<double>* coldList = storage.positions.cold.data();
  const double hotSpanRaw = hotIn - hotOut;
  const bool hotSpanFloored = hotSpanRaw < kSpanFloor;
  const double hotSpan = hotSpanFloored ? kSpanFloor : hotSpanRaw;
  for (std::size_t b = 0; b < J; ++b) {
    const std::size_t e = branches.hotPoints[b];
    hotList[b] = {(1.0 - (hotIn - hotH[e]) / hotSpan) * duty, 0.0};
    coldList[P + b] = {hotList[b].duty, 0.0};
  }
  const double coldSpanRaw = coldOut - coldIn;
  const bool coldSpanFloored = coldSpanRaw < kSpanFloor;
  const double coldSpan = coldSpanFloored ? kSpanFloor : coldSpanRaw;
  for (std::size_t c = 0; c < P; ++c) {
    const std::size_t e = branches.coldPoints[c];
    coldList[c] = {((coldH[e] - coldIn) * duty) / coldSpan, 0.0};
    hotList[J + c] = {coldList[c].duty, 0.0};
  }
  const std::span<std::size_t> hotOrder = std::span(storage.positions.hotOrder).first(pairs);
  const std::span<std::size_t> coldOrder = std::span(storage.positions.coldOrder).first(pairs);
  OrderByDuty<double>(std::span<const Position<double>>(hotList, pairs), hotOrder,
                      storage.positions.scratch);
  OrderByDuty<double>(std::span<const Position<double>>(coldList, pairs), coldOrder,
                      storage.positions.scratch);

  // Back through the zones, each area (duty × 1000000) / ((U × 3600) × M) with adjoint 1, to
  // the positions' duties (the cold list's) and temperatures.
  Position<double>* hotAdjoint = storage.hotAdjoints.data();
  Position<double>* coldAdjoint = storage.coldAdjoints.data();
  std::fill_n(hotAdjoint, pairs, Position<double>{0.0, 0.0});
  std::fill_n(coldAdjoint, pairs, Position<double>{0.0, 0.0});
  ScalarAdjoints scalar;
  const bool bands = input.coefficientSource == CoefficientSource::kBandTables;
  const bool given = input.coefficientSource == CoefficientSource::kGivenOverall;
  LookupTable hotBands, coldBands;
  if (bands) {
    hotBands = PrepareLookup(Direction::kDescending, input.hotBands.temperatures,
                             input.hotBands.coefficients);
    coldBands = PrepareLookup(Direction::kAscending, input.coldBands.temperatures,
                              input.coldBands.coefficients);
  }
  const std::size_t Z = pairs + 1;
  EndRoot end;
  for (std::size_t z = 0; z < Z; ++z) {
    const Zone& zone = zones[z];
    const bool first = z == 0;
    const bool last = z == Z - 1;
    const double overall = zone.overallCoefficient;
    double dutyAdjoint = 1.0;  // a zone without duty and coefficient adds its duty
    double overallAdjoint = 0.0;
    double meanAdjoint = 0.0;
    if (!(zone.duty == 0.0 && overall == 0.0)) {
      const double scaled = overall * kSecondsPerHour;
      const double inverse = 1.0 / (scaled * zone.meanDifference);
      dutyAdjoint = kAreaScale * inverse;
      const double denominatorAdjoint = -(zone.area * inverse);
      overallAdjoint = (denominatorAdjoint * zone.meanDifference) * kSecondsPerHour;
      meanAdjoint = denominatorAdjoint * scaled;
    }
    const DifferenceAdjoints d = MeanDifferenceBack(zone.hotStart - zone.coldStart,
                                                    zone.hotEnd - zone.coldEnd, meanAdjoint, end);
    if (first) {
      scalar.coldInlet -= d.first;
      scalar.hotOutlet += d.first;
    } else {
      coldAdjoint[coldOrder[z - 1]].temperature -= d.first;
      hotAdjoint[hotOrder[z - 1]].temperature += d.first;
    }
    if (last) {
      scalar.coldOutlet -= d.second;
      scalar.hotInlet += d.second;
    } else {
      coldAdjoint[coldOrder[z]].temperature -= d.second;
      hotAdjoint[hotOrder[z]].temperature += d.second;
    }
    if (first && last) {
      scalar.duty += dutyAdjoint;
    } else if (first) {
      coldAdjoint[coldOrder[0]].duty += dutyAdjoint;
    } else if (last) {
      scalar.duty += dutyAdjoint;
      coldAdjoint[coldOrder[z - 1]].duty -= dutyAdjoint;
    } else {
      coldAdjoint[coldOrder[z]].duty += dutyAdjoint;
      coldAdjoint[coldOrder[z - 1]].duty -= dutyAdjoint;
    }
    if (given) {
      scalar.overall += overallAdjoint;
    } else if (bands && overallAdjoint != 0.0) {
      // U = 1 / (1/h + 1/c), each side's coefficient the band entry at the side's
      // mid-temperature: ∂U/∂h = (U / h)². (A zone without duty passes its coefficients by,
      // which may be 0.)
      const double hotShare = overall / zone.hotCoefficient;
      const double coldShare = overall / zone.coldCoefficient;
      const std::size_t eh = StepLookupEntry(hotBands, (zone.hotEnd + zone.hotStart) * 0.5);
      const std::size_t ec = StepLookupEntry(coldBands, (zone.coldStart + zone.coldEnd) * 0.5);
      if (eh != kNoEntry) {
        byInput[layout.hotBandCoefficients + eh] += overallAdjoint * (hotShare * hotShare);
      }
      if (ec != kNoEntry) {
        byInput[layout.coldBandCoefficients + ec] += overallAdjoint * (coldShare * coldShare);
      }
    }
    // Under kLastLookup the coefficients are constants.
  }

  // Back through the transfers: each cold breakpoint placed on the hot curve at
  // a = Hh_in − ((Q − q) × 1000) / F_h, each hot one on the cold curve at a = (1000 × q) / F_c +
  // Hc_in, by the inverse lookups. The hot list's duties only order it.
  const std::size_t nhT = branches.hotTemperature.searched.size();
  const std::size_t ncT = branches.coldTemperature.searched.size();
  double hotInAdjoint = 0.0, hotOutAdjoint = 0.0, coldInAdjoint = 0.0, coldOutAdjoint = 0.0;
  const double inverseHotFlow = 1.0 / input.hotFlow;
  const double inverseColdFlow = 1.0 / input.coldFlow;
  for (std::size_t c = 0; c < P; ++c) {
    const double u = ((duty - coldList[c].duty) * kEnthalpyScale) / input.hotFlow;
    const double a = hotIn - u;
    const double byA = LineBack(InterpolationUse(branches.hotTemperature, a), hotHs, hotTs, nhT, a,
                                hotAdjoint[J + c].temperature, byInput);
    hotInAdjoint += byA;
    const double scaledAdjoint = (byA * kEnthalpyScale) * inverseHotFlow;
    scalar.hotFlow += (byA * u) * inverseHotFlow;
    scalar.duty -= scaledAdjoint;
    coldAdjoint[c].duty += scaledAdjoint;
  }
  for (std::size_t b = 0; b < J; ++b) {
    const double u = (kEnthalpyScale * hotList[b].duty) / input.coldFlow;
    const double a = u + coldIn;
    const double byA = LineBack(InterpolationUse(branches.coldTemperature, a), coldHs, coldTs, ncT,
                                a, coldAdjoint[P + b].temperature, byInput);
    coldInAdjoint += byA;
    scalar.coldFlow -= (byA * u) * inverseColdFlow;
    // The duty of hot breakpoint b: its own position's (which only orders the hot list) and the
    // transferred one's on the cold list, which the zones read.
    hotAdjoint[b].duty = (byA * kEnthalpyScale) * inverseColdFlow + coldAdjoint[P + b].duty;
  }

  // Back through the breakpoints' duty coordinates to their enthalpies and the spans; their
  // temperatures are the curve points'.
  double hotSpanAdjoint = 0.0, coldSpanAdjoint = 0.0;
  const double inverseHotSpan = 1.0 / hotSpan;
  const double inverseColdSpan = 1.0 / coldSpan;
  for (std::size_t c = 0; c < P; ++c) {
    const std::size_t e = branches.coldPoints[c];
    byInput[layout.coldTemperatures + e] += coldAdjoint[c].temperature;
    // q = ((h − Hc_in) × Q) / span
    const double qAdjoint = coldAdjoint[c].duty;
    const double productAdjoint = qAdjoint * inverseColdSpan;
    coldSpanAdjoint -= (qAdjoint * coldList[c].duty) * inverseColdSpan;
    const double differenceAdjoint = productAdjoint * duty;
    scalar.duty += productAdjoint * (coldH[e] - coldIn);
    byInput[layout.coldEnthalpies + e] += differenceAdjoint;
    coldInAdjoint -= differenceAdjoint;
  }
  for (std::size_t b = 0; b < J; ++b) {
    const std::size_t e = branches.hotPoints[b];
    byInput[layout.hotTemperatures + e] += hotAdjoint[b].temperature;
    // q = (1 − (Hh_in − h) / span) × Q
    const double qAdjoint = hotAdjoint[b].duty;
    const double fraction = (hotIn - hotH[e]) * inverseHotSpan;
    scalar.duty += qAdjoint * (1.0 - fraction);
    const double fractionAdjoint = -(qAdjoint * duty);
    const double differenceAdjoint = fractionAdjoint * inverseHotSpan;
    hotSpanAdjoint -= (fractionAdjoint * fraction) * inverseHotSpan;
    hotInAdjoint += differenceAdjoint;
    byInput[layout.hotEnthalpies + e] -= differenceAdjoint;
  }
  // The spans' floors: where one took hold the span is a constant.
  if (!hotSpanFloored) {
    hotInAdjoint += hotSpanAdjoint;
    hotOutAdjoint -= hotSpanAdjoint;
  }
  if (!coldSpanFloored) {
    coldOutAdjoint += coldSpanAdjoint;
    coldInAdjoint -= coldSpanAdjoint;
  }

  // Back through the end enthalpies' forms.
  const StreamEndsBack hotEnds{
      branches.hot,        branches.hotEnthalpy, hotTs,         hotHs, layout.hotEnthalpies,
      input.ends.hotInlet, input.ends.hotOutlet, input.hotFlow, true};
  hotEnds(duty, hotInAdjoint, hotOutAdjoint, scalar.hotInlet, scalar.hotOutlet, scalar.hotFlow,
          scalar.duty, byInput);
  const StreamEndsBack coldEnds{
      branches.cold,        branches.coldEnthalpy, coldTs,         coldHs, layout.coldEnthalpies,
      input.ends.coldInlet, input.ends.coldOutlet, input.coldFlow, false};
  coldEnds(duty, coldInAdjoint, coldOutAdjoint, scalar.coldInlet, scalar.coldOutlet,
           scalar.coldFlow, scalar.duty, byInput);

  const auto add = [&](SizingScalar s, double adjoint) {
    byInput[static_cast<std::size_t>(s)] += adjoint;
  };
  add(SizingScalar::kHeatDuty, scalar.duty);
  add(SizingScalar::kHotInlet, scalar.hotInlet);
  add(SizingScalar::kHotOutlet, scalar.hotOutlet);
  add(SizingScalar::kColdInlet, scalar.coldInlet);
  add(SizingScalar::kColdOutlet, scalar.coldOutlet);
  add(SizingScalar::kHotFlow, scalar.hotFlow);
  add(SizingScalar::kColdFlow, scalar.coldFlow);
  add(SizingScalar::kOverallCoefficient, scalar.overall);
}

}  // namespace jq::zone_pass
