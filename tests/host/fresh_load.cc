// The host-interface entries of a library nothing has called yet: the only test of its program,
// so the library it loads is as fresh as the modelling host finds it.
#include <gtest/gtest.h>

#include "tests/host/test_host.h"
#include "tests/host_entry_checks.h"

namespace jqtest {
namespace {

using InitializeEntry = std::int32_t(const DLLInitializationData*) noexcept;
using DataEntry = DLLInitializationData*() noexcept;
using RegisterEntry = std::int32_t(VRKOptionsHandler*) noexcept;

TEST(FreshlyLoaded, CopyIsAllZeroAndTheFirstRegistrationGivesVersionOne) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
  const HostEntries entries{Export<InitializeEntry>("QZInitialize"),
                            Export<DataEntry>("GetDLLInitializationData"),
                            Export<RegisterEntry>("RegisterDummyOptionsHandler")};
  ASSERT_TRUE(entries.initialize && entries.data && entries.registerDummy);
  CheckFreshlyLoaded(entries);
}

}  // namespace
}  // namespace jqtest
