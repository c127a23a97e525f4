// A library that loads but is not JqProc: with JQ_FIXTURE_HOST_ENTRIES it exports the three host
// entries (accepting every record) and no procedure; without, it exports nothing.
#include "interface/JqProc.h"

#if defined(JQ_FIXTURE_HOST_ENTRIES)
namespace {
DLLInitializationData copy{};
}  // namespace

extern "C" JQ_EXPORT std::int32_t QZInitialize(const DLLInitializationData* record) noexcept {
  if (record != nullptr) copy = *record;
  return 1;
}
extern "C" JQ_EXPORT DLLInitializationData* GetDLLInitializationData() noexcept { return &copy; }
extern "C" JQ_EXPORT std::int32_t RegisterDummyOptionsHandler(VRKOptionsHandler*) noexcept {
  return 1;
}
#else
namespace {
[[maybe_unused]] int unexported = 0;
}  // namespace
#endif
