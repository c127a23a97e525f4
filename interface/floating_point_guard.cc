#include "interface/floating_point_guard.h"

namespace jq {

void FloatingPointGuard::EnterDefault() noexcept {
  std::fegetenv(&caller_);
  std::fesetenv(FE_DFL_ENV);
}

void FloatingPointGuard::RestoreCaller() noexcept { std::fesetenv(&caller_); }

}  // namespace jq
