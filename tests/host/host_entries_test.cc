// The host-interface entries resolved by name from the loaded library, as the modelling host
// calls them. The freshly loaded library is checked by a program of its own, fresh_load.cc.
#include <gtest/gtest.h>

#include "tests/host/test_host.h"
#include "tests/host_entry_checks.h"

namespace jqtest {
namespace {

using InitializeEntry = std::int32_t(const DLLInitializationData*) noexcept;
using DataEntry = DLLInitializationData*() noexcept;
using RegisterEntry = std::int32_t(VRKOptionsHandler*) noexcept;

HostEntries LoadedEntries() {
  return {Export<InitializeEntry>("QZInitialize"), Export<DataEntry>("GetDLLInitializationData"),
          Export<RegisterEntry>("RegisterDummyOptionsHandler")};
}

class HostEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
    entries_ = LoadedEntries();
    ASSERT_NE(entries_.initialize, nullptr);
    ASSERT_NE(entries_.data, nullptr);
    ASSERT_NE(entries_.registerDummy, nullptr);
  }
  HostEntries entries_{};
};

TEST_F(HostEntriesTest, AcceptsVersionsOneToThreeAndCopiesWholeRecord) {
  CheckRecordVersions(entries_);
}

TEST_F(HostEntriesTest, RegistrationChainsThePreviousHandler) {
  CheckRegistrationAfterInitialisation(entries_);
}

TEST_F(HostEntriesTest, RegistrationKeepsANonzeroVersion) {
  CheckRegistrationKeepsVersion(entries_);
}

TEST_F(HostEntriesTest, ProxyAsksPreviousFirstThenDummy) { CheckProxyChain(entries_); }

TEST_F(HostEntriesTest, ProxyNeverConsultsItself) { CheckProxyNeverConsultsItself(entries_); }

}  // namespace
}  // namespace jqtest
