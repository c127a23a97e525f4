// An engineer's view of an area case: the zone analysis the library makes, with the thermal core
// linked into jqhost (the same routines, never a second implementation), and the core's findings
// on it as warnings: undefined and impossible inputs, crossed zones, a duty the streams do not
// carry, plateaus, extrapolated ends, zones before the first band, a correction factor without a
// solution, a design correction factor outside (0, 1).
#ifndef JQPROC_HOST_ZONE_VIEW_H_
#define JQPROC_HOST_ZONE_VIEW_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/tq_diagram.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/sizing_diagnostics.h"

namespace jq::host {

// One warning: the core's finding, its kind's name ("cross", "duty", "plateau", ...) and one
// line naming the quantity and the values.
struct ZoneWarning {
  std::string kind;
  std::string text;
  jq::Finding finding;
};

// What the core reports of one area call: the sizing, its zones (each with its duty interval),
// the shell stage, the pinch and the findings.
struct ZoneView {
  jq::SizingOutcome outcome = jq::SizingOutcome::kSized;
  jq::CoefficientSource coefficientSource = jq::CoefficientSource::kGivenOverall;
  std::int64_t coefficientSourceCode = 0;  // as the case gives it
  std::vector<jq::Zone> zones;
  std::size_t hotBreakpoints = 0;
  std::size_t coldBreakpoints = 0;
  double summedArea = 0;
  jq::ShellCount shells{};
  // The same stage with whole shells (each count rounded up by the ceiling): what a hand check
  // with a whole number of shells finds, beside the smoothed count and F at the unrounded one.
  jq::ShellCount wholeShells{};
  double exchangerArea = 0;
  double totalShells = 0;
  std::optional<jq::Approach> pinch;  // none when no position has a defined approach
  std::vector<ZoneWarning> warnings;
};

// Sizes the calls of area cases as the library does, in one zone workspace, so that what carries
// over from one sizing to the next (the zone coefficients) carries over here too.
class ZoneAnalyst {
 public:
  ZoneAnalyst() : workspace_(std::make_unique<jq::ZoneWorkspace>()) {}

  // The view of one call of an SU55IF_SPHXAREA case; none for a request on which the library
  // sizes nothing (any callMode but 0, 3 and 4).
  std::optional<ZoneView> Analyse(const CaseCall& call);

 private:
  std::unique_ptr<jq::ZoneWorkspace> workspace_;  // some hundred kilobytes: not on the stack
};

// What a sizing that could not be made lacked, in words.
std::string OutcomeText(jq::SizingOutcome outcome);

// The T–Q diagram of a view.
TqDiagram DiagramOf(const ZoneView& view, const std::string& title);

}  // namespace jq::host

#endif  // JQPROC_HOST_ZONE_VIEW_H_
