// The guard itself, around arithmetic that raises exceptions on both x86 units: whatever the
// caller's state, the guarded code runs in the default environment without trapping, and the
// caller's control words, its whole x87 status word and its SSE exception flags come back exactly.
// (With the x87 unit in its default, all-masked state its flags are deliberately not tracked;
// the SSE flags always are.)
#include "interface/floating_point_guard.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>

#include "tests/fp_state.h"

namespace jq {
namespace {

#if defined(__x86_64__) || defined(_M_X64)

unsigned short X87Status() {
  unsigned short status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  return status;
}
void LoadX87Control(unsigned short control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

// Divides by zero on the SSE unit and on the x87 unit (long double); returns both results.
struct Quotients {
  double sse;
  long double x87;
};
Quotients DivideByZero() {
  volatile double zero = 0.0;
  volatile long double longZero = 0.0L;
  return {1.0 / zero, 1.0L / longZero};
}

struct CallerState {
  const char* name;
  unsigned short x87Control;
  bool raiseFlagsBefore;
};

TEST(FloatingPointGuard, CallerStateComesBackAroundFaultingArithmetic) {
  const CallerState states[] = {
      {"53-bit precision", 0x027Fu, false},
      {"x87 division by zero unmasked", 0x037Bu, false},
      {"53-bit precision, flags raised before", 0x027Fu, true},
  };
  for (const CallerState& state : states) {
    SCOPED_TRACE(state.name);
    jqtest::ResetFpEnvironment();
    ASSERT_TRUE(jqtest::UnmaskExceptions(jqtest::kTrappedExceptions));
    LoadX87Control(state.x87Control);
    if (state.raiseFlagsBefore) {
      volatile long double tiny = std::numeric_limits<long double>::min();
      tiny = tiny * tiny;  // x87 underflow and inexact, masked on the x87 side
      (void)tiny;
    }
    const jqtest::FpState before = jqtest::ReadFpState();
    const unsigned short x87StatusBefore = X87Status();

    Quotients q{};
    {
      const FloatingPointGuard guard;
      const jqtest::FpState inside = jqtest::ReadFpState();
      EXPECT_EQ(inside.sse & ~0x3Fu, 0x1F80u);
      EXPECT_EQ(inside.x87, 0x037Fu);
      q = DivideByZero();  // traps here unless the guard masked both units
    }
    const jqtest::FpState after = jqtest::ReadFpState();
    const unsigned short x87StatusAfter = X87Status();
    // The next x87 instruction would trap on a flag left pending under an unmasked exception.
    volatile long double probe = 2.0L;
    probe = probe * probe;
    jqtest::ResetFpEnvironment();

    EXPECT_EQ(q.sse, std::numeric_limits<double>::infinity());
    EXPECT_EQ(q.x87, std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(after.SameControl(before)) << std::hex << before.x87 << " -> " << after.x87;
    EXPECT_EQ(after.SseFlags(), before.SseFlags());
    // The whole status word: flags, summary and busy bits, condition codes and stack top.
    EXPECT_EQ(x87StatusAfter, x87StatusBefore)
        << std::hex << x87StatusBefore << " -> " << x87StatusAfter;
  }
}

#endif

}  // namespace
}  // namespace jq
