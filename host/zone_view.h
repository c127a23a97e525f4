// An engineer's view of an area case: the zone analysis the library makes, with the thermal core
// linked into jqhost (the same routines, never a second implementation), and the warnings an
// engineer wants before trusting an area: crossed zones, a duty the streams do not carry,
// plateaus, extrapolated ends, zones before the first band, a correction factor without a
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

namespace jq::host {

// One warning: what kind it is ("cross", "duty", "plateau", "extrapolated", "band",
// "correctionFactor", "minCorrectionFactor") and one line naming the quantity and the values.
struct ZoneWarning {
  std::string kind;
  std::string text;
};

// The smallest approach (hot minus cold temperature) along the exchanger and where it is.
struct Approach {
  double value;
  double duty;  // duty coordinate from the cold end
  double hotTemperature;
  double coldTemperature;
  std::size_t position;  // 0 the cold end, k the end of zone k (the last zone's: the hot end)
};

struct ZoneView {
  jq::SizingOutcome outcome = jq::SizingOutcome::kSized;
  std::int64_t coefficientSource = 0;
  std::vector<jq::Zone> zones;
  std::vector<double> boundaries;  // duty coordinate of each zone's high-duty end
  double summedArea = 0;
  jq::ShellCount shells{};
  double exchangerArea = 0;
  double totalShells = 0;
  std::optional<Approach> pinch;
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
