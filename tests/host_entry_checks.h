// Checks of the three host-interface entries, shared by the unit tests (entries called directly)
// and the host-level tests (entries resolved by name from the loaded library). Each check first
// puts the entries into a known state with an accepted record, so checks do not depend on order;
// CheckFreshlyLoaded needs entries nothing has called yet.
#ifndef JQPROC_TESTS_HOST_ENTRY_CHECKS_H_
#define JQPROC_TESTS_HOST_ENTRY_CHECKS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "interface/JqProc.h"
#include "tests/recording_handlers.h"

namespace jqtest {

struct HostEntries {
  std::function<std::int32_t(const DLLInitializationData*)> initialize;
  std::function<DLLInitializationData*()> data;
  std::function<std::int32_t(VRKOptionsHandler*)> registerDummy;
};

inline bool SameBytes(const DLLInitializationData& a, const DLLInitializationData& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline DLLInitializationData Record(std::int32_t version, std::int32_t padding, PrintHandler* print,
                                    VRKOptionsHandler* options, std::intptr_t extra) {
  DLLInitializationData record;
  std::memset(&record, 0, sizeof record);
  record.version = version;
  record.padding = padding;
  record.printHandler = print;
  record.optionsHandler = options;
  record.extra = extra;
  return record;
}

// A state no earlier check could have left: a version-2 record with recognisable fields.
inline DLLInitializationData KnownState(const HostEntries& e) {
  const DLLInitializationData record = Record(2, 0x5A5A, nullptr, nullptr, 0x1234);
  EXPECT_EQ(e.initialize(&record), 1);
  return record;
}

// Nothing called yet: an all-zero copy; the first registration turns version 0 into 1, publishes
// the proxy and leaves the print handler and extra at zero.
inline void CheckFreshlyLoaded(const HostEntries& e) {
  DLLInitializationData* copy = e.data();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(SameBytes(*copy, Record(0, 0, nullptr, nullptr, 0)));

  FixedOptionsHandler dummy(42);
  EXPECT_EQ(e.registerDummy(&dummy), 1);
  EXPECT_EQ(e.data(), copy);
  EXPECT_EQ(copy->version, 1);
  EXPECT_EQ(copy->padding, 0);
  EXPECT_EQ(copy->printHandler, nullptr);
  EXPECT_EQ(copy->extra, 0);
  ASSERT_NE(copy->optionsHandler, nullptr);
  EXPECT_NE(copy->optionsHandler, &dummy);
  // No previous handler: the dummy answers.
  EXPECT_EQ(copy->optionsHandler->HandleOption(5, 6, 7, 8), 42);
  EXPECT_EQ(dummy.requests, (std::vector<OptionRequest>{{5, 6, 7, 8}}));
}

inline void CheckRecordVersions(const HostEntries& e) {
  RecordingPrintHandler print;
  FixedOptionsHandler options(3);
  const DLLInitializationData known = KnownState(e);

  EXPECT_EQ(e.initialize(nullptr), 0);
  EXPECT_TRUE(SameBytes(*e.data(), known));
  for (std::int32_t version : {0, 4, -1, 0x10001}) {
    const DLLInitializationData rejected = Record(version, 9, &print, &options, 77);
    EXPECT_EQ(e.initialize(&rejected), 0) << version;
    EXPECT_TRUE(SameBytes(*e.data(), known)) << version;
  }
  // Every accepted version is copied whole, padding and extra included (extra carries no meaning
  // in version 1 but is kept all the same).
  for (std::int32_t version : {1, 2, 3}) {
    const DLLInitializationData accepted =
        Record(version, -7 * version, &print, &options, 0x7F00 + version);
    EXPECT_EQ(e.initialize(&accepted), 1) << version;
    EXPECT_TRUE(SameBytes(*e.data(), accepted)) << version;
  }
}

inline void CheckRegistrationAfterInitialisation(const HostEntries& e) {
  FixedOptionsHandler previous(-1), dummy(9);
  const DLLInitializationData record = Record(3, 0, nullptr, &previous, 55);
  ASSERT_EQ(e.initialize(&record), 1);
  EXPECT_EQ(e.registerDummy(&dummy), 0);
  DLLInitializationData* copy = e.data();
  EXPECT_EQ(copy->version, 3);
  EXPECT_EQ(copy->extra, 55);
  VRKOptionsHandler* proxy = copy->optionsHandler;
  ASSERT_NE(proxy, &previous);
  ASSERT_NE(proxy, nullptr);

  // The previous handler declines, so the dummy answers; both saw the values unchanged.
  EXPECT_EQ(proxy->HandleOption(11, -1, 0, INTPTR_MAX), 9);
  const std::vector<OptionRequest> expected{{11, -1, 0, INTPTR_MAX}};
  EXPECT_EQ(previous.requests, expected);
  EXPECT_EQ(dummy.requests, expected);

  // Re-initialisation puts the record's own handler back: the proxy is no longer published.
  ASSERT_EQ(e.initialize(&record), 1);
  EXPECT_EQ(e.data()->optionsHandler, &previous);
  EXPECT_TRUE(SameBytes(*e.data(), record));
}

// A registration with no current options handler returns 1 but leaves a nonzero version as it is.
inline void CheckRegistrationKeepsVersion(const HostEntries& e) {
  KnownState(e);
  FixedOptionsHandler dummy(1);
  EXPECT_EQ(e.registerDummy(&dummy), 1);  // the known state has no options handler
  EXPECT_EQ(e.data()->version, 2);
  EXPECT_EQ(e.data()->extra, 0x1234);
}

struct ChainCase {
  std::int32_t previousAnswer;  // 0: no previous handler
  std::int32_t dummyAnswer;     // 0: no dummy handler
  std::int32_t expected;
  bool dummyAsked;
};

inline void CheckProxyChain(const HostEntries& e) {
  const ChainCase cases[] = {
      {7, 5, 7, false},    // the previous handler has the first word
      {-1, 5, 5, true},    // it declines: the dummy answers
      {-1, -1, -1, true},  // the dummy's answer stands, also -1
      {0, 8, 8, true},     // no previous handler
      {-1, 0, -1, false},  // null dummy: -1 whenever the previous one declines
      {0, 0, -1, false},   // neither
  };
  for (const ChainCase& c : cases) {
    FixedOptionsHandler previous(c.previousAnswer), dummy(c.dummyAnswer);
    const DLLInitializationData record =
        Record(1, 0, nullptr, c.previousAnswer != 0 ? &previous : nullptr, 0);
    ASSERT_EQ(e.initialize(&record), 1);
    EXPECT_EQ(e.registerDummy(c.dummyAnswer != 0 ? &dummy : nullptr),
              c.previousAnswer != 0 ? 0 : 1);
    EXPECT_EQ(e.data()->optionsHandler->HandleOption(2, 3, 4, 5), c.expected)
        << c.previousAnswer << " " << c.dummyAnswer;
    EXPECT_EQ(dummy.requests.size(), c.dummyAsked ? 1u : 0u)
        << c.previousAnswer << " " << c.dummyAnswer;
  }
}

// A second registration while the proxy is current, and one after a record that hands the proxy
// back, keep the proxy's previous handler (never the proxy itself) and replace the dummy.
inline void CheckProxyNeverConsultsItself(const HostEntries& e) {
  FixedOptionsHandler previous(-1), first(1), second(2), third(-1);
  const DLLInitializationData record = Record(1, 0, nullptr, &previous, 0);
  ASSERT_EQ(e.initialize(&record), 1);
  ASSERT_EQ(e.registerDummy(&first), 0);
  VRKOptionsHandler* proxy = e.data()->optionsHandler;

  EXPECT_EQ(e.registerDummy(&second), 0);
  EXPECT_EQ(e.data()->optionsHandler, proxy);
  EXPECT_EQ(proxy->HandleOption(1, 0, 0, 0), 2);
  EXPECT_EQ(previous.requests.size(), 1u);
  EXPECT_TRUE(first.requests.empty());

  const DLLInitializationData handsProxyBack = Record(2, 0, nullptr, proxy, 0);
  ASSERT_EQ(e.initialize(&handsProxyBack), 1);
  EXPECT_EQ(e.registerDummy(&third), 0);
  EXPECT_EQ(e.data()->optionsHandler, proxy);
  EXPECT_EQ(proxy->HandleOption(1, 0, 0, 0), -1);
  EXPECT_EQ(previous.requests.size(), 2u);
  EXPECT_EQ(third.requests.size(), 1u);
  EXPECT_EQ(second.requests.size(), 1u);

  // The proxy handed to itself as the dummy is passed over, not called.
  EXPECT_EQ(e.registerDummy(proxy), 0);
  EXPECT_EQ(proxy->HandleOption(1, 0, 0, 0), -1);
  EXPECT_EQ(previous.requests.size(), 3u);
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_HOST_ENTRY_CHECKS_H_
