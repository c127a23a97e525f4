// FloatingPointGuard: runs a procedure body in the default floating-point environment and gives
// the host its own environment back, flags included.
//
// The host is a long-running solver that may call with a directed rounding mode, with
// floating-point exceptions unmasked (trapping), with flush-to-zero set, or (typical of Windows
// hosts) with the x87 unit at 53-bit precision. The procedures compute NaN and infinities on
// degenerate input by design and their results are fixed to the last bit in round-to-nearest, so
// every procedure call runs with round-to-nearest, all exceptions masked, flush-to-zero off, and
// on return the caller's rounding modes, masks, precision and exception flags are exactly what
// they were before the call: the flags a procedure raises are discarded.
//
// On x86-64 the guard works on the control registers directly. Reading MXCSR waits for every
// floating-point operation before it (its flags must include theirs), so the guard reads it once,
// on entry, loads the default control value only where the caller's differs, and on exit loads the
// saved value unconditionally: a load costs little when only flags or rounding change, and it
// brings back the caller's flags without a second read.
//
// Double arithmetic runs on the SSE unit; the x87 unit serves only long double code, which the
// library has none of, and parts of some C runtimes. What the guard does with it depends on what
// the body can run (X87Use), declared per procedure frame:
// - kNone: no x87 instruction; the x87 unit is left alone and costs nothing.
// - kConversions: x87 loads and stores only (mingw-w64's formatted output turns a double into a
//   long double with `fldl` for %e, %f and %g). A load raises at most the denormal-operand flag
//   (of a subnormal double) or the invalid flag (of a signalling NaN), and traps only where the
//   caller unmasked them; so the x87 unit is masked and its flags kept exactly only when the
//   caller's x87 control word is not the default. With the default, formatting a subnormal double
//   would leave the denormal-operand flag raised: a body declared so formats no double today.
// - kArithmetic: x87 arithmetic (mingw-w64's pow, log, and cbrt through ldexp). Its status flags
//   are kept exactly on every call, since a flag raised there would reach the caller's
//   fetestexcept.
// Other processors save the whole environment, install the default one and restore the saved one.
#ifndef JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_
#define JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_

#include <cfenv>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define JQ_GUARD_X86 1
#else
#define JQ_GUARD_X86 0
#endif

namespace jq {

// The x87 code a procedure body can run, from the least to the most the guard must do about it.
enum class X87Use { kNone, kConversions, kArithmetic };

#if JQ_GUARD_X86
namespace fp_detail {

// MXCSR: bits 0-5 are the exception flags; 0x1F80 is all exceptions masked, round to nearest,
// no flush-to-zero, no denormals-are-zero. x87 control word 0x037F: all masked, 64-bit
// precision, round to nearest; bits 0-5 of the x87 status word are its exception flags.
inline constexpr unsigned kSseFlags = 0x3Fu;
inline constexpr unsigned kSseDefault = 0x1F80u;
inline constexpr unsigned short kX87Default = 0x037Fu;
inline constexpr unsigned short kX87Flags = 0x3Fu;
// What fnclex clears: the flags, stack fault (6), exception summary (7) and busy (15) bits.
inline constexpr unsigned short kX87Exceptions = 0x80FFu;

inline unsigned short X87Control() noexcept {
  unsigned short control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}
inline unsigned short X87Status() noexcept {
  unsigned short status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  return status;
}
inline void LoadX87Control(unsigned short control) noexcept {
  __asm__ volatile("fldcw %0" : : "m"(control));
}
// The body raised x87 flags: puts back the caller's flags and control word together.
void RestoreX87(unsigned short control, unsigned short status) noexcept;

// The x87 half of the guard, for bodies that can run x87 code.
template <X87Use use>
class X87Guard {
 public:
  X87Guard() noexcept : control_(X87Control()) {
    if (!Tracked()) return;
    status_ = X87Status();
    if (control_ != kX87Default) LoadX87Control(kX87Default);
  }
  ~X87Guard() {
    if (!Tracked()) return;
    if ((X87Status() & kX87Flags) == (status_ & kX87Flags)) {
      if (control_ != kX87Default) LoadX87Control(control_);
    } else if ((status_ & kX87Exceptions) == 0) {
      // The caller had no flag raised: clearing them all is exact, and far cheaper than
      // rewriting the environment.
      __asm__ volatile("fnclex");
      if (control_ != kX87Default) LoadX87Control(control_);
    } else {
      RestoreX87(control_, status_);
    }
  }
  X87Guard(const X87Guard&) = delete;
  X87Guard& operator=(const X87Guard&) = delete;

 private:
  bool Tracked() const noexcept { return use == X87Use::kArithmetic || control_ != kX87Default; }

  unsigned short control_;
  unsigned short status_ = 0;  // read only when Tracked()
};

template <>
class X87Guard<X87Use::kNone> {
 public:
  X87Guard() noexcept = default;
  X87Guard(const X87Guard&) = delete;
  X87Guard& operator=(const X87Guard&) = delete;
};

}  // namespace fp_detail
#endif

template <X87Use x87>
class FloatingPointGuard {
 public:
#if JQ_GUARD_X86
  FloatingPointGuard() noexcept : sse_(_mm_getcsr()) {
    if ((sse_ & ~fp_detail::kSseFlags) != fp_detail::kSseDefault) {
      _mm_setcsr(fp_detail::kSseDefault);
    }
  }
  ~FloatingPointGuard() { _mm_setcsr(sse_); }
#else
  FloatingPointGuard() noexcept {
    std::fegetenv(&caller_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~FloatingPointGuard() { std::fesetenv(&caller_); }
#endif

  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

 private:
#if JQ_GUARD_X86
  unsigned sse_;
  [[no_unique_address]] fp_detail::X87Guard<x87> x87_;
#else
  std::fenv_t caller_;
#endif
};

}  // namespace jq

#endif  // JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_
