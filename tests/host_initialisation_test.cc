// The host-interface entries as the library's own code sees them, each test on a library state
// of its own, zero as at load.
#include "interface/host_initialisation.h"

#include <gtest/gtest.h>

#include "tests/host_entry_checks.h"

namespace jqtest {
namespace {

class HostInitialisation : public ::testing::Test {
 protected:
  jq::HostInitialisation host_;
  jq::MessageState messages_;
  const HostEntries entries_{
      [this](const DLLInitializationData* record) {
        return jq::Initialize(host_, messages_, record);
      },
      [this] { return &host_.recordCopy; },
      [this](VRKOptionsHandler* handler) { return jq::RegisterDummyHandler(host_, handler); }};
};

using ProxyOptionsHandler = HostInitialisation;

TEST_F(HostInitialisation, FreshStateIsAllZero) {
  CheckFreshlyLoaded(entries_);
  EXPECT_EQ(messages_.printHandler, nullptr);
}

TEST_F(HostInitialisation, AcceptsVersionsOneToThreeAndCopiesWholeRecord) {
  CheckRecordVersions(entries_);
}

// The print handler goes to the message engine, which reads it at the start of every message.
TEST_F(HostInitialisation, HandsThePrintHandlerOfAnAcceptedRecordOnlyToTheMessages) {
  RecordingPrintHandler first, second;
  const DLLInitializationData accepted = Record(1, 0, &first, nullptr, 0);
  ASSERT_EQ(entries_.initialize(&accepted), 1);
  EXPECT_EQ(messages_.printHandler, &first);
  const DLLInitializationData rejected = Record(4, 0, &second, nullptr, 0);
  ASSERT_EQ(entries_.initialize(&rejected), 0);
  EXPECT_EQ(messages_.printHandler, &first);
  // Registration leaves the print handler alone.
  ASSERT_EQ(entries_.registerDummy(nullptr), 1);
  EXPECT_EQ(messages_.printHandler, &first);
  const DLLInitializationData none = Record(2, 0, nullptr, nullptr, 0);
  ASSERT_EQ(entries_.initialize(&none), 1);
  EXPECT_EQ(messages_.printHandler, nullptr);
}

TEST_F(HostInitialisation, AcceptsItsOwnCopyHandedBack) {
  RecordingPrintHandler handler;
  const DLLInitializationData record = Record(2, 0, &handler, nullptr, 77);
  ASSERT_EQ(entries_.initialize(&record), 1);
  ASSERT_EQ(entries_.initialize(entries_.data()), 1);
  EXPECT_EQ(messages_.printHandler, &handler);
  EXPECT_EQ(entries_.data()->version, 2);
  EXPECT_EQ(entries_.data()->extra, record.extra);
}

TEST_F(HostInitialisation, RegistrationChainsThePreviousHandler) {
  CheckRegistrationAfterInitialisation(entries_);
}

TEST_F(HostInitialisation, RegistrationKeepsANonzeroVersion) {
  CheckRegistrationKeepsVersion(entries_);
}

TEST_F(ProxyOptionsHandler, AsksPreviousFirstThenDummy) { CheckProxyChain(entries_); }

TEST_F(ProxyOptionsHandler, NeverConsultsItself) { CheckProxyNeverConsultsItself(entries_); }

}  // namespace
}  // namespace jqtest
