// The body SU55IF_SPHXAREA's frame binds: host slots in, ExchangerArea, host slots out.
#ifndef JQPROC_INTERFACE_AREA_BODY_H_
#define JQPROC_INTERFACE_AREA_BODY_H_

#include <cstdint>

#include "thermal/exchanger_sizing.h"

namespace jq {

// Arrays arrive as their first element followed by their size entry; the temperature arrays of
// each pair take the length of their partner (size entries 1, 3, 5, 7), so size entries 2, 4, 6
// and 8 are not read.
//
// status is set to 1 first, for every callMode. callMode 0, 3 and 4 size the exchanger once and
// write exchangerArea and totalShells (shells are rounded smoothly); a derivative request
// returns exactly the outputs of request 0. Any other callMode writes nothing but status 1.
// When the sizing cannot be computed (a curve with fewer than 2 points, an empty band table
// under coefficientSource 1, more than 1000 breakpoints) status becomes 4 and both outputs NaN.
void AreaBody(ZoneWorkspace& workspace, const double* hotEnthalpy,
              const std::int64_t& hotEnthalpyCount, const double* hotTemperature,
              const std::int64_t& hotTemperatureCount, const double* hotCoefficient,
              const std::int64_t& hotCoefficientCount, const double* hotBandTemperature,
              const std::int64_t& hotBandTemperatureCount, const double* coldEnthalpy,
              const std::int64_t& coldEnthalpyCount, const double* coldTemperature,
              const std::int64_t& coldTemperatureCount, const double* coldCoefficient,
              const std::int64_t& coldCoefficientCount, const double* coldBandTemperature,
              const std::int64_t& coldBandTemperatureCount, const double& maxShellArea,
              const double& minCorrectionFactor, const std::int64_t& coefficientSource,
              const double& heatDuty, const double& hotInletTemperature,
              const double& hotOutletTemperature, const double& coldInletTemperature,
              const double& coldOutletTemperature, const double& hotFlow, const double& coldFlow,
              const double& overallCoefficient, double& exchangerArea, double& totalShells,
              std::int64_t& status, const std::int64_t& callMode) noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_AREA_BODY_H_
