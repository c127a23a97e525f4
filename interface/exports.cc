// The export layer: the one instance of the library's lasting state, the export table (each
// exported procedure is the frame of its body, declared by its slot layout) and the three
// host-interface entries.
#include "interface/JqProc.h"
#include "interface/area_body.h"
#include "interface/capital_cost_body.h"
#include "interface/host_initialisation.h"
#include "interface/library_state.h"
#include "interface/mean_temperature_difference_body.h"
#include "interface/procedure_frame.h"
#include "interface/spline_body.h"

namespace jq {
namespace {

// Zero at load and kept until the library is unloaded; the only mutable object of the library
// that outlives a call.
constinit LibraryState library;

// The bodies that keep state between calls, given the library's.
void LibraryAreaBody(const AreaSlots& slots) noexcept { AreaBody(library.zones, slots); }

void LibrarySplineBody(const JqInteger& pointCount, const double* ordinates,
                       const JqInteger& ordinateCount, const double* abscissas,
                       const JqInteger& abscissaCount, const double& xEval, const char* method,
                       double& yEval, JqInteger& status, double* work, const JqInteger& workLength,
                       double* derivatives, const JqInteger& leadingDimension,
                       const JqInteger& callMode) {
  SplineBody(library.spline, library.messages, pointCount, ordinates, ordinateCount, abscissas,
             abscissaCount, xEval, method, yEval, status, work, workLength, derivatives,
             leadingDimension, callMode);
}

// The x87 code a body can run. The procedures' arithmetic, their cube roots, logarithms, powers
// and tanh included (math/), is SSE code alone; only formatted output goes through the x87 unit,
// on Windows: mingw-w64's loads a double onto it for %e, %f and %g (glibc's runs on SSE).
constexpr X87Use kArithmeticOnly = X87Use::kNone;
#if defined(_WIN32)
constexpr X87Use kFormattedOutput = X87Use::kConversions;
#else
constexpr X87Use kFormattedOutput = X87Use::kNone;
#endif

using MeanTemperatureDifferenceFrame =
    Vrk13Frame<&MeanTemperatureDifferenceBody, Slots<slot::Real, slot::Real>, 1, kArithmeticOnly>;

using CapitalCostFrame =
    Vrk13Frame<&CapitalCostBody,
               Slots<slot::Integer, slot::Integer, slot::Real, slot::Real, slot::Real, slot::Real,
                     slot::Real, slot::Real, slot::Real, slot::Real>,
               2, kArithmeticOnly>;

// Slots 1-8 are the curve and band arrays, slot 11 the coefficient source; the rest are reals.
using AreaFrame =
    Su55ifFrame<&LibraryAreaBody,
                Slots<slot::RealArray, slot::RealArray, slot::RealArray, slot::RealArray,
                      slot::RealArray, slot::RealArray, slot::RealArray, slot::RealArray,
                      slot::Real, slot::Real, slot::Integer, slot::Real, slot::Real, slot::Real,
                      slot::Real, slot::Real, slot::Real, slot::Real, slot::Real>,
                2, Workspace::kUnused, kArithmeticOnly, AreaSlots>;

using SplineFrame =
    Su55ifFrame<&LibrarySplineBody,
                Slots<slot::Integer, slot::RealArray, slot::RealArray, slot::Real, slot::Text>, 1,
                Workspace::kUsed, kFormattedOutput>;

}  // namespace
}  // namespace jq

JQ_DEFINE_VRK13(VRK13_TLV_LMTD, jq::MeanTemperatureDifferenceFrame)
JQ_DEFINE_VRK13(VRK13_SPHXCAPITAL, jq::CapitalCostFrame)
JQ_DEFINE_SU55IF(SU55IF_SPHXAREA, jq::AreaFrame)
JQ_DEFINE_SU55IF(SU55IF_SPSPLINE, jq::SplineFrame)

extern "C" {

std::int32_t QZInitialize(const DLLInitializationData* record) noexcept {
  return jq::Initialize(jq::library.host, jq::library.messages, record);
}

DLLInitializationData* GetDLLInitializationData() noexcept { return &jq::library.host.recordCopy; }

std::int32_t RegisterDummyOptionsHandler(VRKOptionsHandler* handler) noexcept {
  return jq::RegisterDummyHandler(jq::library.host, handler);
}

}  // extern "C"
