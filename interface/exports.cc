// The export table: each exported procedure is the frame of its body, declared by its slot
// layout. The host-interface entries live with the state they manage.
#include "interface/area_body.h"
#include "interface/capital_cost_body.h"
#include "interface/mean_temperature_difference_body.h"
#include "interface/procedure_frame.h"
#include "spline/spline_procedure.h"

namespace jq {
namespace {

// The x87 code the C runtime runs under a body. mingw-w64's pow and log compute on the x87 unit,
// its cbrt scales its result with ldexp, which multiplies there (fscale), and its formatted output
// loads a double onto it for %e, %f and %g. glibc runs all of these on SSE alone.
#if defined(_WIN32)
constexpr X87Use kRuntimeMath = X87Use::kArithmetic;
constexpr X87Use kFormattedOutput = X87Use::kConversions;
#else
constexpr X87Use kRuntimeMath = X87Use::kNone;
constexpr X87Use kFormattedOutput = X87Use::kNone;
#endif

using MeanTemperatureDifferenceFrame =
    Vrk13Frame<&MeanTemperatureDifferenceBody, Slots<slot::Real, slot::Real>, 1, kRuntimeMath>;

using CapitalCostFrame =
    Vrk13Frame<&CapitalCostBody,
               Slots<slot::Integer, slot::Integer, slot::Real, slot::Real, slot::Real,
                     slot::Real, slot::Real, slot::Real, slot::Real, slot::Real>,
               2, kRuntimeMath>;

// Slots 1-8 are the curve and band arrays, slot 11 the coefficient source; the rest are reals.
using AreaFrame =
    Su55ifFrame<&AreaBody,
                Slots<slot::RealArray, slot::RealArray, slot::RealArray, slot::RealArray,
                      slot::RealArray, slot::RealArray, slot::RealArray, slot::RealArray,
                      slot::Real, slot::Real, slot::Integer, slot::Real, slot::Real, slot::Real,
                      slot::Real, slot::Real, slot::Real, slot::Real, slot::Real>,
                2, Workspace::kUnused, kRuntimeMath>;

using SplineFrame =
    Su55ifFrame<&SplineProcedure,
                Slots<slot::Integer, slot::RealArray, slot::RealArray, slot::Real, slot::Text>, 1,
                Workspace::kUsed, kFormattedOutput>;

}  // namespace
}  // namespace jq

JQ_DEFINE_VRK13(VRK13_TLV_LMTD, jq::MeanTemperatureDifferenceFrame)
JQ_DEFINE_VRK13(VRK13_SPHXCAPITAL, jq::CapitalCostFrame)
JQ_DEFINE_SU55IF(SU55IF_SPHXAREA, jq::AreaFrame)
JQ_DEFINE_SU55IF(SU55IF_SPSPLINE, jq::SplineFrame)
