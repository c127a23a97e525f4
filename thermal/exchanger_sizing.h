// Exchanger sizing by zone analysis: the heat-transfer area of a counter-current exchanger from
// the temperature–enthalpy curves of its hot and cold streams, then the shells in series, the
// correction factor, the corrected area and the total shells.
//
// The exchanger is cut into zones at every tabulated curve point that lies strictly inside a
// stream's temperature range (a breakpoint); each breakpoint is placed on the other stream's
// curve through its duty coordinate (0 at the cold end, heatDuty at the hot end), each zone gets
// its own mean temperature difference and overall coefficient, and the zone areas are summed.
//
// A stream's end enthalpies are read from its curve at the end temperatures, except for an end on
// a plateau (points closer than the lookup tolerance in temperature, with different enthalpies:
// a phase change at one temperature) or beyond a table that ends on one. Its temperature cannot
// say how much of the stream has changed phase; the duty can: such an end takes the enthalpy the
// duty balance gives from the other end, held within the plateau's span (with both ends on
// plateaus the inlet takes the side the stream enters from). Points of such a plateau, and of any
// glide narrower than the breakpoint window next to an end, are breakpoints when their enthalpy
// lies strictly between the end enthalpies, which the window by temperature cannot tell.
#ifndef JQPROC_THERMAL_EXCHANGER_SIZING_H_
#define JQPROC_THERMAL_EXCHANGER_SIZING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "thermal/shell_count.h"

namespace jq {

// A stream's temperature–enthalpy curve: the enthalpy per unit of flow at each tabulated
// temperature. The hot curve descends, the cold curve ascends; one given the other way round
// (judged by its first and last temperatures) is read from its last point back, and sizes
// exactly as the same curve in order. Both spans have the same size.
struct StreamCurve {
  std::span<const double> temperatures;
  std::span<const double> enthalpies;
};

// One side's heat-transfer coefficients by temperature band: coefficient k applies from band
// temperature k towards k + 1. The hot side's band temperatures descend, the cold side's ascend.
struct BandTable {
  std::span<const double> temperatures;
  std::span<const double> coefficients;
};

// Where the zone coefficients come from.
enum class CoefficientSource {
  kBandTables,    // each side's coefficient from its band table at the zone's mean temperature
  kGivenOverall,  // overallCoefficient for every zone
  kLastLookup,    // the side coefficients the workspace's last band lookup left, zero when fresh
};

// One exchanger to size. A duty Q changes the enthalpy of a stream of flow F by 1000 × Q / F.
struct SizingInput {
  StreamCurve hot;
  StreamCurve cold;
  BandTable hotBands;
  BandTable coldBands;
  double heatDuty = 0;
  double hotFlow = 0;
  double coldFlow = 0;
  EndTemperatures ends{};
  CoefficientSource coefficientSource = CoefficientSource::kGivenOverall;
  double overallCoefficient = 0;  // used under kGivenOverall
  double minCorrectionFactor = 0;
  double maxShellArea = 0;
  bool integerShells = false;  // ceiling instead of the smooth rounding of shell counts
};

// Room of the working storage: 1000 breakpoints in total (two curves of 500 points each), hence
// 1001 zones. Every array of the workspace is sized by these two constants, so raising them grows
// the storage its owner allocates once.
inline constexpr std::size_t kMaxBreakpoints = 1000;
inline constexpr std::size_t kMaxZones = kMaxBreakpoints + 1;

// A position along the exchanger in one stream's breakpoint list.
struct BreakpointPosition {
  double duty;         // duty coordinate: transferred between the cold end and here
  double temperature;  // that stream's temperature there
};

// One zone, between two consecutive duty coordinates: what an engineer's zone report shows.
struct Zone {
  double dutyStart;  // duty coordinate of its low-duty end (0 for the first zone)
  double dutyEnd;    // of its high-duty end (heatDuty for the last)
  double duty;       // transferred in the zone
  double coldStart;
  double hotStart;  // at the zone's low-duty end
  double coldEnd;
  double hotEnd;           // at its high-duty end
  double meanDifference;   // floored at 1e-05
  double hotCoefficient;   // written only by a band lookup, otherwise kept from an earlier sizing
  double coldCoefficient;  // likewise
  double overallCoefficient;
  double area;  // the zone's term of the summed counter-current area
};

// The zone analysis' working storage, owned by the caller and reused by every sizing: the two
// breakpoint lists (each stream's own breakpoints, then the other's placed on it; sorted by duty)
// and the zones. Only the zone coefficients carry over from one sizing to the next. Zero when
// constructed.
// About 130 kB: the state owner holds it in static storage; a test that builds its own puts it on
// the heap.
struct ZoneWorkspace {
  std::array<BreakpointPosition, kMaxBreakpoints> hotList{};
  std::array<BreakpointPosition, kMaxBreakpoints> coldList{};
  std::array<BreakpointPosition, kMaxBreakpoints> sortScratch{};  // the merges' other half
  std::array<Zone, kMaxZones> zones{};
};

// Sorts the positions by duty, ascending, exactly as a bubble sort that swaps only a strictly
// greater first duty would: equal duties keep their order, and a NaN duty, which no bubble swap
// moves, stays where it is and splits the list into parts sorted on their own. A stable natural
// merge sort through `scratch` (at least as long as `list`): each breakpoint list is two
// presorted runs, one falling and one rising, so it costs one reversal and one merge, and
// O(n log n) at worst. Allocates nothing.
void SortByDuty(std::span<BreakpointPosition> list, std::span<BreakpointPosition> scratch);

// Why an exchanger could not be sized.
enum class SizingOutcome {
  kSized,
  kHotCurveTooShort,    // the hot curve has fewer than 2 points
  kColdCurveTooShort,   // the cold curve has fewer than 2 points
  kNoHotBands,          // the hot band table is empty under kBandTables
  kNoColdBands,         // the cold band table is empty under kBandTables
  kTooManyBreakpoints,  // more than kMaxBreakpoints in total (the two counts say how many)
};

// The streams' enthalpies at the four ends of the exchanger: read from the curves at the end
// temperatures, or for an end on a plateau the one the duty gives.
struct EndEnthalpies {
  double hotInlet;
  double hotOutlet;
  double coldInlet;
  double coldOutlet;
};

// The sizing and the quantities it passed through.
struct Sizing {
  SizingOutcome outcome = SizingOutcome::kSized;
  // The two results; NaN when the exchanger is undefined or cannot be sized.
  double exchangerArea = 0;
  double totalShells = 0;
  std::size_t hotBreakpoints = 0;   // the hot curve's own
  std::size_t coldBreakpoints = 0;  // the cold curve's own
  // The streams' enthalpies at their end temperatures, as the zones were formed from them; NaN
  // where not read (a refusal).
  EndEnthalpies endEnthalpies{};
  std::span<const Zone> zones;  // in the workspace: valid until its next sizing
  double summedArea = 0;        // counter-current, before the shell correction, floored
  ShellCount shells{};          // the shell stage, from summedArea
};

// The smallest approach (hot minus cold temperature) along the exchanger and where it lies.
struct Approach {
  double value;  // NaN when no position has a defined approach
  double duty;   // duty coordinate from the cold end
  double hotTemperature;
  double coldTemperature;
  std::size_t position;  // 0 the cold end, k the high-duty end of zone k (of the last: the hot end)
};

// The pinch of a sizing's zones, the first position of the smallest approach: the cold end, then
// each zone's high-duty end in turn. Positions with an undefined approach are passed over. Made on
// request: the sizing itself does not form it.
Approach SmallestApproach(std::span<const Zone> zones);

// Sizes the exchanger in `workspace`. When it cannot be sized the outcome says why, both results
// are NaN and the workspace is left exactly as it was. The exchanger is undefined, and both
// results NaN, when an input it reads is NaN (the duty, the four end temperatures, the flows, the
// shell limits, any point of the two curves, the band tables under kBandTables, the
// overall coefficient under kGivenOverall), when a flow is zero or below, the duty
// negative or a coefficient negative (overall, any band's, or one reused from an earlier
// sizing), or when a NaN arises on the way (a lookup of an undefined point, a transferred
// temperature, a zone); the zones are still formed, for the record. A signed zero is zero, and a
// zone without duty adds no area whatever its coefficient. Every other input gives the values of
// the zone analysis, finite or not, without a trap: the floors keep crossed and touching zones
// finite.
Sizing ExchangerArea(const SizingInput& input, ZoneWorkspace& workspace);

}  // namespace jq

#endif  // JQPROC_THERMAL_EXCHANGER_SIZING_H_
