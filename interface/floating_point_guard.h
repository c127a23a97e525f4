// FloatingPointGuard: runs a procedure body in the default floating-point environment and gives
// the host its own environment back, flags included.
//
// The host is a long-running solver that may call with a directed rounding mode, with
// floating-point exceptions unmasked (trapping), or with flush-to-zero set. The procedures compute
// NaN and infinities on degenerate input by design and their results are fixed to the last bit
// in round-to-nearest, so every procedure call runs with round-to-nearest, all exceptions masked
// and flush-to-zero off, and on return the caller's rounding mode, masks and exception flags are
// exactly what they were before the call: the flags a procedure raises are discarded.
//
// On x86-64 the usual case is cheap: the host runs in the default environment already, so the
// guard reads the SSE control/status register and the x87 control word, and on return writes the
// SSE register back only when the body raised a flag. Double arithmetic on x86-64 runs on SSE;
// the x87 status flags are not restored on that path. Any other environment (and every other
// processor) takes the full path: save the whole environment, install the default one, restore
// the saved one on return.
#ifndef JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_
#define JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_

#include <cfenv>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define JQ_GUARD_SSE 1
#else
#define JQ_GUARD_SSE 0
#endif

namespace jq {

class FloatingPointGuard {
 public:
  FloatingPointGuard() noexcept {
#if JQ_GUARD_SSE
    sse_ = _mm_getcsr();
    fast_ = (sse_ & ~kSseFlags) == kSseDefault && X87Control() == kX87Default;
    if (fast_) return;
#endif
    EnterDefault();
  }

  ~FloatingPointGuard() {
#if JQ_GUARD_SSE
    if (fast_) {
      if (_mm_getcsr() != sse_) _mm_setcsr(sse_);
      return;
    }
#endif
    RestoreCaller();
  }

  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

 private:
  // Saves the caller's whole environment and installs the default one.
  void EnterDefault() noexcept;
  // Puts the saved environment back.
  void RestoreCaller() noexcept;

#if JQ_GUARD_SSE
  // MXCSR: bits 0-5 are the exception flags; 0x1F80 is all exceptions masked, round to nearest,
  // no flush-to-zero, no denormals-are-zero. x87 control word 0x037F: all masked, 64-bit
  // precision, round to nearest.
  static constexpr unsigned kSseFlags = 0x3Fu;
  static constexpr unsigned kSseDefault = 0x1F80u;
  static constexpr unsigned short kX87Default = 0x037Fu;

  static unsigned short X87Control() noexcept {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
  }

  unsigned sse_;
  bool fast_;
#endif
  std::fenv_t caller_;
};

}  // namespace jq

#endif  // JQPROC_INTERFACE_FLOATING_POINT_GUARD_H_
