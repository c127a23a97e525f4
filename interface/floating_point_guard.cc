#include "interface/floating_point_guard.h"

namespace jq::fp_detail {

#if JQ_GUARD_X86
void RestoreX87(unsigned short control, unsigned short status) noexcept {
  // The 28-byte x87 environment: control word at byte 0, status word at byte 4. Its exception
  // flags become the caller's; the summary bit (7) and busy bit (15) follow them, so no flag that
  // the caller's unmasked exceptions would turn into a trap is left pending by the library.
  unsigned short environment[14];
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  unsigned short restored = static_cast<unsigned short>(environment[2] & ~kX87Exceptions);
  restored = static_cast<unsigned short>(restored | (status & kX87Exceptions));
  environment[0] = control;
  environment[2] = restored;
  __asm__ volatile("fldenv %0" : : "m"(environment));
}
#endif

}  // namespace jq::fp_detail
