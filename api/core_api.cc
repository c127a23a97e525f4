// The entries of JqCore: the C types of api/JqCore.h turned into the core's own, one call of the
// core under the floating-point guard, the core's results turned back. Nothing here is kept from
// one call to the next; the only state, the zone workspace, is the caller's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "api/JqCore.h"
#include "cost/capital_cost.h"
#include "interface/floating_point_guard.h"
#include "messages/su_print.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/mean_temperature_difference.h"

struct JqZoneWorkspace {
  jq::ZoneWorkspace zones;
};

namespace jq {
namespace {

// The procedures' arithmetic is SSE code alone, and these entries format no message: the x87
// unit is left as the caller has it.
using Guard = FloatingPointGuard<X87Use::kNone>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

static_assert(JQCORE_MAX_BREAKPOINTS == kMaxBreakpoints && JQCORE_MAX_ZONES == kMaxZones);
static_assert(sizeof(JqZone) == sizeof(Zone) && sizeof(JqShellStage) == sizeof(ShellCount));

// Element i of a column: copied out, so a column may be laid at any byte stride.
template <class T>
T At(const JqColumn& column, std::size_t i) {
  T value;
  std::memcpy(
      &value,
      static_cast<const char*>(column.values) + static_cast<std::ptrdiff_t>(i) * column.stride,
      sizeof value);
  return value;
}

// `count` doubles from `first`; a count below 1, or no array, is no element.
std::span<const double> Values(const double* first, std::int64_t count) {
  if (first == nullptr || count < 1) return {};
  return {first, static_cast<std::size_t>(count)};
}

CostResult Price(const JqCostInput& in) {
  return CapitalCost({.costLaw = in.costLaw,
                      .areaBasis = in.areaBasis,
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

std::int32_t Refusal(SizingOutcome outcome) {
  switch (outcome) {
    case SizingOutcome::kSized:
      return JQCORE_SIZED;
    case SizingOutcome::kCurveTooShort:
      return JQCORE_CURVE_TOO_SHORT;
    case SizingOutcome::kNoBands:
      return JQCORE_NO_BANDS;
    case SizingOutcome::kTooManyBreakpoints:
      return JQCORE_TOO_MANY_BREAKPOINTS;
  }
  return JQCORE_SIZED;
}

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
          .totalShells = s.totalShells};
}

JqShellStage UnsizedShellStage() {
  return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
}

JqZone CZone(const Zone& z) {
  return {.duty = z.duty,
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
  return n >= 2 && n <= kEvaluationPointLimit && abscissas != nullptr && ordinates != nullptr &&
         table != nullptr && tableLength >= static_cast<std::size_t>(JQCORE_SPLINE_TABLE_LENGTH(n));
}

SplinePoints Points(std::int64_t n, const double* abscissas, const double* ordinates) {
  const auto count = static_cast<std::size_t>(n);
  return {n, {ordinates, count}, {abscissas, count}};
}

}  // namespace
}  // namespace jq

extern "C" {

JQCORE_EXPORT std::int32_t JqCoreVersion(void) noexcept { return JQCORE_VERSION; }

JQCORE_EXPORT double JqCoreMeanTemperatureDifference(double firstDifference,
                                                     double secondDifference) noexcept {
  const jq::Guard guard;
  return jq::MeanTemperatureDifference(firstDifference, secondDifference);
}

JQCORE_EXPORT void JqCoreMeanTemperatureDifferences(std::size_t n, JqColumn firstDifference,
                                                    JqColumn secondDifference,
                                                    double* mean) noexcept {
  const jq::Guard guard;
  for (std::size_t i = 0; i < n; ++i) {
    mean[i] = jq::MeanTemperatureDifference(jq::At<double>(firstDifference, i),
                                            jq::At<double>(secondDifference, i));
  }
}

JQCORE_EXPORT std::int32_t JqCoreCapitalCost(const JqCostInput* input,
                                             JqCostResult* result) noexcept {
  const jq::Guard guard;
  const jq::CostResult cost = jq::Price(*input);
  *result = {.capitalCost = cost.capitalCost.value_or(jq::kNaN),
             .costedArea = cost.costedArea,
             .priced = cost.capitalCost.has_value() ? 1 : 0};
  return JQCORE_DONE;
}

JQCORE_EXPORT void JqCoreCapitalCosts(std::size_t n, const JqCostColumns* columns,
                                      double* capitalCost, double* costedArea) noexcept {
  const jq::Guard guard;
  const JqCostColumns& c = *columns;
  for (std::size_t i = 0; i < n; ++i) {
    using jq::At;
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
    if (capitalCost != nullptr) capitalCost[i] = cost.capitalCost.value_or(jq::kNaN);
    if (costedArea != nullptr) costedArea[i] = cost.costedArea;
  }
}

JQCORE_EXPORT JqZoneWorkspace* JqCoreCreateWorkspace(void) noexcept {
  return new (std::nothrow) JqZoneWorkspace{};
}

JQCORE_EXPORT void JqCoreDestroyWorkspace(JqZoneWorkspace* workspace) noexcept { delete workspace; }

JQCORE_EXPORT std::int32_t JqCoreExchangerArea(JqZoneWorkspace* workspace,
                                               const JqExchanger* exchanger, JqSizing* sizing,
                                               JqZone* zones, std::size_t zoneCapacity) noexcept {
  const jq::Guard guard;
  const JqExchanger& e = *exchanger;
  jq::SizingInput input = jq::StreamsInput(e.streams);
  input.heatDuty = e.heatDuty;
  input.hotFlow = e.hotFlow;
  input.coldFlow = e.coldFlow;
  input.ends = {.hotInlet = e.hotInlet,
                .hotOutlet = e.hotOutlet,
                .coldInlet = e.coldInlet,
                .coldOutlet = e.coldOutlet};
  input.coefficientSource = e.coefficientSource;
  input.overallCoefficient = e.overallCoefficient;
  input.minCorrectionFactor = e.minCorrectionFactor;
  input.maxShellArea = e.maxShellArea;
  const jq::Sizing result = jq::ExchangerArea(input, workspace->zones);
  const bool sized = result.outcome == jq::SizingOutcome::kSized;
  *sizing = {.status = sized ? JQCORE_DONE : JQCORE_REFUSED,
             .refusal = jq::Refusal(result.outcome),
             .exchangerArea = result.exchangerArea,
             .totalShells = result.totalShells,
             .summedArea = sized ? result.summedArea : jq::kNaN,
             .hotBreakpoints = static_cast<std::int64_t>(result.hotBreakpoints),
             .coldBreakpoints = static_cast<std::int64_t>(result.coldBreakpoints),
             .zoneCount = static_cast<std::int64_t>(result.zones.size()),
             .shells = sized ? jq::ShellStage(result.shells) : jq::UnsizedShellStage()};
  const std::size_t written = std::min(result.zones.size(), zones == nullptr ? 0 : zoneCapacity);
  for (std::size_t z = 0; z < written; ++z) zones[z] = jq::CZone(result.zones[z]);
  return sizing->status;
}

JQCORE_EXPORT std::size_t JqCoreExchangerAreas(JqZoneWorkspace* workspace, const JqStreams* streams,
                                               std::size_t n, const JqExchangerColumns* columns,
                                               double* exchangerArea, double* totalShells,
                                               std::int32_t* status) noexcept {
  const jq::Guard guard;
  using jq::At;
  const JqExchangerColumns& c = *columns;
  jq::SizingInput input = jq::StreamsInput(*streams);
  std::size_t refused = 0;
  for (std::size_t i = 0; i < n; ++i) {
    input.heatDuty = At<double>(c.heatDuty, i);
    input.hotFlow = At<double>(c.hotFlow, i);
    input.coldFlow = At<double>(c.coldFlow, i);
    input.ends = {.hotInlet = At<double>(c.hotInlet, i),
                  .hotOutlet = At<double>(c.hotOutlet, i),
                  .coldInlet = At<double>(c.coldInlet, i),
                  .coldOutlet = At<double>(c.coldOutlet, i)};
    input.coefficientSource = At<std::int64_t>(c.coefficientSource, i);
    input.overallCoefficient = At<double>(c.overallCoefficient, i);
    input.minCorrectionFactor = At<double>(c.minCorrectionFactor, i);
    input.maxShellArea = At<double>(c.maxShellArea, i);
    const jq::Sizing result = jq::ExchangerArea(input, workspace->zones);
    const bool sized = result.outcome == jq::SizingOutcome::kSized;
    refused += sized ? 0 : 1;
    if (exchangerArea != nullptr) exchangerArea[i] = result.exchangerArea;
    if (totalShells != nullptr) totalShells[i] = result.totalShells;
    if (status != nullptr) status[i] = sized ? JQCORE_DONE : JQCORE_REFUSED;
  }
  return refused;
}

JQCORE_EXPORT std::int32_t JqCoreSplineFit(std::int64_t n, const double* abscissas,
                                           const double* ordinates, std::int32_t method,
                                           double* table, std::size_t tableLength,
                                           std::int32_t* refusal) noexcept {
  const jq::Guard guard;
  std::int32_t reason = JQCORE_SPLINE_FITTED;
  const char* const keyword = jq::MethodKeyword(method);
  if (n < 2 || abscissas == nullptr || ordinates == nullptr) {
    reason = JQCORE_SPLINE_TOO_FEW_POINTS;
  } else if (n > JQCORE_SPLINE_MAX_POINTS) {
    reason = JQCORE_SPLINE_TOO_MANY_POINTS;
  } else if (table == nullptr ||
             tableLength < static_cast<std::size_t>(JQCORE_SPLINE_TABLE_LENGTH(n))) {
    reason = JQCORE_SPLINE_TABLE_TOO_SHORT;
  } else if (keyword == nullptr) {
    reason = JQCORE_SPLINE_UNKNOWN_METHOD;
  }
  if (refusal != nullptr) *refusal = reason;
  if (reason != JQCORE_SPLINE_FITTED) return JQCORE_REFUSED;
  // The fit needs 5n doubles of room; the table is the first 4(n - 1) of them. With at most 20
  // points and that room, it sends no message.
  double work[5 * JQCORE_SPLINE_MAX_POINTS];
  jq::MessageState unused;
  jq::SplineFit(unused, jq::Points(n, abscissas, ordinates), keyword, work, 5 * n);
  std::copy_n(work, JQCORE_SPLINE_TABLE_LENGTH(n), table);
  return JQCORE_DONE;
}

JQCORE_EXPORT std::int32_t JqCoreSplineEvaluate(std::int64_t n, const double* abscissas,
                                                const double* ordinates, const double* table,
                                                std::size_t tableLength, double x, double* value,
                                                double* slope) noexcept {
  const jq::Guard guard;
  if (!jq::Evaluable(n, abscissas, ordinates, table, tableLength)) return JQCORE_REFUSED;
  jq::SplineState state;
  const jq::SplineValue spline = jq::SplineEvaluate(state, jq::Points(n, abscissas, ordinates), x,
                                                    {table, tableLength}, slope != nullptr);
  if (spline.status == JQCORE_REFUSED) return JQCORE_REFUSED;
  if (value != nullptr) *value = spline.value;
  if (slope != nullptr) *slope = spline.slope;
  return static_cast<std::int32_t>(spline.status);
}

JQCORE_EXPORT std::int32_t JqCoreSplineEvaluations(std::int64_t n, const double* abscissas,
                                                   const double* ordinates, const double* table,
                                                   std::size_t tableLength, std::size_t count,
                                                   JqColumn x, double* values, double* slopes,
                                                   std::int32_t* status) noexcept {
  const jq::Guard guard;
  if (!jq::Evaluable(n, abscissas, ordinates, table, tableLength)) return JQCORE_REFUSED;
  // The piece one abscissa found is the first guess for the next: a search over ascending x
  // starts where it left off. The piece found is the same either way.
  jq::SplineState state;
  const jq::SplinePoints points = jq::Points(n, abscissas, ordinates);
  std::int32_t highest = JQCORE_DONE;
  for (std::size_t i = 0; i < count; ++i) {
    const jq::SplineValue spline = jq::SplineEvaluate(state, points, jq::At<double>(x, i),
                                                      {table, tableLength}, slopes != nullptr);
    const auto code = static_cast<std::int32_t>(spline.status);
    highest = std::max(highest, code);
    if (values != nullptr) values[i] = spline.value;
    if (slopes != nullptr) slopes[i] = spline.slope;
    if (status != nullptr) status[i] = code;
  }
  return highest;
}

}  // extern "C"
