#include "thermal/exchanger_sizing.h"

#include <cmath>
#include <limits>

#include "thermal/curve_lookup.h"
#include "thermal/floor.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/shell_count.h"

namespace jq {
namespace {

constexpr std::int64_t kAscending = 1;
constexpr std::int64_t kDescending = 0;
// Breakpoint window around the end temperatures (float 1e-5 widened).
constexpr double kWindow = 9.999999747378752e-06;
// Floor of the enthalpy spans that scale the duty coordinates.
constexpr double kSpanFloor = 1e-07;
// Floor of each zone's mean temperature difference and of the summed area.
constexpr double kDifferenceFloor = 1e-05;
constexpr double kEnthalpyScale = 1000.0;
constexpr double kAreaScale = 1000000.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Module-level working storage, zero at load.
ZoneWorkspace workspace;

bool IsHotBreakpoint(double v, double hotInlet, double hotOutlet) {
  return v - hotInlet < -kWindow && v - hotOutlet > kWindow;
}

bool IsColdBreakpoint(double v, double coldInlet, double coldOutlet) {
  return v - coldInlet > kWindow && v - coldOutlet < -kWindow;
}

std::int64_t CountBreakpoints(const double* temperature, std::int64_t count, double inlet,
                              double outlet, bool hot) {
  std::int64_t found = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double v = temperature[i];
    if (hot ? IsHotBreakpoint(v, inlet, outlet) : IsColdBreakpoint(v, inlet, outlet)) ++found;
  }
  return found;
}

// Bubble sort of `count` (duty, temperature) pairs by duty, ascending. Pass p compares pairs
// (i, i+1) for i = 1 … count − p and swaps only a strictly greater first duty, so equal and NaN
// duties keep their order; it stops after a pass without a swap.
void SortByDuty(double* duty, double* temperature, std::int64_t count) {
  for (std::int64_t p = 1; count - p > 0; ++p) {
    bool swapped = false;
    for (std::int64_t i = 0; i < count - p; ++i) {
      if (duty[i] > duty[i + 1]) {
        const double d = duty[i];
        duty[i] = duty[i + 1];
        duty[i + 1] = d;
        const double t = temperature[i];
        temperature[i] = temperature[i + 1];
        temperature[i + 1] = t;
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

}  // namespace

const ZoneWorkspace& LastZoneAnalysis() { return workspace; }

bool ExchangerSizing(const double* hotEnthalpy, const std::int64_t& hotCount,
                     const double* hotTemperature, const double* coldEnthalpy,
                     const std::int64_t& coldCount, const double* coldTemperature,
                     const double* hotCoefficient, const std::int64_t& hotBandCount,
                     const double* hotBandTemperature, const double* coldCoefficient,
                     const std::int64_t& coldBandCount, const double* coldBandTemperature,
                     const double& heatDuty, const double& hotInletTemperature,
                     const double& hotOutletTemperature, const double& coldInletTemperature,
                     const double& coldOutletTemperature, const double& hotFlow,
                     const double& coldFlow, const double& minCorrectionFactor,
                     const double& maxShellArea, const std::int64_t& integerShells,
                     const std::int64_t& coefficientSource, const double& overallCoefficient,
                     double& exchangerArea, double& totalShells) {
  const std::int64_t nh = hotCount;
  const std::int64_t nc = coldCount;
  const double thi = hotInletTemperature;
  const double tho = hotOutletTemperature;
  const double tci = coldInletTemperature;
  const double tco = coldOutletTemperature;
  const double duty = heatDuty;

  // What cannot be computed is refused before anything is written: the lookups need two curve
  // points and one band, and the working arrays hold 31 breakpoints.
  if (nh < 2 || nc < 2) return false;
  if (coefficientSource == 1 && (hotBandCount < 1 || coldBandCount < 1)) return false;
  const std::int64_t J = CountBreakpoints(hotTemperature, nh, thi, tho, true);
  const std::int64_t P = CountBreakpoints(coldTemperature, nc, tci, tco, false);
  if (J + P > kMaxBreakpoints) return false;

  ZoneWorkspace& w = workspace;
  w.hotBreakpoints = J;
  w.coldBreakpoints = P;

  // Every lookup result starts as NaN: a point that no lookup rule covers (a NaN end
  // temperature) leaves NaN, never a stale value.
  double hotIn = kNaN;
  double hotOut = kNaN;
  InterpolateCurve(kDescending, hotEnthalpy, hotTemperature, nh, thi, hotIn);
  InterpolateCurve(kDescending, hotEnthalpy, hotTemperature, nh, tho, hotOut);

  // Hot breakpoints, with their duty coordinate
  //   q = (1 − (Hh_in − Hh(v)) / max(Hh_in − Hh_out, 1e-07)) × heatDuty.
  const double hotSpan = AtLeast(hotIn - hotOut, kSpanFloor);
  std::int64_t j = 0;
  for (std::int64_t i = 0; i < nh; ++i) {
    const double v = hotTemperature[i];
    if (!IsHotBreakpoint(v, thi, tho)) continue;
    double h = kNaN;
    InterpolateCurve(kDescending, hotEnthalpy, hotTemperature, nh, v, h);
    w.hotBreakTemperature[j] = v;
    w.hotBreakDuty[j] = (1.0 - (hotIn - h) / hotSpan) * duty;
    ++j;
  }

  double coldIn = kNaN;
  double coldOut = kNaN;
  InterpolateCurve(kAscending, coldEnthalpy, coldTemperature, nc, tci, coldIn);
  InterpolateCurve(kAscending, coldEnthalpy, coldTemperature, nc, tco, coldOut);

  // Cold breakpoints: q = ((Hc(v) − Hc_in) × heatDuty) / max(Hc_out − Hc_in, 1e-07).
  const double coldSpan = AtLeast(coldOut - coldIn, kSpanFloor);
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < nc; ++i) {
    const double v = coldTemperature[i];
    if (!IsColdBreakpoint(v, tci, tco)) continue;
    double h = kNaN;
    InterpolateCurve(kAscending, coldEnthalpy, coldTemperature, nc, v, h);
    w.coldBreakTemperature[k] = v;
    w.coldBreakDuty[k] = ((h - coldIn) * duty) / coldSpan;
    ++k;
  }

  const std::int64_t Z = J + P + 1;
  w.zones = Z;
  const std::int64_t pairs = Z - 1;

  if (Z > 1) {
    // Each cold breakpoint placed on the hot curve: Hh = Hh_in − ((heatDuty − q) × 1000) / hotFlow.
    for (std::int64_t c = 0; c < P; ++c) {
      const double q = w.coldBreakDuty[c];
      const double a = hotIn - ((duty - q) * kEnthalpyScale) / hotFlow;
      double t = kNaN;
      InvertCurve(kDescending, hotEnthalpy, hotTemperature, nh, a, t);
      w.hotBreakTemperature[J + c] = t;
      w.hotBreakDuty[J + c] = q;
    }
    // Each hot breakpoint placed on the cold curve: Hc = (1000 × q) / coldFlow + Hc_in.
    for (std::int64_t b = 0; b < J; ++b) {
      const double q = w.hotBreakDuty[b];
      const double a = (kEnthalpyScale * q) / coldFlow + coldIn;
      double t = kNaN;
      InvertCurve(kAscending, coldEnthalpy, coldTemperature, nc, a, t);
      w.coldBreakTemperature[P + b] = t;
      w.coldBreakDuty[P + b] = q;
    }
    SortByDuty(w.hotBreakDuty, w.hotBreakTemperature, pairs);
    SortByDuty(w.coldBreakDuty, w.coldBreakTemperature, pairs);
  }

  // Zones between consecutive duty coordinates. The exchanger's ends are always the four end
  // temperatures; the duty of position k is the cold list's.
  const double* q = w.coldBreakDuty;
  for (std::int64_t z = 0; z < Z; ++z) {
    const bool first = z == 0;
    const bool last = z == Z - 1;
    if (first && last) {
      w.zoneDuty[z] = duty;
    } else if (first) {
      w.zoneDuty[z] = q[0];
    } else if (last) {
      w.zoneDuty[z] = duty - q[z - 1];
    } else {
      w.zoneDuty[z] = q[z] - q[z - 1];
    }
    w.zoneColdStart[z] = first ? tci : w.coldBreakTemperature[z - 1];
    w.zoneHotStart[z] = first ? tho : w.hotBreakTemperature[z - 1];
    w.zoneColdEnd[z] = last ? tco : w.coldBreakTemperature[z];
    w.zoneHotEnd[z] = last ? thi : w.hotBreakTemperature[z];
  }

  for (std::int64_t z = 0; z < Z; ++z) {
    std::int64_t ignored = 0;
    MeanTemperatureDifference(0, w.zoneHotStart[z] - w.zoneColdStart[z],
                              w.zoneHotEnd[z] - w.zoneColdEnd[z], w.zoneMeanDifference[z], ignored);
    w.zoneMeanDifference[z] = AtLeast(w.zoneMeanDifference[z], kDifferenceFloor);
  }

  if (coefficientSource == 1) {
    for (std::int64_t z = 0; z < Z; ++z) {
      StepLookup(kAscending, coldCoefficient, coldBandTemperature, coldBandCount,
                 (w.zoneColdStart[z] + w.zoneColdEnd[z]) * 0.5, w.zoneColdCoefficient[z]);
      StepLookup(kDescending, hotCoefficient, hotBandTemperature, hotBandCount,
                 (w.zoneHotEnd[z] + w.zoneHotStart[z]) * 0.5, w.zoneHotCoefficient[z]);
    }
  }

  // area = Σ (zoneDuty × 1000000) / ((U × 3600) × zoneMeanDifference), U = 1 / (1/hot + 1/cold)
  double area = 0.0;
  for (std::int64_t z = 0; z < Z; ++z) {
    const double U = coefficientSource == 2
                         ? overallCoefficient
                         : 1.0 / (1.0 / w.zoneHotCoefficient[z] + 1.0 / w.zoneColdCoefficient[z]);
    area += (w.zoneDuty[z] * kAreaScale) / ((U * kSecondsPerHour) * w.zoneMeanDifference[z]);
  }
  area = AtLeast(area, kDifferenceFloor);
  w.summedArea = area;

  const ShellCount shells =
      ComputeShellCount(area, thi, tho, tci, tco, minCorrectionFactor, maxShellArea, integerShells);
  // An exchanger whose end temperatures are not all numbers has no area: the floors above would
  // otherwise turn its NaN zones into a finite, meaningless value.
  const bool undefinedEnds =
      std::isnan(thi) || std::isnan(tho) || std::isnan(tci) || std::isnan(tco);
  exchangerArea = undefinedEnds ? kNaN : shells.exchangerArea;
  totalShells = undefinedEnds ? kNaN : shells.totalShells;
  return true;
}

}  // namespace jq
