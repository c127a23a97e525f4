// Every export is declared noexcept, so no C++ exception can cross into the host: checked at
// compile time on the public header's declarations. The definitions see those declarations, and
// a definition whose exception specification differs from its declaration does not compile.
#include <type_traits>

#include "interface/JqProc.h"

namespace {

template <class Function>
constexpr bool kNoexcept = false;
template <class Result, class... Arguments>
constexpr bool kNoexcept<Result(Arguments...) noexcept> = true;

static_assert(kNoexcept<decltype(VRK13_TLV_LMTD)>);
static_assert(kNoexcept<decltype(VRK13_SPHXCAPITAL)>);
static_assert(kNoexcept<decltype(SU55IF_SPHXAREA)>);
static_assert(kNoexcept<decltype(SU55IF_SPSPLINE)>);
static_assert(kNoexcept<decltype(QZInitialize)>);
static_assert(kNoexcept<decltype(GetDLLInitializationData)>);
static_assert(kNoexcept<decltype(RegisterDummyOptionsHandler)>);

// The check itself tells the two kinds of function apart.
static_assert(!kNoexcept<void(int)> && kNoexcept<void(int) noexcept>);

}  // namespace
