// The body VRK13_TLV_LMTD's frame binds: host slots in, MeanTemperatureDifference, host slots out.
#ifndef JQPROC_INTERFACE_MEAN_TEMPERATURE_DIFFERENCE_BODY_H_
#define JQPROC_INTERFACE_MEAN_TEMPERATURE_DIFFERENCE_BODY_H_

#include <cstdint>

namespace jq {

// callMode 0 and 4 write meanDifference and status 1; any other request gives status 4 and
// leaves meanDifference as it was.
void MeanTemperatureDifferenceBody(const std::int64_t& callMode, const double& firstDifference,
                                   const double& secondDifference, double& meanDifference,
                                   std::int64_t& status) noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_MEAN_TEMPERATURE_DIFFERENCE_BODY_H_
