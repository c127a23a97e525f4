// The spline's host slots: what SU55IF_SPSPLINE's frame hands over, turned into the spline's
// own calls.
#ifndef JQPROC_INTERFACE_SPLINE_SLOTS_H_
#define JQPROC_INTERFACE_SPLINE_SLOTS_H_

#include "interface/JqProc.h"
#include "messages/su_print.h"
#include "spline/spline_procedure.h"

namespace jq {

// The body of SU55IF_SPSPLINE, with the library's spline and message state. callMode 1 fits the
// points into the work vector (status 1, or 4 with a message); 0, 3 and 4 evaluate yEval at
// xEval (status 1, or 2 above the last knot), 3 and 4 also write row 1 of the derivative matrix
// (column stride leadingDimension) over columns 1 .. ordinateCount + abscissaCount + 3: the
// slope in the column of xEval, ordinateCount + abscissaCount + 2, and 0 in every other. A
// refused evaluation and any other callMode write status 4 and nothing else.
void SplineSlots(SplineState& state, MessageState& messages, const JqInteger& pointCount,
                 const double* ordinates, const JqInteger& ordinateCount, const double* abscissas,
                 const JqInteger& abscissaCount, const double& xEval, const char* method,
                 double& yEval, JqInteger& status, double* work, const JqInteger& workLength,
                 double* derivatives, const JqInteger& leadingDimension, const JqInteger& callMode);

}  // namespace jq

#endif  // JQPROC_INTERFACE_SPLINE_SLOTS_H_
