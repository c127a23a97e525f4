#include "interface/area_body.h"

#include "interface/host_array.h"
#include "thermal/exchanger_sizing.h"

namespace jq {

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
              std::int64_t& status, const std::int64_t& callMode) noexcept {
  // Each temperature array has the length of its partner.
  (void)hotTemperatureCount, (void)hotBandTemperatureCount, (void)coldTemperatureCount,
      (void)coldBandTemperatureCount;
  status = 1;
  // Outputs for 0 and 4 (callMode with the bit of value 4 cleared is zero) and for 3. The
  // derivatives of a request 3 or 4 reach no host argument, so it costs one sizing like 0.
  const bool outputsRequested = (callMode & ~std::int64_t{4}) == 0 || callMode == 3;
  if (!outputsRequested) return;
  const SizingInput input{
      .hot = {.temperatures = HostArray(hotTemperature, hotEnthalpyCount),
              .enthalpies = HostArray(hotEnthalpy, hotEnthalpyCount)},
      .cold = {.temperatures = HostArray(coldTemperature, coldEnthalpyCount),
               .enthalpies = HostArray(coldEnthalpy, coldEnthalpyCount)},
      .hotBands = {.temperatures = HostArray(hotBandTemperature, hotCoefficientCount),
                   .coefficients = HostArray(hotCoefficient, hotCoefficientCount)},
      .coldBands = {.temperatures = HostArray(coldBandTemperature, coldCoefficientCount),
                    .coefficients = HostArray(coldCoefficient, coldCoefficientCount)},
      .heatDuty = heatDuty,
      .hotFlow = hotFlow,
      .coldFlow = coldFlow,
      .ends = {.hotInlet = hotInletTemperature,
               .hotOutlet = hotOutletTemperature,
               .coldInlet = coldInletTemperature,
               .coldOutlet = coldOutletTemperature},
      .coefficientSource = coefficientSource,
      .overallCoefficient = overallCoefficient,
      .minCorrectionFactor = minCorrectionFactor,
      .maxShellArea = maxShellArea,
      .integerShells = false,
  };
  const Sizing sizing = ExchangerArea(input, workspace);
  // A refusal writes NaN too: a host that reads the outputs without the status must not take the
  // previous call's values for this one's.
  exchangerArea = sizing.exchangerArea;
  totalShells = sizing.totalShells;
  status = sizing.outcome == SizingOutcome::kSized ? 1 : 4;
}

}  // namespace jq
