/*
 * Checks callMode, then hands both differences unchanged to MeanTemperatureDifference and stores
 * what it returns.
 */
#include "interface/mean_temperature_difference_body.h"

#include "interface/host_codes.h"
#include "thermal/mean_temperature_difference.h"

namespace jq {

void MeanTemperatureDifferenceBody(const std::int64_t& callMode, const double& firstDifference,
                                   const double& secondDifference, double& meanDifference,
                                   std::int64_t& status) noexcept {
  if (!OutputsRequested(callMode)) {
    status = kStatusRefused;
    return;
  }
  // The result is not tested, so even a NaN would be stored and reported with status 1.
  meanDifference = MeanTemperatureDifference(firstDifference, secondDifference);
  status = kStatusDone;
}

}  // namespace jq
