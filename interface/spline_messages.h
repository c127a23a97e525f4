// The messages a refused spline fit sends the host, through the message engine.
#ifndef JQPROC_INTERFACE_SPLINE_MESSAGES_H_
#define JQPROC_INTERFACE_SPLINE_MESSAGES_H_

#include <cstdint>

#include "messages/su_print.h"
#include "spline/spline_procedure.h"

namespace jq {

// The refusal's message, as an ordinary message (kind 0) of two lines: for a work vector that is
// too short, naming workLength and the work the fit needs; for too many points, the point limit;
// for two equal abscissas, the two points' positions and the abscissa. The other refusals send
// none.
void SendSplineFitMessage(MessageState& messages, const SplineFitResult& fit,
                          std::int64_t workLength);

}  // namespace jq

#endif  // JQPROC_INTERFACE_SPLINE_MESSAGES_H_
