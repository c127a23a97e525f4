// The entries of JqCore: the C types of api/JqCore.h turned into the core's own, one call of the
// core under the floating-point guard, the core's results turned back. Nothing here is kept from
// one call to the next; the only state, the zone workspace, is the caller's.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "api/JqCore.h"
#include "cost/capital_cost.h"
#include "interface/floating_point_guard.h"
#include "interface/host_codes.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/sizing_derivatives.h"
#include "thermal/sizing_diagnostics.h"

// Turns plain C records and strided columns into the core's spans and enums, runs one core
// procedure, and writes the outcome into records, arrays and status codes the caller supplies. The
// single and batch entries share the converters below, so both read their inputs alike. This
// workspace is the storage that the three exchanger sizing entries reuse from call to call. It
// comes from JqCoreCreateWorkspace and goes back through JqCoreDestroyWorkspace, and as each
// sizing writes into it, two threads must not size with the same one at once.
struct JqZoneWorkspace {
  jq::ZoneWorkspace zones;
  // The size, not the capacity, is the room for findings: CopyFindings hands this to
  // DiagnoseSizing as a buffer of ready elements and compares the total found with size().
  std::vector<jq::Finding> findings;
  // The derivative pass's storage and its seeds 0, 1, 2, ...: empty until a derivative entry
  // first uses the workspace, then as large as the most inputs asked for.
  jq::SizingDerivativeWorkspace derivatives;
  // Element k holds the value k, so the first m elements name inputs 0 to m - 1 for whatever m a
  // call asks for. Nothing may reorder or overwrite them.
  std::vector<std::size_t> seeds;
};

namespace jq {
namespace {

// The procedures' arithmetic is SSE code alone, and these entries format no message: the x87
// unit is left as the caller has it.
using Guard = FloatingPointGuard<X87Use::kNone>;

// Stands in the C records for a number that does not exist, such as the capital cost of an
// unpriced input or the shell stage of a refused sizing. It compares unequal to itself, so callers
// have to test for it with isnan or read the flag beside it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The codes of JqCore are the host's: a caller moves between the two libraries with the same
// numbers.
static_assert(JQCORE_DONE == kStatusDone && JQCORE_WARNING == kStatusWarning &&
              JQCORE_REFUSED == kStatusRefused);
// Callers size their arrays from the header's limits while the core works to its own, so a change
// to one side alone has to stop the build.
static_assert(JQCORE_MAX_BREAKPOINTS == kMaxBreakpoints && JQCORE_MAX_ZONES == kMaxZones);
// JqCoreSplineFit sizes its stack buffer from the header's limit while the fit refuses by the
// core's. If the two drifted apart, the fit could accept more points than the buffer holds.
static_assert(JQCORE_SPLINE_MAX_POINTS == kSplinePointLimit);
// The finding kinds and quantities are the core's, in its order.
static_assert(JQCORE_CORRECTION_FACTOR_WITHOUT_SOLUTION ==
              static_cast<int>(FindingKind::kCorrectionFactorWithoutSolution));
// Quantities cross the boundary as plain casts, with no table between them. Checking the two named
// ends catches an enumerator added or removed between them, since that shifts the later one.
static_assert(JQCORE_HOT_ENTHALPY == static_cast<int>(SizingQuantity::kHotEnthalpy) &&
              JQCORE_OVERALL_COEFFICIENT == static_cast<int>(SizingQuantity::kOverallCoefficient));
// ShellStage casts the basis straight to an integer, so this value has to agree on both sides for
// a caller to recognise it.
static_assert(JQCORE_F_NO_SOLUTION == static_cast<int>(CorrectionBasis::kNoSolution));

// Element i of a column: copied out, so a column may be laid at any byte stride.
template <class T>
T At(const JqColumn& column, std::size_t i) {
  // T must be trivially copyable, as its bytes are filled in by memcpy. The entries here use
  // double and std::int64_t.
  T value;
  // The stride counts bytes, not elements: with a stride of 24, element 2 is read from byte 48. A
  // stride of 0 reads the same value for each i, which lets one constant serve as a whole column,
  // and a negative stride walks backwards. Copying bytes also lifts the alignment requirement a
  // double pointer would have.
  std::memcpy(
      &value,
      static_cast<const char*>(column.values) + static_cast<std::ptrdiff_t>(i) * column.stride,
      sizeof value);
  return value;
}

// `count` doubles from `first`; a count below 1, or no array, is no element.
std::span<const double> Values(const double* first, std::int64_t count) {
  // The sign is tested before the cast below; a count of -1 turned into size_t would otherwise
  // become an enormous length.
  if (first == nullptr || count < 1) return {};
  return {first, static_cast<std::size_t>(count)};
}

// The law and the area basis arrive as integers and pass through CostLawOf and AreaBasisOf, never
// through a bare cast. The returned capital cost is optional, and both cost entries turn a missing
// one into NaN.
CostResult Price(const JqCostInput& in) {
  return CapitalCost({.costLaw = CostLawOf(in.costLaw),
                      .areaBasis = AreaBasisOf(in.areaBasis),
                      .fixedCost = in.fixedCost,
                      .costCoefficient = in.costCoefficient,
                      .costExponent = in.costExponent,
                      .baseShells = in.baseShells,
                      .shells = in.shells,
                      .baseArea = in.baseArea,
                      .area = in.area,
                      .duty = in.duty});
}

// The streams of a sizing; the exchanger's scalars are set by the caller.
SizingInput StreamsInput(const JqStreams& streams) {
  // The spans borrow the caller's arrays and copy nothing, so those arrays must stay alive and
  // unchanged while the input is in use. The two arrays of a curve or of a set of bands share one
  // count and must both be that long.
  return {
      .hot = {.temperatures = Values(streams.hot.temperatures, streams.hot.count),
              .enthalpies = Values(streams.hot.enthalpies, streams.hot.count)},
      .cold = {.temperatures = Values(streams.cold.temperatures, streams.cold.count),
               .enthalpies = Values(streams.cold.enthalpies, streams.cold.count)},
      .hotBands = {.temperatures = Values(streams.hotBands.temperatures, streams.hotBands.count),
                   .coefficients = Values(streams.hotBands.coefficients, streams.hotBands.count)},
      .coldBands = {.temperatures = Values(streams.coldBands.temperatures, streams.coldBands.count),
                    .coefficients =
                        Values(streams.coldBands.coefficients, streams.coldBands.count)},
  };
}

// Tells why a sizing was refused, where the status only tells that it was. The switch has no
// default, so a compiler that warns on unhandled enumerators will point here when an outcome is
// added to SizingOutcome.
std::int32_t Refusal(SizingOutcome outcome) {
  switch (outcome) {
    case SizingOutcome::kSized:
      return JQCORE_SIZED;
    case SizingOutcome::kHotCurveTooShort:
      return JQCORE_HOT_CURVE_TOO_SHORT;
    case SizingOutcome::kColdCurveTooShort:
      return JQCORE_COLD_CURVE_TOO_SHORT;
    case SizingOutcome::kNoHotBands:
      return JQCORE_NO_HOT_BANDS;
    case SizingOutcome::kNoColdBands:
      return JQCORE_NO_COLD_BANDS;
    case SizingOutcome::kTooManyBreakpoints:
      return JQCORE_TOO_MANY_BREAKPOINTS;
  }
  // Reached only with a value that none of the cases names.
  return JQCORE_SIZED;
}

// The exchanger's scalars into a sizing's input.
void SetScalars(SizingInput& input, double heatDuty, double hotInlet, double hotOutlet,
                double coldInlet, double coldOutlet, double hotFlow, double coldFlow,
                std::int64_t coefficientSource, double overallCoefficient,
                double minCorrectionFactor, double maxShellArea) {
  // The curves and bands are left alone: JqCoreExchangerAreas builds the streams once and calls
  // this for each exchanger, so a scalar missed here would carry over from the exchanger before.
  input.heatDuty = heatDuty;
  input.hotFlow = hotFlow;
  input.coldFlow = coldFlow;
  input.ends = {.hotInlet = hotInlet,
                .hotOutlet = hotOutlet,
                .coldInlet = coldInlet,
                .coldOutlet = coldOutlet};
  // The caller's integer goes through CoefficientSourceOf, as the cost law goes through CostLawOf,
  // and is not cast to the enum.
  input.coefficientSource = CoefficientSourceOf(coefficientSource);
  input.overallCoefficient = overallCoefficient;
  input.minCorrectionFactor = minCorrectionFactor;
  input.maxShellArea = maxShellArea;
}

// The flag fellBack adds no information of its own: it is 1 exactly when the basis is kNoSolution,
// so a caller can test it without knowing the basis codes.
JqShellStage ShellStage(const ShellCount& s) {
  return {.P = s.P,
          .R = s.R,
          .S = s.S,
          .Plim = s.Plim,
          .rawShells = s.rawShells,
          .shellsForF = s.shellsForF,
          .P1 = s.P1,
          .F = s.F,
          .exchangerArea = s.exchangerArea,
          .shellsInSeries = s.shellsInSeries,
          .parallelUnits = s.parallelUnits,
          .roundedParallelUnits = s.roundedParallelUnits,
          .totalShells = s.totalShells,
          .correctionBasis = static_cast<std::int64_t>(s.basis),
          .fellBack = s.basis == CorrectionBasis::kNoSolution ? 1 : 0};
}

// The initialiser goes by position: thirteen NaN for the numbers from P to totalShells, then 0 for
// correctionBasis and fellBack, which are integers and cannot hold NaN. A field added to or moved
// within JqShellStage has to be matched here. The 0 in correctionBasis means nothing for an
// unsized exchanger; the record's refusal is what to read.
JqShellStage UnsizedShellStage() {
  return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 0};
}

// Only the position changes type, from the core's index to a 64-bit integer; the temperatures and
// the duty pass through as they are.
JqPinch Pinch(const Approach& a) {
  return {.approach = a.value,
          .duty = a.duty,
          .hotTemperature = a.hotTemperature,
          .coldTemperature = a.coldTemperature,
          .position = static_cast<std::int64_t>(a.position)};
}

// Enums and indexes are widened to 64-bit integers so the C record does not depend on the width of
// size_t or of an enum. Exactly three detail values are carried, and a fourth would need room in
// JqFinding as well.
JqFinding CFinding(const Finding& f) {
  return {.kind = static_cast<std::int64_t>(f.kind),
          .quantity = static_cast<std::int64_t>(f.quantity),
          .element = static_cast<std::int64_t>(f.element),
          .value = f.value,
          .other = static_cast<std::int64_t>(f.other),
          .otherElement = static_cast<std::int64_t>(f.otherElement),
          .otherValue = f.otherValue,
          .zone = static_cast<std::int64_t>(f.zone),
          .place = {.duty = f.place.duty,
                    .hotTemperature = f.place.hotTemperature,
                    .coldTemperature = f.place.coldTemperature,
                    .position = static_cast<std::int64_t>(f.place.position)},
          .detail = {f.detail[0], f.detail[1], f.detail[2]}};
}

JqZone CZone(const Zone& z) {
  return {.dutyStart = z.dutyStart,
          .dutyEnd = z.dutyEnd,
          .duty = z.duty,
          .coldStart = z.coldStart,
          .hotStart = z.hotStart,
          .coldEnd = z.coldEnd,
          .hotEnd = z.hotEnd,
          .meanDifference = z.meanDifference,
          .hotCoefficient = z.hotCoefficient,
          .coldCoefficient = z.coldCoefficient,
          .overallCoefficient = z.overallCoefficient,
          .area = z.area};
}

// The fit's method keyword as the spline procedure reads it (seven bytes).
const char* MethodKeyword(std::int32_t method) {
  // A null return is the sign of an unknown method. Both callers test for it before a fit of
  // points in range, since the procedure expects a keyword it can read.
  switch (method) {
    case JQCORE_NOT_A_KNOT:
      return "Harwell";
    case JQCORE_SHAPE_PRESERVING:
      return "Hermite";
    case JQCORE_NATURAL:
      return "Natural";
    default:
      return nullptr;
  }
}

// Points the spline may evaluate: at least 2, at most the 32 its knot arrays hold, and the whole
// table of their pieces.
constexpr std::int64_t kEvaluationPointLimit = 32;

bool Evaluable(std::int64_t n, const double* abscissas, const double* ordinates,
               const double* table, std::size_t tableLength) {
  // The order matters: the range of n is settled before the table length is computed from it, so a
  // negative n never reaches the cast to size_t. With 5 points the table must hold 4 * (5 - 1) =
  // 16 doubles, with 32 points 124. A longer table is accepted.
  return n >= 2 && n <= kEvaluationPointLimit && abscissas != nullptr && ordinates != nullptr &&
         table != nullptr && tableLength >= static_cast<std::size_t>(JQCORE_SPLINE_TABLE_LENGTH(n));
}

// The caller's n points, each array as long as n says; none for n below 1.
SplinePoints Points(std::int64_t n, const double* abscissas, const double* ordinates) {
  // n itself is passed on even when there are no points, so that the spline procedure can judge
  // the number the caller gave.
  if (n < 1) return {n, {}, {}};
  const auto count = static_cast<std::size_t>(n);
  // SplinePoints takes the ordinates first and the abscissas second, the reverse of this
  // function's parameters. Both are spans of double, so swapping them would compile and quietly
  // fit x against y.
  return {n, {ordinates, count}, {abscissas, count}};
}

// A sizing's record, as JqCoreExchangerArea and the derivative entry give it: no findings asked.
JqSizing SizingRecord(const Sizing& result) {
  // A refused sizing has no summed area and no shell stage, so both become NaN below. The
  // exchanger area and the shell total are passed on as the core left them. A findingCount of -1
  // means that findings were not asked for, as distinct from 0, which means none were found;
  // JqCoreExchangerArea replaces it when the caller gives a buffer.
  const bool sized = result.outcome == SizingOutcome::kSized;
  const EndEnthalpies& h = result.endEnthalpies;
  return {.status = static_cast<std::int32_t>(StatusOf(result.outcome)),
          .refusal = Refusal(result.outcome),
          .exchangerArea = result.exchangerArea,
          .totalShells = result.totalShells,
          .summedArea = sized ? result.summedArea : kNaN,
          .hotBreakpoints = static_cast<std::int64_t>(result.hotBreakpoints),
          .coldBreakpoints = static_cast<std::int64_t>(result.coldBreakpoints),
          .zoneCount = static_cast<std::int64_t>(result.zones.size()),
          .findingCount = -1,
          .hotInletEnthalpy = h.hotInlet,
          .hotOutletEnthalpy = h.hotOutlet,
          .coldInletEnthalpy = h.coldInlet,
          .coldOutletEnthalpy = h.coldOutlet,
          .shells = sized ? ShellStage(result.shells) : UnsizedShellStage(),
          .pinch = Pinch(SmallestApproach(result.zones))};
}

// The exchanger's sizing input: its streams and its scalars.
SizingInput ExchangerInput(const JqExchanger& e) {
  // The result still points into the arrays behind e.streams, so it must not outlive them. The
  // scalars are copies.
  SizingInput input = StreamsInput(e.streams);
  SetScalars(input, e.heatDuty, e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet, e.hotFlow,
             e.coldFlow, e.coefficientSource, e.overallCoefficient, e.minCorrectionFactor,
             e.maxShellArea);
  return input;
}

// The findings of one sizing, copied into the caller's buffer through the workspace's own:
// that grows to the most findings a sizing of the workspace has had, so a caller sizing the same
// kind of exchanger again allocates nothing. Returns how many there are in all.
std::size_t CopyFindings(JqZoneWorkspace& workspace, const SizingInput& input, const Sizing& sizing,
                         JqFinding* out, std::size_t capacity) {
  std::vector<Finding>& held = workspace.findings;
  // The total may exceed the room: the workspace's buffer takes what fits, and the return value
  // counts the rest too.
  std::size_t total = DiagnoseSizing(input, sizing, held);
  // Growing pays only when the caller can take more than the buffer holds. With 80 findings, a
  // buffer of 64 and a capacity of 70, the buffer grows to 80, 70 are copied and 80 is returned.
  // With a capacity of 50 the first 50 of the 64 held are enough, and nothing is allocated.
  if (total > held.size() && capacity > held.size()) {
    try {
      held.resize(total);
    } catch (...) {
      // Without the memory, the findings the buffer holds already.
    }
    // The elements added by the resize are blank until the diagnosis runs again over the larger
    // buffer. If the resize failed, this run fills the old buffer as before.
    total = DiagnoseSizing(input, sizing, held);
  }
  // All three limits are needed: the findings there are, the caller's room, and the buffer's size,
  // which is still the smaller one after a failed resize.
  const std::size_t copied = std::min({total, capacity, held.size()});
  for (std::size_t i = 0; i < copied; ++i) out[i] = CFinding(held[i]);
  return total;
}

// A derivative record's gradient and Hessian into the caller's arrays (either may be null).
void CopyPartials(const math::Derivatives& d, double* gradient, double* hessian) {
  // The lengths come from the record, not from the caller, so an array passed here must have room
  // for as many doubles as the record holds.
  if (gradient != nullptr) std::copy(d.gradient.begin(), d.gradient.end(), gradient);
  if (hessian != nullptr) std::copy(d.hessian.begin(), d.hessian.end(), hessian);
}

}  // namespace
}  // namespace jq

extern "C" {

// The number compiled into the library, which a caller can compare with the JQCORE_VERSION of the
// header it was built against.
JQCORE_EXPORT std::int32_t JqCoreVersion(void) noexcept { return JQCORE_VERSION; }

JQCORE_EXPORT double JqCoreMeanTemperatureDifference(double firstDifference,
                                                     double secondDifference) noexcept {
  // Declared before the arithmetic and destroyed on return, so it covers the whole computation. An
  // entry that computes needs it as its first statement.
  const jq::Guard guard;
  return jq::MeanTemperatureDifference(firstDifference, secondDifference);
}

// The two columns may have different strides, while mean is a plain array with room for n doubles.
// With n of 0 nothing is read or written.
JQCORE_EXPORT void JqCoreMeanTemperatureDifferences(std::size_t n, JqColumn firstDifference,
                                                    JqColumn secondDifference,
                                                    double* mean) noexcept {
  // One guard spans the loop, so its cost is paid once per call and not once per element.
  const jq::Guard guard;
  for (std::size_t i = 0; i < n; ++i) {
    mean[i] = jq::MeanTemperatureDifference(jq::At<double>(firstDifference, i),
                                            jq::At<double>(secondDifference, i));
  }
}

JQCORE_EXPORT std::int32_t JqCoreCapitalCost(const JqCostInput* input,
                                             JqCostResult* result) noexcept {
  const jq::Guard guard;
  // Neither pointer is tested, so both records must exist.
  const jq::CostResult cost = jq::Price(*input);
  *result = {.capitalCost = cost.capitalCost.value_or(jq::kNaN),
             .costedArea = cost.costedArea,
             .priced = cost.capitalCost.has_value() ? 1 : 0};
  // The status is JQCORE_DONE even for an input without a price; priced and the NaN in capitalCost
  // are what tell the caller.
  return JQCORE_DONE;
}

JQCORE_EXPORT void JqCoreCapitalCosts(std::size_t n, const JqCostColumns* columns,
                                      double* capitalCost, double* costedArea) noexcept {
  const jq::Guard guard;
  const JqCostColumns& c = *columns;
  for (std::size_t i = 0; i < n; ++i) {
    using jq::At;
    // Row i is gathered from its ten columns into the same record JqCoreCapitalCost takes and
    // priced by the same function, so the two entries agree on equal inputs.
    const jq::CostResult cost = jq::Price({.costLaw = At<std::int64_t>(c.costLaw, i),
                                           .areaBasis = At<std::int64_t>(c.areaBasis, i),
                                           .fixedCost = At<double>(c.fixedCost, i),
                                           .costCoefficient = At<double>(c.costCoefficient, i),
                                           .costExponent = At<double>(c.costExponent, i),
                                           .baseShells = At<double>(c.baseShells, i),
                                           .shells = At<double>(c.shells, i),
                                           .baseArea = At<double>(c.baseArea, i),
                                           .area = At<double>(c.area, i),
                                           .duty = At<double>(c.duty, i)});
    // Either output may be left out by passing null. There is no priced flag here, so NaN is the
    // only mark of a row without a price.
    if (capitalCost != nullptr) capitalCost[i] = cost.capitalCost.value_or(jq::kNaN);
    if (costedArea != nullptr) costedArea[i] = cost.costedArea;
  }
}

JQCORE_EXPORT JqZoneWorkspace* JqCoreCreateWorkspace(void) noexcept {
  // Room for the findings of an ordinary sizing from the start.
  constexpr std::size_t kUsualFindings = 64;
  // The entry is noexcept, so an exception leaving it would end the process. Running out of memory
  // is reported as a null pointer, which the caller has to test before sizing with it.
  try {
    auto* workspace = new JqZoneWorkspace{};
    // This has to be resize and not reserve, because the diagnosis fills existing elements. A
    // sizing with up to 64 findings then needs no growth in CopyFindings.
    workspace->findings.resize(kUsualFindings);
    return workspace;
  } catch (...) {
    return nullptr;
  }
}

// Null is accepted, since delete ignores it. The workspace must have come from
// JqCoreCreateWorkspace and is gone afterwards.
JQCORE_EXPORT void JqCoreDestroyWorkspace(JqZoneWorkspace* workspace) noexcept { delete workspace; }

// Sizes one exchanger and fills up to three outputs: the record, which is required, and the zones
// and findings, which may each be null. The return value repeats the record's status.
JQCORE_EXPORT std::int32_t JqCoreExchangerArea(JqZoneWorkspace* workspace,
                                               const JqExchanger* exchanger, JqSizing* sizing,
                                               JqZone* zones, std::size_t zoneCapacity,
                                               JqFinding* findings,
                                               std::size_t findingCapacity) noexcept {
  const jq::Guard guard;
  const jq::SizingInput input = jq::ExchangerInput(*exchanger);
  const jq::Sizing result = jq::ExchangerArea(input, workspace->zones);
  *sizing = jq::SizingRecord(result);
  // A null array counts as no room. When there are more zones than room the first ones are
  // written, and zoneCount in the record still gives the full number: of 12 zones with a capacity
  // of 8, 8 are written and zoneCount is 12.
  const std::size_t written = std::min(result.zones.size(), zones == nullptr ? 0 : zoneCapacity);
  for (std::size_t z = 0; z < written; ++z) zones[z] = jq::CZone(result.zones[z]);
  // This must follow the assignment of the record, which sets findingCount to -1. A buffer with a
  // capacity of 0 gets the count alone, so a caller can ask how many there are and call again with
  // enough room.
  if (findings != nullptr) {
    sizing->findingCount = static_cast<std::int64_t>(
        jq::CopyFindings(*workspace, input, result, findings, findingCapacity));
  }
  return sizing->status;
}

// Sizes n exchangers that share the same streams and differ only in their scalars. The return
// value is the number refused, so a caller that gets 0 need not look through the status array.
JQCORE_EXPORT std::size_t JqCoreExchangerAreas(JqZoneWorkspace* workspace, const JqStreams* streams,
                                               std::size_t n, const JqExchangerColumns* columns,
                                               double* exchangerArea, double* totalShells,
                                               std::int32_t* status) noexcept {
  const jq::Guard guard;
  using jq::At;
  const JqExchangerColumns& c = *columns;
  // Built once outside the loop, since the curves and bands are the same for the whole batch.
  jq::SizingInput input = jq::StreamsInput(*streams);
  std::size_t refused = 0;
  for (std::size_t i = 0; i < n; ++i) {
    jq::SetScalars(input, At<double>(c.heatDuty, i), At<double>(c.hotInlet, i),
                   At<double>(c.hotOutlet, i), At<double>(c.coldInlet, i),
                   At<double>(c.coldOutlet, i), At<double>(c.hotFlow, i), At<double>(c.coldFlow, i),
                   At<std::int64_t>(c.coefficientSource, i), At<double>(c.overallCoefficient, i),
                   At<double>(c.minCorrectionFactor, i), At<double>(c.maxShellArea, i));
    // The same zone storage serves each exchanger in turn, so whatever is wanted from a result has
    // to be taken before the next pass of the loop.
    const jq::Sizing result = jq::ExchangerArea(input, workspace->zones);
    const auto code = static_cast<std::int32_t>(jq::StatusOf(result.outcome));
    // Only refusals are counted. A sizing that ends with another code shows up in status alone.
    refused += code == JQCORE_REFUSED ? 1 : 0;
    if (exchangerArea != nullptr) exchangerArea[i] = result.exchangerArea;
    if (totalShells != nullptr) totalShells[i] = result.totalShells;
    if (status != nullptr) status[i] = code;
  }
  return refused;
}

// Runs the shell stage by itself on an area the caller already has, so it takes no workspace and
// no streams. Whatever is not 0 in wholeShells counts as true.
JQCORE_EXPORT void JqCoreShellStage(double summedArea, double hotInlet, double hotOutlet,
                                    double coldInlet, double coldOutlet, double minCorrectionFactor,
                                    double maxShellArea, std::int32_t wholeShells,
                                    JqShellStage* stage) noexcept {
  const jq::Guard guard;
  *stage =
      jq::ShellStage(jq::ComputeShellCount(summedArea,
                                           {.hotInlet = hotInlet,
                                            .hotOutlet = hotOutlet,
                                            .coldInlet = coldInlet,
                                            .coldOutlet = coldOutlet},
                                           minCorrectionFactor, maxShellArea, wholeShells != 0));
}

JQCORE_EXPORT const char* JqCoreFindingKindName(std::int64_t kind) noexcept {
  // The bound is tested on the caller's integer before it becomes an enum. It relies on the kinds
  // running from 0 with this one last, so a kind added after it would need this test moved along.
  // Outside the range the answer is an empty string and not null, so it can be printed as it is.
  if (kind < 0 || kind > JQCORE_CORRECTION_FACTOR_WITHOUT_SOLUTION) return "";
  return jq::FindingKindName(static_cast<jq::FindingKind>(kind));
}

JQCORE_EXPORT const char* JqCoreQuantityName(std::int64_t quantity) noexcept {
  // The same test for quantities, which relies on JQCORE_OVERALL_COEFFICIENT being the last of
  // them.
  if (quantity < 0 || quantity > JQCORE_OVERALL_COEFFICIENT) return "";
  return jq::SizingQuantityName(static_cast<jq::SizingQuantity>(quantity));
}

// Refusals come from two places: the table and the method are judged here, the points by the
// core's fit. The report says which it was, while the return value only tells done from refused.
JQCORE_EXPORT std::int32_t JqCoreSplineFit(std::int64_t n, const double* abscissas,
                                           const double* ordinates, std::int32_t method,
                                           double* table, std::size_t tableLength,
                                           JqSplineFitReport* report) noexcept {
  const jq::Guard guard;
  const char* const keyword = jq::MethodKeyword(method);
  const bool pointsGiven = abscissas != nullptr && ordinates != nullptr;
  // A missing array is treated as no points at all, so the caller's n is never used to read
  // through a null pointer.
  const std::int64_t points = pointsGiven ? n : 0;
  // Starts zeroed, and the test further down takes a zeroed refusal to be JQCORE_SPLINE_FITTED, so
  // nothing refused yet means go on to the fit.
  JqSplineFitReport result{};
  // What is JqCore's own to refuse, for a number of points the fit takes.
  if (points >= 2 && points <= JQCORE_SPLINE_MAX_POINTS) {
    // The table is judged first, so a call with both a short table and an unknown method is
    // reported as the short table.
    if (table == nullptr ||
        tableLength < static_cast<std::size_t>(JQCORE_SPLINE_TABLE_LENGTH(points))) {
      result.refusal = JQCORE_SPLINE_TABLE_TOO_SHORT;
    } else if (keyword == nullptr) {
      result.refusal = JQCORE_SPLINE_UNKNOWN_METHOD;
    }
  }
  if (result.refusal == JQCORE_SPLINE_FITTED) {
    // The fit needs 5n doubles of room; the table is the first 4(n - 1) of them. The room is
    // given as asked for, so the fit refuses only on the points.
    double work[5 * JQCORE_SPLINE_MAX_POINTS];
    // The product is formed in unsigned arithmetic, where an enormous n wraps around instead of
    // overflowing a signed integer, and a negative n counts as 0. For 10 points the room is 50
    // doubles, of which the table later takes the first 36.
    const auto room = static_cast<std::int64_t>(
        5 * static_cast<std::uint64_t>(std::max<std::int64_t>(points, 0)));
    // A null keyword can get here only when the number of points is out of range, since it was
    // refused above otherwise. The substitute gives the procedure something readable while it
    // refuses on the points.
    const jq::SplineFitResult fit =
        jq::SplineFit(jq::Points(points, abscissas, ordinates),
                      keyword == nullptr ? "Natural" : keyword, work, room);
    switch (fit.outcome) {
      case jq::SplineFitOutcome::kFitted:
        // The caller's table is written only after a successful fit, so a refusal leaves an
        // earlier table in it intact.
        std::copy_n(work, JQCORE_SPLINE_TABLE_LENGTH(points), table);
        break;
      case jq::SplineFitOutcome::kTooManyPoints:
      case jq::SplineFitOutcome::kWorkTooShort:
      // The three outcomes share one code, as the caller has one remedy for them: fewer points.
      case jq::SplineFitOutcome::kPointsNotHeld:
        result.refusal = JQCORE_SPLINE_TOO_MANY_POINTS;
        break;
      case jq::SplineFitOutcome::kTooFewPoints:
        result.refusal = JQCORE_SPLINE_TOO_FEW_POINTS;
        break;
      case jq::SplineFitOutcome::kEqualAbscissas:
        // The only refusal that carries details: which two points share an abscissa, and its
        // value. For the others those fields stay zero.
        result = {.refusal = JQCORE_SPLINE_EQUAL_ABSCISSAS,
                  .firstEqual = fit.firstEqual,
                  .secondEqual = fit.secondEqual,
                  .equalAbscissa = fit.equalAbscissa};
        break;
    }
  }
  // The report may be null; the return value still tells whether there is a table.
  if (report != nullptr) *report = result;
  return result.refusal == JQCORE_SPLINE_FITTED ? JQCORE_DONE : JQCORE_REFUSED;
}

JQCORE_EXPORT std::int32_t JqCoreSplineEvaluate(std::int64_t n, const double* abscissas,
                                                const double* ordinates, const double* table,
                                                std::size_t tableLength, double x, double* value,
                                                double* slope) noexcept {
  const jq::Guard guard;
  // Refused before anything is written, so value and slope keep what they held.
  if (!jq::Evaluable(n, abscissas, ordinates, table, tableLength)) return JQCORE_REFUSED;
  jq::SplineState state;
  // The state is new with each call, so no piece found earlier helps the search;
  // JqCoreSplineEvaluations is the one that carries it along. The slope is asked for only when
  // there is somewhere to put it.
  const jq::SplineValue spline = jq::SplineEvaluate(state, jq::Points(n, abscissas, ordinates), x,
                                                    {table, tableLength}, slope != nullptr);
  const auto code = static_cast<std::int32_t>(jq::StatusOf(spline.outcome));
  // The outputs are written only past this point. A warning does get through, with its value, so a
  // code other than JQCORE_DONE does not by itself mean there is no value.
  if (code == JQCORE_REFUSED) return JQCORE_REFUSED;
  if (value != nullptr) *value = spline.value;
  if (slope != nullptr) *slope = spline.slope;
  return code;
}

JQCORE_EXPORT std::int32_t JqCoreSplineEvaluations(std::int64_t n, const double* abscissas,
                                                   const double* ordinates, const double* table,
                                                   std::size_t tableLength, std::size_t count,
                                                   JqColumn x, double* values, double* slopes,
                                                   std::int32_t* status) noexcept {
  const jq::Guard guard;
  // Judges the spline as a whole. On this return none of the output arrays has been touched,
  // status included, so the caller must check the return value before reading them.
  if (!jq::Evaluable(n, abscissas, ordinates, table, tableLength)) return JQCORE_REFUSED;
  // The piece one abscissa found is the first guess for the next: a search over ascending x
  // starts where it left off. The piece found is the same either way.
  jq::SplineState state;
  const jq::SplinePoints points = jq::Points(n, abscissas, ordinates);
  std::int32_t highest = JQCORE_DONE;
  for (std::size_t i = 0; i < count; ++i) {
    const jq::SplineValue spline = jq::SplineEvaluate(state, points, jq::At<double>(x, i),
                                                      {table, tableLength}, slopes != nullptr);
    const auto code = static_cast<std::int32_t>(jq::StatusOf(spline.outcome));
    // One return value stands for the whole batch: the largest code met, or JQCORE_DONE when count
    // is 0. The status array tells which abscissa it came from.
    highest = std::max(highest, code);
    // Unlike in JqCoreSplineEvaluate, the element is written whatever the code, so read status[i]
    // before using values[i] or slopes[i].
    if (values != nullptr) values[i] = spline.value;
    if (slopes != nullptr) slopes[i] = spline.slope;
    if (status != nullptr) status[i] = code;
  }
  return highest;
}

JQCORE_EXPORT double JqCoreMeanTemperatureDifferenceDerivatives(double firstDifference,
                                                                double secondDifference,
                                                                double* gradient,
                                                                double* hessian) noexcept {
  const jq::Guard guard;
  // The derivative record allocates, and an exception must not leave a noexcept entry. When it
  // fails, gradient and hessian are not written and keep what they held.
  try {
    const jq::math::Derivatives d =
        jq::MeanTemperatureDifferenceDerivatives(firstDifference, secondDifference);
    jq::CopyPartials(d, gradient, hessian);
    return d.value;
  } catch (...) {
    // Without the memory of the record: the value alone.
    return jq::MeanTemperatureDifference(firstDifference, secondDifference);
  }
}

JQCORE_EXPORT std::int32_t JqCoreCapitalCostDerivatives(const JqCostInput* input,
                                                        JqCostResult* result, double* costGradient,
                                                        double* costHessian, double* areaGradient,
                                                        double* areaHessian) noexcept {
  // Callers size their gradient arrays by the header's count, while CopyPartials writes as many
  // elements as the core's record holds.
  static_assert(JQCORE_COST_INPUTS == jq::kCostInputs);
  const jq::Guard guard;
  // Priced before the derivatives and outside the try, so the result is complete even when the
  // entry goes on to return JQCORE_REFUSED for want of memory.
  const jq::CostResult cost = jq::Price(*input);
  *result = {.capitalCost = cost.capitalCost.value_or(jq::kNaN),
             .costedArea = cost.costedArea,
             .priced = cost.capitalCost.has_value() ? 1 : 0};
  try {
    const JqCostInput& in = *input;
    const jq::CostDerivatives d =
        jq::CapitalCostDerivatives({.costLaw = jq::CostLawOf(in.costLaw),
                                    .areaBasis = jq::AreaBasisOf(in.areaBasis),
                                    .fixedCost = in.fixedCost,
                                    .costCoefficient = in.costCoefficient,
                                    .costExponent = in.costExponent,
                                    .baseShells = in.baseShells,
                                    .shells = in.shells,
                                    .baseArea = in.baseArea,
                                    .area = in.area,
                                    .duty = in.duty});
    // An input without a price has no derivatives of it, and the two cost arrays then stay as the
    // caller left them; check priced in the result before reading them. The costed area has its
    // derivatives in either case.
    if (d.capitalCost) jq::CopyPartials(*d.capitalCost, costGradient, costHessian);
    jq::CopyPartials(d.costedArea, areaGradient, areaHessian);
  } catch (...) {
    return JQCORE_REFUSED;  // no memory for the records
  }
  return JQCORE_DONE;
}

// Fits and evaluates in one call, so it takes a method and no table. It gives no reason for a
// refusal; JqCoreSplineFit on the same points reports one.
JQCORE_EXPORT std::int32_t JqCoreSplineValueDerivatives(std::int64_t n, const double* abscissas,
                                                        const double* ordinates,
                                                        std::int32_t method, double x,
                                                        double* value, double* gradient,
                                                        double* hessian) noexcept {
  const jq::Guard guard;
  const char* const keyword = jq::MethodKeyword(method);
  // Tested here because Points would build spans over null arrays for a positive n.
  if (keyword == nullptr || abscissas == nullptr || ordinates == nullptr || n < 2 ||
      n > JQCORE_SPLINE_MAX_POINTS) {
    return JQCORE_REFUSED;
  }
  try {
    const jq::SplineDerivatives d =
        jq::SplineValueDerivatives(jq::Points(n, abscissas, ordinates), keyword, x);
    // Two things can refuse in turn, the fit and then the evaluation at x. Both are tested before
    // the first output is written.
    if (d.fit != jq::SplineFitOutcome::kFitted) return JQCORE_REFUSED;
    const auto code = static_cast<std::int32_t>(jq::StatusOf(d.evaluation));
    if (code == JQCORE_REFUSED) return JQCORE_REFUSED;
    if (value != nullptr) *value = d.value.value;
    jq::CopyPartials(d.value, gradient, hessian);
    return code;
  } catch (...) {
    return JQCORE_REFUSED;
  }
}

// Tells where each group of stream inputs begins in the numbering the derivative arrays use, and
// how many inputs there are. Call it before JqCoreExchangerAreaDerivatives to size the arrays and
// to find an input's place in them.
JQCORE_EXPORT void JqCoreSizingInputs(const JqExchanger* exchanger,
                                      JqSizingInputs* inputs) noexcept {
  // Built by the same two functions the derivative entry uses for its bound, so the indexes hold
  // there as long as the exchanger's counts are the same.
  const jq::SizingInputLayout layout = jq::LayoutOf(jq::ExchangerInput(*exchanger));
  const auto at = [](std::size_t index) { return static_cast<std::int64_t>(index); };
  *inputs = {.hotTemperatures = at(layout.hotTemperatures),
             .hotEnthalpies = at(layout.hotEnthalpies),
             .coldTemperatures = at(layout.coldTemperatures),
             .coldEnthalpies = at(layout.coldEnthalpies),
             .hotBandTemperatures = at(layout.hotBandTemperatures),
             .hotBandCoefficients = at(layout.hotBandCoefficients),
             .coldBandTemperatures = at(layout.coldBandTemperatures),
             .coldBandCoefficients = at(layout.coldBandCoefficients),
             .count = at(layout.count)};
}

// Sizes the exchanger and differentiates its area and shell total by the first inputCount inputs
// of the layout. A smaller inputCount gives derivatives for just those leading inputs. Each of the
// four arrays may be null.
JQCORE_EXPORT std::int32_t JqCoreExchangerAreaDerivatives(JqZoneWorkspace* workspace,
                                                          const JqExchanger* exchanger,
                                                          std::size_t inputCount, JqSizing* sizing,
                                                          double* areaGradient, double* areaHessian,
                                                          double* shellsGradient,
                                                          double* shellsHessian) noexcept {
  static_assert(JQCORE_SIZING_SCALARS == jq::kSizingScalars);
  // Ties a named scalar's index to the header's, so a caller picking a gradient element by that
  // constant gets the scalar it names.
  static_assert(JQCORE_SIZING_MAX_SHELL_AREA == static_cast<int>(jq::SizingScalar::kMaxShellArea));
  const jq::Guard guard;
  const jq::SizingInput input = jq::ExchangerInput(*exchanger);
  // Without this bound the seeds would name inputs that do not exist. The sizing record is not
  // written on this return, so its status must not be read after it.
  if (inputCount > jq::LayoutOf(input).count) return JQCORE_REFUSED;
  try {
    std::vector<std::size_t>& seeds = workspace->seeds;
    // Only the missing tail is added. With seeds 0 to 12 held and 20 inputs asked for, 13 to 19
    // are appended; a later call for 15 appends nothing and uses the first 15.
    for (std::size_t k = seeds.size(); k < inputCount; ++k) seeds.push_back(k);
    // The Hessians are full square arrays, so 20 inputs need 400 doubles in each.
    const std::size_t hessianSize = inputCount * inputCount;
    // A null array becomes an empty span, which is how the pass is told that a derivative is not
    // wanted.
    const auto span = [](double* first, std::size_t size) {
      return first == nullptr ? std::span<double>() : std::span<double>(first, size);
    };
    const jq::Sizing result =
        jq::ExchangerAreaDerivatives(input, workspace->zones, workspace->derivatives,
                                     std::span<const std::size_t>(seeds.data(), inputCount),
                                     {.areaGradient = span(areaGradient, inputCount),
                                      .areaHessian = span(areaHessian, hessianSize),
                                      .shellsGradient = span(shellsGradient, inputCount),
                                      .shellsHessian = span(shellsHessian, hessianSize)});
    *sizing = jq::SizingRecord(result);
    // This can be a refusal too, with the reason in the record. The other refusals of this entry
    // leave the record unwritten, so a caller can clear it beforehand to tell them apart.
    return sizing->status;
  } catch (...) {
    return JQCORE_REFUSED;  // no memory for the pass
  }
}

}  // extern "C"
