#include "thermal/exchanger_sizing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "thermal/curve_lookup.h"
#include "thermal/floor.h"
#include "thermal/mean_temperature_difference.h"

namespace jq {
namespace {

// Breakpoint window around the end temperatures: 1e-5 in single precision, widened, not the
// double 1e-5; whether a curve point next to an end temperature cuts a zone depends on it.
constexpr double kWindow = double{1e-5f};
static_assert(kWindow == 9.999999747378752e-06);
// Floor of the enthalpy spans that scale the duty coordinates: the double 1e-07.
constexpr double kSpanFloor = 1e-07;
// Floor of each zone's mean temperature difference and of the summed area, the double 1e-05: a
// crossed or touching zone keeps a finite area, which a solver needs while it iterates.
constexpr double kDifferenceFloor = 1e-05;
// A duty Q changes the enthalpy of a stream of flow F by 1000 × Q / F.
constexpr double kEnthalpyScale = 1000.0;
// area = duty × 1000000 / (U × 3600 × ΔT): a duty in MJ/h is 1000000 / 3600 W.
constexpr double kAreaScale = 1000000.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Points(const StreamCurve& curve) {
  return std::min(curve.temperatures.size(), curve.enthalpies.size());
}

std::size_t Bands(const BandTable& bands) {
  return std::min(bands.temperatures.size(), bands.coefficients.size());
}

// Strictly inside the window: a point within it of an end temperature, or on it, is no
// breakpoint, and a NaN point never is.
bool IsHotBreakpoint(double v, double hotInlet, double hotOutlet) {
  return v - hotInlet < -kWindow && v - hotOutlet > kWindow;
}

bool IsColdBreakpoint(double v, double coldInlet, double coldOutlet) {
  return v - coldInlet > kWindow && v - coldOutlet < -kWindow;
}

std::size_t CountBreakpoints(std::span<const double> temperature, std::size_t count, double inlet,
                             double outlet, bool hot) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = temperature[i];
    if (hot ? IsHotBreakpoint(v, inlet, outlet) : IsColdBreakpoint(v, inlet, outlet)) ++found;
  }
  return found;
}

// Without an early exit: the whole span is read anyway, and a loop without branches is faster.
bool AnyNaN(std::span<const double> values) {
  bool any = false;
  for (double v : values) any |= std::isnan(v);
  return any;
}

// Whether an input the sizing reads is NaN: a failed property call upstream, which the host must
// see as NaN rather than as a small finite area.
bool HasUndefinedInput(const SizingInput& input, std::size_t nh, std::size_t nc) {
  const EndTemperatures& e = input.ends;
  const double scalars[] = {
      input.heatDuty,    input.hotFlow, input.coldFlow, e.hotInlet,
      e.hotOutlet,       e.coldInlet,   e.coldOutlet,   input.minCorrectionFactor,
      input.maxShellArea};
  // Each span scanned whole and the answers or-ed, without a branch per test.
  bool any = AnyNaN(scalars);
  any |= AnyNaN(input.hot.temperatures.first(nh));
  any |= AnyNaN(input.hot.enthalpies.first(nh));
  any |= AnyNaN(input.cold.temperatures.first(nc));
  any |= AnyNaN(input.cold.enthalpies.first(nc));
  if (input.coefficientSource == CoefficientSource::kGivenOverall) {
    any |= std::isnan(input.overallCoefficient);
  } else if (input.coefficientSource == CoefficientSource::kBandTables) {
    const std::size_t hb = Bands(input.hotBands);
    const std::size_t cb = Bands(input.coldBands);
    any |= AnyNaN(input.hotBands.temperatures.first(hb));
    any |= AnyNaN(input.hotBands.coefficients.first(hb));
    any |= AnyNaN(input.coldBands.temperatures.first(cb));
    any |= AnyNaN(input.coldBands.coefficients.first(cb));
  }
  return any;
}

// Whether the positions at i and i+1 are in order for the merges: not strictly greater.
bool InOrder(const BreakpointPosition& first, const BreakpointPosition& second) {
  return !(first.duty > second.duty);
}

// Stable merge of the sorted runs [begin, middle) and [middle, end) of `list` through `scratch`:
// a position of the second run goes first only when its duty is strictly smaller.
void MergeRuns(std::span<BreakpointPosition> list, std::size_t begin, std::size_t middle,
               std::size_t end, std::span<BreakpointPosition> scratch) {
  std::copy(list.begin() + static_cast<std::ptrdiff_t>(begin),
            list.begin() + static_cast<std::ptrdiff_t>(middle), scratch.begin());
  const std::size_t leftCount = middle - begin;
  std::size_t left = 0, right = middle, out = begin;
  while (left < leftCount && right < end) {
    if (list[right].duty < scratch[left].duty) {
      list[out++] = list[right++];
    } else {
      list[out++] = scratch[left++];
    }
  }
  while (left < leftCount) list[out++] = scratch[left++];
}

// Sorts a part without NaN duties: strictly falling stretches reversed (their duties all differ,
// so no tie changes order), then neighbouring rising runs merged pairwise until one is left.
void SortPart(std::span<BreakpointPosition> part, std::span<BreakpointPosition> scratch) {
  const std::size_t n = part.size();
  for (std::size_t i = 0; i + 1 < n;) {
    std::size_t j = i;
    while (j + 1 < n && part[j].duty > part[j + 1].duty) ++j;
    if (j > i) {
      std::reverse(part.begin() + static_cast<std::ptrdiff_t>(i),
                   part.begin() + static_cast<std::ptrdiff_t>(j + 1));
    }
    i = j + 1;
  }
  auto runEnd = [&](std::size_t from) {
    std::size_t j = from + 1;
    while (j < n && InOrder(part[j - 1], part[j])) ++j;
    return j;
  };
  while (true) {
    std::size_t begin = 0;
    bool merged = false;
    while (begin < n) {
      const std::size_t middle = runEnd(begin);
      if (middle >= n) break;
      const std::size_t end = runEnd(middle);
      MergeRuns(part, begin, middle, end, scratch);
      merged = true;
      begin = end;
    }
    if (!merged) return;
  }
}

// One stream curve prepared for the lookups of a sizing: temperature to enthalpy, and back.
struct CurveLookups {
  LookupTable enthalpy;
  LookupTable temperature;
};

CurveLookups PrepareCurve(Direction direction, const StreamCurve& curve) {
  return {PrepareLookup(direction, curve.temperatures, curve.enthalpies),
          PrepareLookup(direction, curve.enthalpies, curve.temperatures)};
}

// An undefined point (a NaN end temperature) gets NaN, never a stale value.
double EnthalpyAt(const CurveLookups& curve, double temperature) {
  return InterpolateCurve(curve.enthalpy, temperature, kNaN);
}

double TemperatureAt(const CurveLookups& curve, double enthalpy) {
  return InvertCurve(curve.temperature, enthalpy, kNaN);
}

}  // namespace

void SortByDuty(std::span<BreakpointPosition> list, std::span<BreakpointPosition> scratch) {
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = begin;
    while (end < list.size() && !std::isnan(list[end].duty)) ++end;
    SortPart(list.subspan(begin, end - begin), scratch);
    begin = end + 1;
  }
}

Approach SmallestApproach(std::span<const Zone> zones) {
  Approach pinch{kNaN, kNaN, kNaN, kNaN, 0};
  // The first position of the smallest approach; a NaN approach is passed over, and the first
  // defined one is taken whatever its value.
  auto consider = [&pinch](double hot, double cold, double duty, std::size_t position) {
    const double value = hot - cold;
    if (std::isnan(value) || (!std::isnan(pinch.value) && !(value < pinch.value))) return;
    pinch = {value, duty, hot, cold, position};
  };
  if (zones.empty()) return pinch;
  consider(zones[0].hotStart, zones[0].coldStart, zones[0].dutyStart, 0);
  for (std::size_t k = 0; k < zones.size(); ++k) {
    consider(zones[k].hotEnd, zones[k].coldEnd, zones[k].dutyEnd, k + 1);
  }
  return pinch;
}

Sizing ExchangerArea(const SizingInput& input, ZoneWorkspace& workspace) {
  const StreamCurve& hot = input.hot;
  const StreamCurve& cold = input.cold;
  const std::size_t nh = Points(hot);
  const std::size_t nc = Points(cold);
  const double thi = input.ends.hotInlet;
  const double tho = input.ends.hotOutlet;
  const double tci = input.ends.coldInlet;
  const double tco = input.ends.coldOutlet;
  const double duty = input.heatDuty;
  constexpr Direction kHot = Direction::kDescending;
  constexpr Direction kCold = Direction::kAscending;

  Sizing sizing;
  sizing.exchangerArea = kNaN;
  sizing.totalShells = kNaN;
  sizing.endEnthalpies = {kNaN, kNaN, kNaN, kNaN};
  // What cannot be computed is refused before anything is written: the lookups need two curve
  // points and one band, and the working storage holds kMaxBreakpoints.
  if (nh < 2 || nc < 2) {
    sizing.outcome = nh < 2 ? SizingOutcome::kHotCurveTooShort : SizingOutcome::kColdCurveTooShort;
    return sizing;
  }
  if (input.coefficientSource == CoefficientSource::kBandTables &&
      (Bands(input.hotBands) < 1 || Bands(input.coldBands) < 1)) {
    sizing.outcome =
        Bands(input.hotBands) < 1 ? SizingOutcome::kNoHotBands : SizingOutcome::kNoColdBands;
    return sizing;
  }
  const std::size_t J = CountBreakpoints(hot.temperatures, nh, thi, tho, true);
  const std::size_t P = CountBreakpoints(cold.temperatures, nc, tci, tco, false);
  sizing.hotBreakpoints = J;
  sizing.coldBreakpoints = P;
  if (J + P > kMaxBreakpoints) {
    sizing.outcome = SizingOutcome::kTooManyBreakpoints;
    return sizing;
  }
  const bool undefinedInput = HasUndefinedInput(input, nh, nc);

  const CurveLookups hotLookups = PrepareCurve(kHot, hot);
  const CurveLookups coldLookups = PrepareCurve(kCold, cold);
  const double hotIn = EnthalpyAt(hotLookups, thi);
  const double hotOut = EnthalpyAt(hotLookups, tho);
  // Recorded at once, so that no register holds them through the loops that follow.
  sizing.endEnthalpies.hotInlet = hotIn;
  sizing.endEnthalpies.hotOutlet = hotOut;

  // Hot breakpoints, with their duty coordinate
  //   q = (1 − (Hh_in − Hh(v)) / max(Hh_in − Hh_out, 1e-07)) × heatDuty.
  // Hh(v) is the point's own tabulated enthalpy: on a phase change at one temperature (two points
  // of the same temperature, dew and bubble point) a lookup by temperature would give both points
  // one enthalpy and lose the latent zone. For a point farther than the lookup tolerance from its
  // neighbours the lookup gives that same value.
  std::array<BreakpointPosition, kMaxBreakpoints>& hotList = workspace.hotList;
  const double hotSpan = NumberAtLeast(hotIn - hotOut, kSpanFloor);
  std::size_t j = 0;
  for (std::size_t i = 0; i < nh; ++i) {
    const double v = hot.temperatures[i];
    if (!IsHotBreakpoint(v, thi, tho)) continue;
    const double h = hot.enthalpies[i];
    hotList[j] = {.duty = (1.0 - (hotIn - h) / hotSpan) * duty, .temperature = v};
    ++j;
  }

  const double coldIn = EnthalpyAt(coldLookups, tci);
  const double coldOut = EnthalpyAt(coldLookups, tco);
  sizing.endEnthalpies.coldInlet = coldIn;
  sizing.endEnthalpies.coldOutlet = coldOut;

  // Cold breakpoints: q = ((Hc(v) − Hc_in) × heatDuty) / max(Hc_out − Hc_in, 1e-07), multiplied
  // before dividing, unlike the hot side; Hc(v) is again the point's own enthalpy.
  std::array<BreakpointPosition, kMaxBreakpoints>& coldList = workspace.coldList;
  const double coldSpan = NumberAtLeast(coldOut - coldIn, kSpanFloor);
  std::size_t k = 0;
  for (std::size_t i = 0; i < nc; ++i) {
    const double v = cold.temperatures[i];
    if (!IsColdBreakpoint(v, tci, tco)) continue;
    const double h = cold.enthalpies[i];
    coldList[k] = {.duty = ((h - coldIn) * duty) / coldSpan, .temperature = v};
    ++k;
  }

  const std::size_t Z = J + P + 1;
  const std::size_t pairs = Z - 1;

  if (Z > 1) {
    // Each cold breakpoint placed on the hot curve: Hh = Hh_in − ((heatDuty − q) × 1000) / hotFlow.
    for (std::size_t c = 0; c < P; ++c) {
      const double q = coldList[c].duty;
      const double a = hotIn - ((duty - q) * kEnthalpyScale) / input.hotFlow;
      hotList[J + c] = {.duty = q, .temperature = TemperatureAt(hotLookups, a)};
    }
    // Each hot breakpoint placed on the cold curve: Hc = (1000 × q) / coldFlow + Hc_in.
    for (std::size_t b = 0; b < J; ++b) {
      const double q = hotList[b].duty;
      const double a = (kEnthalpyScale * q) / input.coldFlow + coldIn;
      coldList[P + b] = {.duty = q, .temperature = TemperatureAt(coldLookups, a)};
    }
    SortByDuty(std::span(hotList).first(pairs), workspace.sortScratch);
    SortByDuty(std::span(coldList).first(pairs), workspace.sortScratch);
  }

  // Zones between consecutive duty coordinates. The exchanger's ends are always the four end
  // temperatures, never values read back from the curves; the duty of position k is the cold
  // list's (the hot list's duties only order it).
  const std::span<Zone> zones = std::span(workspace.zones).first(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    Zone& zone = zones[z];
    const bool first = z == 0;
    const bool last = z == Z - 1;
    if (first && last) {
      zone.duty = duty;
    } else if (first) {
      zone.duty = coldList[0].duty;
    } else if (last) {
      zone.duty = duty - coldList[z - 1].duty;
    } else {
      zone.duty = coldList[z].duty - coldList[z - 1].duty;
    }
    zone.dutyStart = first ? 0.0 : coldList[z - 1].duty;
    zone.dutyEnd = last ? duty : coldList[z].duty;
    zone.coldStart = first ? tci : coldList[z - 1].temperature;
    zone.hotStart = first ? tho : hotList[z - 1].temperature;
    zone.coldEnd = last ? tco : coldList[z].temperature;
    zone.hotEnd = last ? thi : hotList[z].temperature;
  }

  for (Zone& zone : zones) {
    zone.meanDifference = NumberAtLeast(
        MeanTemperatureDifference(zone.hotStart - zone.coldStart, zone.hotEnd - zone.coldEnd),
        kDifferenceFloor);
  }

  // A zone whose mid-temperature is undefined gets a NaN coefficient, never one an earlier
  // sizing left: the same exchanger gives the same area whatever was sized before.
  if (input.coefficientSource == CoefficientSource::kBandTables) {
    const LookupTable hotBands =
        PrepareLookup(kHot, input.hotBands.temperatures, input.hotBands.coefficients);
    const LookupTable coldBands =
        PrepareLookup(kCold, input.coldBands.temperatures, input.coldBands.coefficients);
    for (Zone& zone : zones) {
      zone.coldCoefficient = StepLookup(coldBands, (zone.coldStart + zone.coldEnd) * 0.5, kNaN);
      zone.hotCoefficient = StepLookup(hotBands, (zone.hotEnd + zone.hotStart) * 0.5, kNaN);
    }
  }

  // area = Σ (zoneDuty × 1000000) / ((U × 3600) × zoneMeanDifference), U = 1 / (1/hot + 1/cold),
  // summed zone by zone from the cold end.
  double area = 0.0;
  for (Zone& zone : zones) {
    zone.overallCoefficient = input.coefficientSource == CoefficientSource::kGivenOverall
                                  ? input.overallCoefficient
                                  : 1.0 / (1.0 / zone.hotCoefficient + 1.0 / zone.coldCoefficient);
    zone.area = (zone.duty * kAreaScale) /
                ((zone.overallCoefficient * kSecondsPerHour) * zone.meanDifference);
    area += zone.area;
  }
  area = NumberAtLeast(area, kDifferenceFloor);
  sizing.summedArea = area;
  sizing.zones = zones;

  sizing.shells = ComputeShellCount(area, input.ends, input.minCorrectionFactor, input.maxShellArea,
                                    input.integerShells);
  // An undefined exchanger has no area: the shell stage's own floors would otherwise turn it
  // into a finite, meaningless value.
  const bool undefined = undefinedInput || std::isnan(area);
  sizing.exchangerArea = undefined ? kNaN : sizing.shells.exchangerArea;
  sizing.totalShells = undefined ? kNaN : sizing.shells.totalShells;
  return sizing;
}

}  // namespace jq
