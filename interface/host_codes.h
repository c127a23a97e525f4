// The host's integer codes and what they mean to the core: the request codes (callMode), the
// selectors of the procedures' slots and the result codes (status). The only place that knows
// them; below the export layer every choice is an enumeration of the domain.
#ifndef JQPROC_INTERFACE_HOST_CODES_H_
#define JQPROC_INTERFACE_HOST_CODES_H_

#include <cstdint>

#include "cost/capital_cost.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"

namespace jq {

// Result codes.
inline constexpr std::int64_t kStatusDone = 1;
inline constexpr std::int64_t kStatusWarning = 2;  // the spline evaluated beyond its last knot
inline constexpr std::int64_t kStatusRefused = 4;

// Whether a request asks for outputs: 0 and 4 (callMode with the bit of value 4 cleared is zero),
// the only requests the 16-argument procedures serve.
constexpr bool OutputsRequested(std::int64_t callMode) {
  return (callMode & ~std::int64_t{4}) == 0;
}

// Whether a request asks for the outputs, with derivatives or not: 0, 4 and 3, the requests on
// which the area procedure sizes and the spline evaluates.
constexpr bool EvaluationRequested(std::int64_t callMode) {
  return OutputsRequested(callMode) || callMode == 3;
}

// coefficientSource: 1 the band tables, 2 the given overall coefficient, any other code the
// coefficients the last band lookup left.
constexpr CoefficientSource CoefficientSourceOf(std::int64_t code) {
  return code == 1   ? CoefficientSource::kBandTables
         : code == 2 ? CoefficientSource::kGivenOverall
                     : CoefficientSource::kLastLookup;
}

// costLaw: 1 the area law, 3 the duty law, any other code no cost.
constexpr CostLaw CostLawOf(std::int64_t code) {
  return code == 1 ? CostLaw::kArea : code == 3 ? CostLaw::kDuty : CostLaw::kNone;
}

// areaBasis: 1 the total basis, any other code the incremental one.
constexpr AreaBasis AreaBasisOf(std::int64_t code) {
  return code == 1 ? AreaBasis::kTotal : AreaBasis::kIncremental;
}

// A sizing's status: done, or refused when it could not be made.
constexpr std::int64_t StatusOf(SizingOutcome outcome) {
  return outcome == SizingOutcome::kSized ? kStatusDone : kStatusRefused;
}

// A spline evaluation's status.
constexpr std::int64_t StatusOf(SplineOutcome outcome) {
  return outcome == SplineOutcome::kOnPiece          ? kStatusDone
         : outcome == SplineOutcome::kBeyondLastKnot ? kStatusWarning
                                                     : kStatusRefused;
}

}  // namespace jq

#endif  // JQPROC_INTERFACE_HOST_CODES_H_
