// The host-interface entries called directly, as the library's own code sees them.
#include "interface/host_initialisation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/host_entry_checks.h"

namespace jqtest {
namespace {

const HostEntries kDirect{&QZInitialize, &GetDLLInitializationData, &RegisterDummyOptionsHandler};

// The "threadsafe" style re-runs this binary for the child, so the child starts from the state
// the library has at load, whatever the tests before it did.
TEST(HostInitialisationDeathTest, FreshStateIsAllZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CheckFreshlyLoaded(kDirect);
        const bool ok = !::testing::Test::HasFailure() && jq::StoredPrintHandler() == nullptr;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HostInitialisation, AcceptsVersionsOneToThreeAndCopiesWholeRecord) {
  CheckRecordVersions(kDirect);
}

TEST(HostInitialisation, StoresThePrintHandlerOfAnAcceptedRecordOnly) {
  RecordingPrintHandler first, second;
  const DLLInitializationData accepted = Record(1, 0, &first, nullptr, 0);
  ASSERT_EQ(QZInitialize(&accepted), 1);
  EXPECT_EQ(jq::StoredPrintHandler(), &first);
  const DLLInitializationData rejected = Record(4, 0, &second, nullptr, 0);
  ASSERT_EQ(QZInitialize(&rejected), 0);
  EXPECT_EQ(jq::StoredPrintHandler(), &first);
  // Registration leaves the print handler alone.
  ASSERT_EQ(RegisterDummyOptionsHandler(nullptr), 1);
  EXPECT_EQ(jq::StoredPrintHandler(), &first);
  const DLLInitializationData none = Record(2, 0, nullptr, nullptr, 0);
  ASSERT_EQ(QZInitialize(&none), 1);
  EXPECT_EQ(jq::StoredPrintHandler(), nullptr);
}

TEST(HostInitialisation, AcceptsItsOwnCopyHandedBack) {
  RecordingPrintHandler handler;
  const DLLInitializationData record = Record(2, 0, &handler, nullptr, 77);
  ASSERT_EQ(QZInitialize(&record), 1);
  ASSERT_EQ(QZInitialize(GetDLLInitializationData()), 1);
  EXPECT_EQ(jq::StoredPrintHandler(), &handler);
  EXPECT_EQ(GetDLLInitializationData()->version, 2);
  EXPECT_EQ(GetDLLInitializationData()->extra, record.extra);
}

TEST(HostInitialisation, RegistrationChainsThePreviousHandler) {
  CheckRegistrationAfterInitialisation(kDirect);
}

TEST(HostInitialisation, RegistrationKeepsANonzeroVersion) {
  CheckRegistrationKeepsVersion(kDirect);
}

TEST(ProxyOptionsHandler, AsksPreviousFirstThenDummy) { CheckProxyChain(kDirect); }

TEST(ProxyOptionsHandler, NeverConsultsItself) { CheckProxyNeverConsultsItself(kDirect); }

}  // namespace
}  // namespace jqtest
