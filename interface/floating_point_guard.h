// FloatingPointGuard: runs a procedure body in the default floating-point environment and gives
// the host its own environment back, flags included.
//
// The host is a long-running solver that may call with a directed rounding mode, with
// floating-point exceptions unmasked (trapping), with flush-to-zero set, or (typical of Windows
// hosts) with the x87 unit at 53-bit precision. The procedures compute NaN and infinities on
// degenerate input by design and their results are fixed to the last bit in round-to-nearest, so
// every procedure call runs with round-to-nearest, all exceptions masked, flush-to-zero off and
// 64-bit x87 precision, and on return the caller's rounding modes, masks, precision and exception
// flags are exactly what they were before the call: the flags a procedure raises are discarded.
//
// On x86-64 the guard works on the two control registers directly, so every host setting is
// cheap: it reads the SSE control/status register and the x87 control word, loads a default
// control value only where the caller's differs, and on return writes back only what changed.
// Double arithmetic runs on the SSE unit; the x87 unit serves only long double code, which the
// library has none of, and some C runtimes' mathematical functions. Its status flags are kept
// exactly when the caller's x87 control word is not the default, where a flag the library left
// pending could trap at the caller's next x87 instruction; with the default (everything masked)
// they are not tracked, which saves reading the x87 status word twice per call. On Windows they
// are always tracked: mingw-w64's mathematical functions (pow among them) compute on the x87
// unit, so their flags would otherwise reach the caller's fetestexcept. Other processors
// save the whole environment, install the default one and restore the saved one on return.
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

class FloatingPointGuard {
 public:
#if JQ_GUARD_X86
  FloatingPointGuard() noexcept : sse_(_mm_getcsr()), x87Control_(X87Control()) {
    if ((sse_ & ~kSseFlags) != kSseDefault) _mm_setcsr(kSseDefault);
    if (TracksX87()) x87Status_ = X87Status();
    if (x87Control_ != kX87Default) LoadX87Control(kX87Default);
  }

  ~FloatingPointGuard() {
    if (_mm_getcsr() != sse_) _mm_setcsr(sse_);
    if (TracksX87()) {
      if ((X87Status() & kX87Flags) != (x87Status_ & kX87Flags)) {
        RestoreX87();
      } else if (x87Control_ != kX87Default) {
        LoadX87Control(x87Control_);
      }
    }
  }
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
  // MXCSR: bits 0-5 are the exception flags; 0x1F80 is all exceptions masked, round to nearest,
  // no flush-to-zero, no denormals-are-zero. x87 control word 0x037F: all masked, 64-bit
  // precision, round to nearest; bits 0-5 of the x87 status word are its exception flags.
  static constexpr unsigned kSseFlags = 0x3Fu;
  static constexpr unsigned kSseDefault = 0x1F80u;
  static constexpr unsigned short kX87Default = 0x037Fu;
  static constexpr unsigned short kX87Flags = 0x3Fu;
#if defined(_WIN32)
  static constexpr bool kAlwaysTrackX87 = true;  // the C runtime's math uses the x87 unit
#else
  static constexpr bool kAlwaysTrackX87 = false;
#endif

  bool TracksX87() const noexcept { return kAlwaysTrackX87 || x87Control_ != kX87Default; }

  static unsigned short X87Control() noexcept {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
  }
  static unsigned short X87Status() noexcept {
    unsigned short status;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    return status;
  }
  static void LoadX87Control(unsigned short control) noexcept {
    __asm__ volatile("fldcw %0" : : "m"(control));
  }
  // The body raised x87 flags: puts back the caller's flags and control word together.
  void RestoreX87() noexcept;

  unsigned sse_;
  unsigned short x87Control_;
  unsigned short x87Status_ = 0;  // read only when TracksX87()
#else
  std::fenv_t caller_;
#endif
};

}  // namespace jq

#endif  // JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_
