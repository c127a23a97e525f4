/*
 * Serves one host call with at most one run of ExchangerSizing. callMode is tested first, and a
 * request that asks for no outputs returns before any array is touched. Otherwise the host's
 * arguments go straight through, with the area and shell count written by reference, and the
 * success flag becomes the status. Nothing is kept between calls.
 */
#include "thermal/area_procedure.h"

#include "thermal/exchanger_sizing.h"

namespace jq {

void AreaProcedure(const double* hotEnthalpy, const std::int64_t& hotEnthalpyCount,
                   const double* hotTemperature, const std::int64_t& hotTemperatureCount,
                   const double* hotCoefficient, const std::int64_t& hotCoefficientCount,
                   const double* hotBandTemperature, const std::int64_t& hotBandTemperatureCount,
                   const double* coldEnthalpy, const std::int64_t& coldEnthalpyCount,
                   const double* coldTemperature, const std::int64_t& coldTemperatureCount,
                   const double* coldCoefficient, const std::int64_t& coldCoefficientCount,
                   const double* coldBandTemperature, const std::int64_t& coldBandTemperatureCount,
                   const double& maxShellArea, const double& minCorrectionFactor,
                   const std::int64_t& coefficientSource, const double& heatDuty,
                   const double& hotInletTemperature, const double& hotOutletTemperature,
                   const double& coldInletTemperature, const double& coldOutletTemperature,
                   const double& hotFlow, const double& coldFlow, const double& overallCoefficient,
                   double& exchangerArea, double& totalShells, std::int64_t& status,
                   const std::int64_t& callMode) noexcept {
  // Each temperature array has the length of its partner.
  (void)hotTemperatureCount, (void)hotBandTemperatureCount, (void)coldTemperatureCount,
      (void)coldBandTemperatureCount;
  // Set before the mode test, so a callMode that asks for no outputs still reports 1, with
  // exchangerArea and totalShells left as they were.
  status = 1;
  // Outputs for 0 and 4 (callMode with the bit of value 4 cleared is zero) and for 3. The
  // derivatives of a request 3 or 4 reach no host argument, so it costs one sizing like 0.
  const bool outputsRequested = (callMode & ~std::int64_t{4}) == 0 || callMode == 3;
  // For example, 12 leaves 8 and 7 leaves 3 once the bit is cleared, so both return here.
  if (!outputsRequested) return;
  const std::int64_t smoothShells = 0;
  // The order differs from this procedure's own: minCorrectionFactor comes before maxShellArea
  // here. Both are doubles, so the compiler would not notice a swap.
  const bool sized = ExchangerSizing(
      hotEnthalpy, hotEnthalpyCount, hotTemperature, coldEnthalpy, coldEnthalpyCount,
      coldTemperature, hotCoefficient, hotCoefficientCount, hotBandTemperature, coldCoefficient,
      coldCoefficientCount, coldBandTemperature, heatDuty, hotInletTemperature,
      hotOutletTemperature, coldInletTemperature, coldOutletTemperature, hotFlow, coldFlow,
      minCorrectionFactor, maxShellArea, smoothShells, coefficientSource, overallCoefficient,
      exchangerArea, totalShells);
  status = sized ? 1 : 4;
}

}  // namespace jq
