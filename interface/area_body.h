// The body SU55IF_SPHXAREA's frame binds: host slots in, ExchangerArea, host slots out.
#ifndef JQPROC_INTERFACE_AREA_BODY_H_
#define JQPROC_INTERFACE_AREA_BODY_H_

#include <cstdint>

#include "interface/host_array.h"
#include "interface/host_codes.h"
#include "thermal/exchanger_sizing.h"

namespace jq {

// The area procedure's slots as its frame resolves them, in the frame's order: each array input
// (its first element) followed by its size entry, the scalar inputs, the two outputs, status and
// the private copy of callMode.
struct AreaSlots {
  const double* hotEnthalpy;
  const std::int64_t& hotEnthalpyCount;
  const double* hotTemperature;
  const std::int64_t& hotTemperatureCount;
  const double* hotCoefficient;
  const std::int64_t& hotCoefficientCount;
  const double* hotBandTemperature;
  const std::int64_t& hotBandTemperatureCount;
  const double* coldEnthalpy;
  const std::int64_t& coldEnthalpyCount;
  const double* coldTemperature;
  const std::int64_t& coldTemperatureCount;
  const double* coldCoefficient;
  const std::int64_t& coldCoefficientCount;
  const double* coldBandTemperature;
  const std::int64_t& coldBandTemperatureCount;
  const double& maxShellArea;
  const double& minCorrectionFactor;
  const std::int64_t& coefficientSource;
  const double& heatDuty;
  const double& hotInletTemperature;
  const double& hotOutletTemperature;
  const double& coldInletTemperature;
  const double& coldOutletTemperature;
  const double& hotFlow;
  const double& coldFlow;
  const double& overallCoefficient;
  double& exchangerArea;
  double& totalShells;
  std::int64_t& status;
  const std::int64_t& callMode;
};

// The exchanger the slots describe. Each temperature array takes the length of its partner (size
// entries 1, 3, 5, 7), so size entries 2, 4, 6 and 8 are not read; the shells are rounded
// smoothly.
inline SizingInput SizingInputOf(const AreaSlots& s) {
  return SizingInput{
      .hot = {.temperatures = HostArray(s.hotTemperature, s.hotEnthalpyCount),
              .enthalpies = HostArray(s.hotEnthalpy, s.hotEnthalpyCount)},
      .cold = {.temperatures = HostArray(s.coldTemperature, s.coldEnthalpyCount),
               .enthalpies = HostArray(s.coldEnthalpy, s.coldEnthalpyCount)},
      .hotBands = {.temperatures = HostArray(s.hotBandTemperature, s.hotCoefficientCount),
                   .coefficients = HostArray(s.hotCoefficient, s.hotCoefficientCount)},
      .coldBands = {.temperatures = HostArray(s.coldBandTemperature, s.coldCoefficientCount),
                    .coefficients = HostArray(s.coldCoefficient, s.coldCoefficientCount)},
      .heatDuty = s.heatDuty,
      .hotFlow = s.hotFlow,
      .coldFlow = s.coldFlow,
      .ends = {.hotInlet = s.hotInletTemperature,
               .hotOutlet = s.hotOutletTemperature,
               .coldInlet = s.coldInletTemperature,
               .coldOutlet = s.coldOutletTemperature},
      .coefficientSource = CoefficientSourceOf(s.coefficientSource),
      .overallCoefficient = s.overallCoefficient,
      .minCorrectionFactor = s.minCorrectionFactor,
      .maxShellArea = s.maxShellArea,
      .integerShells = false,
  };
}

// status is set to 1 first, for every callMode. callMode 0, 3 and 4 size the exchanger once and
// write exchangerArea and totalShells; a derivative request returns exactly the outputs of
// request 0. Any other callMode writes nothing but status 1. When the sizing cannot be computed
// (a curve with fewer than 2 points, an empty band table under coefficientSource 1, more than
// 1000 breakpoints) status becomes 4 and both outputs NaN.
void AreaBody(ZoneWorkspace& workspace, const AreaSlots& slots) noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_AREA_BODY_H_
