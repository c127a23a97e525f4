// Exchanger sizing by zone analysis: the heat-transfer area of a counter-current exchanger from
// the temperature–enthalpy curves of its hot and cold streams, then the shells in series, the
// correction factor, the corrected area and the total shells.
//
// The exchanger is cut into zones at every tabulated curve point that lies strictly inside a
// stream's temperature range (a breakpoint); each breakpoint is placed on the other stream's
// curve through its duty coordinate (0 at the cold end, heatDuty at the hot end), each zone gets
// its own mean temperature difference and overall coefficient, and the zone areas are summed.
#ifndef JQPROC_THERMAL_EXCHANGER_SIZING_H_
#define JQPROC_THERMAL_EXCHANGER_SIZING_H_

#include <cstdint>

namespace jq {

// Room of every working array: at most 31 breakpoints in total, hence at most 32 zones.
inline constexpr std::int64_t kZoneCapacity = 32;
inline constexpr std::int64_t kMaxBreakpoints = kZoneCapacity - 1;

// The module-level working storage of the zone analysis. Element k − 1 holds position k.
// Every call rebuilds the lists and zones; the zone coefficients are written only by a table
// lookup (coefficientSource 1) and otherwise keep the values of an earlier call, zero at load.
struct ZoneWorkspace {
  std::int64_t hotBreakpoints;   // J: the hot curve's own breakpoints
  std::int64_t coldBreakpoints;  // the cold curve's own breakpoints
  std::int64_t zones;            // Z = J + (cold breakpoints) + 1
  // Hot list: the hot breakpoints, then the cold ones placed on the hot curve; sorted by duty.
  double hotBreakTemperature[kZoneCapacity];
  double hotBreakDuty[kZoneCapacity];
  // Cold list: the cold breakpoints, then the hot ones placed on the cold curve; sorted by duty.
  double coldBreakTemperature[kZoneCapacity];
  double coldBreakDuty[kZoneCapacity];
  double zoneDuty[kZoneCapacity];
  double zoneColdStart[kZoneCapacity];
  double zoneHotStart[kZoneCapacity];
  double zoneColdEnd[kZoneCapacity];
  double zoneHotEnd[kZoneCapacity];
  double zoneMeanDifference[kZoneCapacity];
  double zoneHotCoefficient[kZoneCapacity];
  double zoneColdCoefficient[kZoneCapacity];
  double summedArea;  // the counter-current area before the shell correction, floored
};

// The working storage as the last sizing left it, for inspection.
const ZoneWorkspace& LastZoneAnalysis();

// Sizes the exchanger and writes exchangerArea and totalShells. All arguments by reference;
// arrays by their first element. The hot curve (temperatures and enthalpies, hotCount points)
// and the hot band table descend; the cold ones ascend. A duty Q changes the enthalpy of a
// stream of flow F by 1000 × Q / F. coefficientSource 1 takes the zone coefficients from the
// band tables, 2 uses overallCoefficient for every zone, any other value reuses the zone
// coefficients of the last table lookup. integerShells nonzero rounds shell counts up with the
// ceiling, zero smoothly.
//
// Returns false, writing nothing (neither outputs nor working storage), when the area cannot be
// computed: a curve with fewer than 2 points, a band table without entries under
// coefficientSource 1, or more than 31 breakpoints in total. When an end temperature is NaN the
// exchanger is undefined and both outputs are NaN. Every other input gives the values of the
// zone analysis, finite or not, without a trap.
[[nodiscard]] bool ExchangerSizing(
    const double* hotEnthalpy, const std::int64_t& hotCount, const double* hotTemperature,
    const double* coldEnthalpy, const std::int64_t& coldCount, const double* coldTemperature,
    const double* hotCoefficient, const std::int64_t& hotBandCount,
    const double* hotBandTemperature, const double* coldCoefficient,
    const std::int64_t& coldBandCount, const double* coldBandTemperature, const double& heatDuty,
    const double& hotInletTemperature, const double& hotOutletTemperature,
    const double& coldInletTemperature, const double& coldOutletTemperature, const double& hotFlow,
    const double& coldFlow, const double& minCorrectionFactor, const double& maxShellArea,
    const std::int64_t& integerShells, const std::int64_t& coefficientSource,
    const double& overallCoefficient, double& exchangerArea, double& totalShells);

}  // namespace jq

#endif  // JQPROC_THERMAL_EXCHANGER_SIZING_H_
