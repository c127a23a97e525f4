// The zone view of an area call as text (`jqhost --zones`) and as JSON, and its warnings.
#ifndef JQPROC_HOST_ZONE_REPORT_H_
#define JQPROC_HOST_ZONE_REPORT_H_

#include <nlohmann/json.hpp>
#include <ostream>

#include "host/zone_view.h"

namespace jq::host {

// The zone table (per zone the duty, the four end temperatures, the mean temperature difference,
// the hot, cold and overall coefficients and the area), then the shell stage (P, R, Plim, the
// shells in series before and after rounding, F, the parallel units), the two outputs and the
// pinch, every value with its unit.
void WriteZoneView(std::ostream& out, const ZoneView& view);

// One line per warning.
void WriteWarnings(std::ostream& out, const std::vector<ZoneWarning>& warnings);

nlohmann::ordered_json JsonZoneView(const ZoneView& view);
nlohmann::ordered_json JsonWarnings(const std::vector<ZoneWarning>& warnings);

}  // namespace jq::host

#endif  // JQPROC_HOST_ZONE_REPORT_H_
