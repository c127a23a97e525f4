// Finite-difference sensitivities of the area procedure: the derivatives a host obtains by
// calling the export again with one input raised by a small step, since the procedure hands none
// back. Columns: heatDuty, the four end temperatures and the two flows; rows: exchangerArea and
// totalShells.
#ifndef JQPROC_HOST_SENSITIVITIES_H_
#define JQPROC_HOST_SENSITIVITIES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/case_file.h"

namespace jq::host {

// The step: h = |x| * 1e-6 when |x| > 1, else h = 1e-6 (also for a NaN x), with 1e-6 in single
// precision widened to double (9.999999974752427e-07).
double SensitivityStep(double x);

struct SensitivityColumn {
  std::string_view input;  // slot name
  double x;                // the base value
  double h;                // the step
  // (perturbed - base) / h per output slot; empty when either call left that output unwritten.
  std::vector<std::optional<double>> entries;
};

// One input's exact partials of the area call's outputs, as JqCore's derivative entry gives
// them: the slot name (an array entry as "hotTemperature(k)", k from 1), its value and the
// partial of each output slot (exchangerArea, totalShells).
struct DerivativeColumn {
  std::string input;
  double x;
  std::vector<double> entries;
};

// The exact partials of one call, or why there are none.
struct CallDerivatives {
  std::vector<DerivativeColumn> columns;  // every input, in JqCore's order
  std::string none;                       // empty when columns are given
};

// The inputs perturbed, in column order.
std::vector<std::string_view> SensitivityInputs();

// One base call (callMode 0) of the area export at `procedure` with the inputs of `call`, then one
// call per column with that slot replaced by x + h. `c` must be an SU55IF_SPHXAREA case.
std::vector<SensitivityColumn> AreaSensitivities(const Case& c, const CaseCall& call,
                                                 void* procedure);

}  // namespace jq::host

#endif  // JQPROC_HOST_SENSITIVITIES_H_
