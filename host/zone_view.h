// An engineer's view of an area case: the zone analysis the library makes, through JqCore, the
// library's C API (the same core, never a second implementation), and the core's findings on it
// as warnings: undefined and impossible inputs, crossed zones, a duty the streams do not carry,
// plateaus, extrapolated ends, zones before the first band, a correction factor without a
// solution, a design correction factor outside (0, 1).
#ifndef JQPROC_HOST_ZONE_VIEW_H_
#define JQPROC_HOST_ZONE_VIEW_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/JqCore.h"
#include "host/case_file.h"
#include "host/core_library.h"
#include "host/sensitivities.h"
#include "host/tq_diagram.h"

namespace jq::host {

// One warning: the core's finding, its kind's name ("cross", "duty", "plateau", ...) and one
// line naming the quantity and the values.
struct ZoneWarning {
  std::string kind;
  std::string text;
  JqFinding finding;
};

// What the core reports of one area call: the sizing, its zones (each with its duty interval),
// the shell stage, the pinch and the findings.
struct ZoneView {
  std::int32_t refusal = JQCORE_SIZED;  // JQCORE_SIZED, or why the sizing could not be made
  std::int64_t coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;  // as the case gives it
  std::vector<JqZone> zones;
  std::size_t hotBreakpoints = 0;
  std::size_t coldBreakpoints = 0;
  double summedArea = 0;
  JqShellStage shells{};
  // The same stage with whole shells (each count rounded up by the ceiling): what a hand check
  // with a whole number of shells finds, beside the smoothed count and F at the unrounded one.
  JqShellStage wholeShells{};
  double exchangerArea = 0;
  double totalShells = 0;
  std::optional<JqPinch> pinch;  // none when no position has a defined approach
  std::vector<ZoneWarning> warnings;

  bool Sized() const { return refusal == JQCORE_SIZED; }
};

// Sizes the calls of area cases as the library does, in one zone workspace, so that what carries
// over from one sizing to the next (the zone coefficients) carries over here too.
class ZoneAnalyst {
 public:
  // JqCore is looked for beside the JqProc at `jqprocPath`, else beside jqhost, when the first
  // call is analysed.
  explicit ZoneAnalyst(std::string jqprocPath);
  ~ZoneAnalyst();
  ZoneAnalyst(const ZoneAnalyst&) = delete;
  ZoneAnalyst& operator=(const ZoneAnalyst&) = delete;

  // The view of one call of an SU55IF_SPHXAREA case; none for a request on which the library
  // sizes nothing (any callMode but 0, 3 and 4). Throws InputError when JqCore cannot be loaded.
  std::optional<ZoneView> Analyse(const CaseCall& call);

  // The exact partials of exchangerArea and totalShells of one call of an SU55IF_SPHXAREA case
  // with respect to every input (the ten real scalars, then every curve and band table entry),
  // sized in the same workspace. Throws InputError when JqCore cannot be loaded or is older
  // than 1.2.
  CallDerivatives Derivatives(const CaseCall& call);

 private:
  void Open();

  std::string jqprocPath_;
  std::unique_ptr<CoreLibrary> core_;
  JqZoneWorkspace* workspace_ = nullptr;  // of core_
};

// What a sizing that could not be made lacked, in words: JQCORE_SIZED gives "sized".
std::string OutcomeText(std::int32_t refusal);

// The T–Q diagram of a view.
TqDiagram DiagramOf(const ZoneView& view, const std::string& title);

}  // namespace jq::host

#endif  // JQPROC_HOST_ZONE_VIEW_H_
