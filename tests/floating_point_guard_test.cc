// The guard itself, around code that raises exceptions on both x86 units: whatever the caller's
// state, the guarded code runs in the default environment without trapping, and the caller's
// control words, its whole x87 status word and its SSE exception flags come back exactly. Each x87
// declaration is tried with the code it admits: none, loads of a double (what formatted output
// does), or long double arithmetic. And the message engine's own use of the x87 unit, on which the
// spline frame's declaration rests.
#include "interface/floating_point_guard.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

#include "messages/su_print.h"
#include "tests/capture_stdout.h"
#include "tests/fp_state.h"

namespace jq {
namespace {

#if defined(__x86_64__) || defined(_M_X64)

constexpr unsigned short kX87Default = 0x037Fu;
constexpr unsigned short kX87Denormal = 0x02u;  // denormal-operand flag and mask bit

unsigned short X87Status() {
  unsigned short status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  return status;
}
unsigned short X87Flags() { return X87Status() & 0x3F; }
void LoadX87Control(unsigned short control) { __asm__ volatile("fldcw %0" : : "m"(control)); }
void ClearX87Flags() { __asm__ volatile("fnclex"); }

// Divides by zero on the SSE unit and, where `x87` allows it, loads a subnormal double onto the
// x87 unit (denormal operand) or divides by zero there too (long double). Returns the last result,
// as a double where no x87 code may run.
template <X87Use x87>
auto Faulting() {
  volatile double zero = 0.0;
  volatile double sse = 1.0 / zero;
  if constexpr (x87 == X87Use::kNone) {
    return static_cast<double>(sse);
  } else if constexpr (x87 == X87Use::kConversions) {
    volatile double tiny = std::numeric_limits<double>::denorm_min();
    volatile long double loaded = tiny;
    return static_cast<long double>(loaded);
  } else {
    volatile long double longZero = 0.0L;
    return 1.0L / longZero;
  }
}

struct CallerState {
  const char* name;
  bool sseTraps;  // invalid, division by zero and overflow unmasked on the SSE unit
  unsigned short x87Control;
  bool raiseFlagsBefore;
};

const CallerState kCallerStates[] = {
    {"default", false, kX87Default, false},
    {"default, flags raised before", false, kX87Default, true},
    {"SSE traps", true, kX87Default, false},
    {"SSE traps, 53-bit precision", true, 0x027Fu, false},
    {"SSE traps, x87 division by zero and denormal operand unmasked", true, 0x0379u, false},
    {"SSE traps, 53-bit precision, flags raised before", true, 0x027Fu, true},
};

// Runs Faulting<x87> under the guard from each caller state and checks what the guard promises.
template <X87Use x87>
void CheckGuard(decltype(Faulting<x87>()) expected) {
  for (const CallerState& state : kCallerStates) {
    SCOPED_TRACE(state.name);
    jqtest::ResetFpEnvironment();
    if (state.sseTraps) {
      ASSERT_TRUE(jqtest::UnmaskExceptions(jqtest::kTrappedExceptions));
    }
    LoadX87Control(state.x87Control);
    if (state.raiseFlagsBefore) {
      volatile long double tiny = std::numeric_limits<long double>::min();
      tiny = tiny * tiny;  // x87 underflow and inexact, masked on the x87 side
      volatile double sseTiny = std::numeric_limits<double>::min();
      sseTiny = sseTiny * sseTiny;  // SSE underflow and inexact, masked on the SSE side
      (void)tiny, (void)sseTiny;
    }
    const jqtest::FpState before = jqtest::ReadFpState();
    const unsigned short x87StatusBefore = X87Status();

    decltype(Faulting<x87>()) result = 0;
    jqtest::FpState inside;
    {
      const FloatingPointGuard<x87> guard;
      inside = jqtest::ReadFpState();
      result = Faulting<x87>();  // traps here unless the guard masked what the code can raise
    }
    const jqtest::FpState after = jqtest::ReadFpState();
    const unsigned short x87StatusAfter = X87Status();
    // The next x87 instruction would trap on a flag left pending under an unmasked exception.
    volatile long double probe = 2.0L;
    probe = probe * probe;
    jqtest::ResetFpEnvironment();

    EXPECT_EQ(result, expected);
    EXPECT_EQ(inside.sse & ~0x3Fu, 0x1F80u);
    // The body starts with no SSE flag the caller had not raised: none is raised by the guard.
    EXPECT_EQ(inside.SseFlags() & ~before.SseFlags(), 0) << std::hex << inside.sse;
    // A body without x87 code runs under the caller's x87 control word, untouched.
    EXPECT_EQ(inside.x87, x87 == X87Use::kNone ? state.x87Control : kX87Default)
        << std::hex << inside.x87;
    EXPECT_TRUE(after.SameControl(before)) << std::hex << before.x87 << " -> " << after.x87;
    EXPECT_EQ(after.SseFlags(), before.SseFlags());
    // The whole status word: flags, summary and busy bits, condition codes and stack top.
    EXPECT_EQ(x87StatusAfter, x87StatusBefore)
        << std::hex << x87StatusBefore << " -> " << x87StatusAfter;
  }
}

TEST(FloatingPointGuard, NoX87CodeLeavesTheX87UnitAlone) {
  CheckGuard<X87Use::kNone>(std::numeric_limits<long double>::infinity());
}

TEST(FloatingPointGuard, X87LoadsRunMaskedUnderACallersNonDefaultControl) {
  // With the default x87 control word the denormal-operand flag of the load is not tracked: the
  // declaration is for bodies whose only x87 code is formatted output of doubles (below).
  jqtest::ResetFpEnvironment();
  ClearX87Flags();
  {
    const FloatingPointGuard<X87Use::kConversions> guard;
    EXPECT_EQ(static_cast<double>(Faulting<X87Use::kConversions>()),
              std::numeric_limits<double>::denorm_min());
  }
  EXPECT_EQ(X87Flags(), kX87Denormal);
  jqtest::ResetFpEnvironment();
  // The rows with a non-default control word are those the guard keeps exactly.
  for (const CallerState& state : kCallerStates) {
    if (state.x87Control == kX87Default) continue;
    SCOPED_TRACE(state.name);
    jqtest::ResetFpEnvironment();
    LoadX87Control(state.x87Control);
    if (state.raiseFlagsBefore) {
      volatile long double tiny = std::numeric_limits<long double>::min();
      tiny = tiny * tiny;
      (void)tiny;
    }
    const unsigned short control = jqtest::ReadFpState().x87;
    const unsigned short statusBefore = X87Status();
    long double loaded = 0;
    {
      const FloatingPointGuard<X87Use::kConversions> guard;
      EXPECT_EQ(jqtest::ReadFpState().x87, kX87Default);
      volatile double tiny = std::numeric_limits<double>::denorm_min();
      volatile long double wide = tiny;
      loaded = wide;
    }
    const unsigned short statusAfter = X87Status();
    const unsigned short controlAfter = jqtest::ReadFpState().x87;
    volatile long double probe = 2.0L;
    probe = probe * probe;
    jqtest::ResetFpEnvironment();
    EXPECT_EQ(static_cast<double>(loaded), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(controlAfter, control);
    EXPECT_EQ(statusAfter, statusBefore) << std::hex << statusBefore << " -> " << statusAfter;
  }
}

TEST(FloatingPointGuard, X87ArithmeticIsGuardedFromEveryCallerState) {
  CheckGuard<X87Use::kArithmetic>(std::numeric_limits<long double>::infinity());
}

// What formatting a message does on the x87 unit, from clear flags: whether it runs x87 code at all
// (as the processor records it) and which flags it raises. glibc formats every value on SSE;
// mingw-w64's C99 formatted output loads a double onto the x87 unit for %e, %f and %g, which
// raises the denormal-operand flag for a subnormal value and nothing else: the load is exact.
// Integers and texts never reach the x87 unit, and no procedure's message formats a double.
TEST(FloatingPointGuard, MessageEngineRunsAtMostX87LoadsOfDoubles) {
  const double subnormal = std::numeric_limits<double>::denorm_min();
  const double quietNaN = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const double third = 1.0 / 3.0;
  const std::int32_t count = 42;
  const std::int64_t wide = -7;
  const char* const text = "pSpline";
#if defined(_WIN32)
  constexpr bool kDoublesOnX87 = true;
#else
  constexpr bool kDoublesOnX87 = false;
#endif
  constexpr unsigned short kSubnormalLoad = kDoublesOnX87 ? kX87Denormal : 0;
  struct Case {
    const char* format;
    const void* argument;
    bool runsX87;
    unsigned short raised;
  };
  const Case cases[] = {
      {"Workspace size of %d specified", &count, false, 0},
      {"%I64d", &wide, false, 0},
      {"%s", text, false, 0},
      {"%e", &third, kDoublesOnX87, 0},
      {"%.17g", &third, kDoublesOnX87, 0},
      {"%f", &infinity, kDoublesOnX87, 0},
      {"%g", &quietNaN, kDoublesOnX87, 0},
      {"%e", &subnormal, kDoublesOnX87, kSubnormalLoad},
      {"%f", &subnormal, kDoublesOnX87, kSubnormalLoad},
  };
  const bool recorded = jqtest::X87InstructionsAreRecorded();
  MessageState messages;  // no print handler: lines go to standard output
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    jqtest::ResetFpEnvironment();
    ClearX87Flags();
    jqtest::CapturedStdout captured;
    SuPrint(messages, 0, c.format, c.argument, nullptr, nullptr, nullptr, nullptr);
    const unsigned short raised = X87Flags();
    const jqtest::X87Evidence evidence = jqtest::RunsX87Code(
        [&] { SuPrint(messages, 0, c.format, c.argument, nullptr, nullptr, nullptr, nullptr); });
    const std::string lines = captured.Finish();
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(raised, c.raised) << std::hex << raised;
    if (recorded && evidence != jqtest::X87Evidence::kLost) {
      EXPECT_EQ(evidence == jqtest::X87Evidence::kRan, c.runsX87);
    }
  }
  jqtest::ResetFpEnvironment();
}

#endif

}  // namespace
}  // namespace jq
