// The calling thread's floating-point control state, as a host sees it, for the tests and fuzz
// targets that prove a call leaves it alone: rounding mode, which exceptions trap, and (on x86)
// the raw SSE control/status register and x87 control word.
#ifndef JQPROC_TESTS_FP_STATE_H_
#define JQPROC_TESTS_FP_STATE_H_

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#if defined(_WIN32)
#include <float.h>
#endif

namespace jqtest {

// The exceptions a solver would unmask to catch bad arithmetic.
constexpr int kTrappedExceptions = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

struct FpState {
  int rounding = 0;
  unsigned sse = 0;        // MXCSR, flags included
  unsigned short x87 = 0;  // x87 control word (masks, precision, rounding)

  // Rounding mode and masks: the part a call must leave as it was.
  bool SameControl(const FpState& other) const {
    return rounding == other.rounding && (sse & ~0x3Fu) == (other.sse & ~0x3Fu) && x87 == other.x87;
  }
  int SseFlags() const { return static_cast<int>(sse & 0x3Fu); }
};

inline FpState ReadFpState() {
  FpState state;
  state.rounding = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
  state.sse = _mm_getcsr();
  __asm__ volatile("fnstcw %0" : "=m"(state.x87));
#endif
  return state;
}

// Unmasks `excepts` so that raising one traps. Returns false where the platform cannot.
inline bool UnmaskExceptions(int excepts) {
#if defined(__GLIBC__)
  return feenableexcept(excepts) != -1;
#elif defined(_WIN32)
  unsigned int mask = 0;
  if (excepts & FE_INVALID) mask |= _EM_INVALID;
  if (excepts & FE_DIVBYZERO) mask |= _EM_ZERODIVIDE;
  if (excepts & FE_OVERFLOW) mask |= _EM_OVERFLOW;
  unsigned int current = 0;
  _controlfp_s(&current, 0, 0);
  return _controlfp_s(&current, current & ~mask, _MCW_EM) == 0;
#else
  (void)excepts;
  return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// Where the last x87 instruction ran: the instruction pointer the x87 environment records for its
// last non-control instruction (control instructions such as fnstcw, fldcw, fnstsw and fnstenv
// leave it). MarkX87() points it into this code; if it points elsewhere after a call, the call
// ran x87 code. Some processors save the x87 state without it, so a context switch can clear it
// to 0: that reading proves nothing either way.
inline std::uint32_t LastX87Instruction() {
  struct {
    std::uint16_t control, reserved0, status, reserved1, tags, reserved2;
    std::uint32_t instruction;
    std::uint16_t selector, opcode;
    std::uint32_t operand;
    std::uint16_t operandSelector, reserved3;
  } environment;
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  __asm__ volatile("fldcw %0" : : "m"(environment.control));  // fnstenv masked everything
  return environment.instruction;
}
inline void MarkX87() { __asm__ volatile("fld1\n\tfstp %%st(0)" : : : "st"); }

enum class X87Evidence { kNone, kRan, kLost };

// Whether `run` executes x87 code, tried again while a context switch clears the record.
template <class Run>
X87Evidence RunsX87Code(Run&& run) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    MarkX87();
    const std::uint32_t mark = LastX87Instruction();
    run();
    const std::uint32_t last = LastX87Instruction();
    if (last == mark) return X87Evidence::kNone;
    if (last != 0) return X87Evidence::kRan;
  }
  return X87Evidence::kLost;
}

// False on a processor that does not record the last x87 instruction.
inline bool X87InstructionsAreRecorded() {
  return RunsX87Code([] {
           volatile long double value = 3.0L;
           value = value * value;
         }) == X87Evidence::kRan;
}
#endif

// Puts back the default environment: round to nearest, everything masked, flags clear. On x86
// the SSE control register is set as well: mingw-w64's fesetenv(FE_DFL_ENV) resets the x87 unit
// alone and leaves the SSE unit's rounding mode as it was.
inline void ResetFpEnvironment() {
  std::fesetenv(FE_DFL_ENV);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(0x1F80u);
#endif
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_FP_STATE_H_
