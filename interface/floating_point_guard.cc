#include "interface/floating_point_guard.h"

namespace jq {

#if JQ_GUARD_X86
void FloatingPointGuard::RestoreX87() noexcept {
  // The 28-byte x87 environment: control word at byte 0, status word at byte 4. Its exception
  // flags become the caller's; the summary bit (7) and busy bit (15) follow them, so no flag that
  // the caller's unmasked exceptions would turn into a trap is left pending by the library.
  unsigned short environment[14];
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  unsigned short status = static_cast<unsigned short>(environment[2] & ~0x80FFu);
  status = static_cast<unsigned short>(status | (x87Status_ & 0x80FFu));
  environment[0] = x87Control_;
  environment[2] = status;
  __asm__ volatile("fldenv %0" : : "m"(environment));
}
#endif

}  // namespace jq
