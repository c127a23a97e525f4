#include "interface/mean_temperature_difference_body.h"

#include "thermal/mean_temperature_difference.h"

namespace jq {

void MeanTemperatureDifferenceBody(const std::int64_t& callMode, const double& firstDifference,
                                   const double& secondDifference, double& meanDifference,
                                   std::int64_t& status) noexcept {
  // Only 0 and 4 are served: callMode with the bit of value 4 cleared must be zero.
  if ((callMode & ~std::int64_t{4}) != 0) {
    status = 4;
    return;
  }
  meanDifference = MeanTemperatureDifference(firstDifference, secondDifference);
  status = 1;
}

}  // namespace jq
