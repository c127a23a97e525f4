// JqCore keeps nothing of its own between calls: threads that each size exchangers in their own
// workspace (carrying coefficients from one sizing to the next), fit and evaluate splines and
// price exchangers at the same time get exactly the answers one thread gets alone. Under
// ThreadSanitizer (./dev tsan) the same run also proves that no two calls touch shared memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "api/JqCore.h"
#include "tests/api/generated_inputs.h"

namespace jqtest {
namespace {

constexpr int kThreads = 8;
constexpr int kExchangersPerThread = 3000;

// The bits of everything one sequence of calls answered.
std::vector<std::uint64_t> RunSequence(std::uint64_t seed) {
  std::vector<std::uint64_t> answers;
  const Workspace workspace(JqCoreCreateWorkspace());
  if (!workspace) return answers;
  Random random(seed);
  Streams streams;
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  for (int k = 0; k < kExchangersPerThread; ++k) {
    Scalars scalars = MakeScalars(random);
    if (k % 2 == 1) scalars.coefficientSource = 3;  // the coefficients the last one left
    MakeStreams(random, scalars, streams);
    const JqExchanger exchanger = Exchanger(streams.View(), scalars);
    JqSizing sizing{};
    JqFinding findings[4];
    JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, zones.data(), zones.size(), findings,
                        4);
    answers.push_back(static_cast<std::uint64_t>(sizing.findingCount));
    for (std::int64_t f = 0; f < std::min<std::int64_t>(sizing.findingCount, 4); ++f) {
      answers.push_back(static_cast<std::uint64_t>(findings[f].kind));
      answers.push_back(Bits(findings[f].value));
    }
    answers.push_back(Bits(sizing.pinch.approach));
    answers.push_back(Bits(sizing.exchangerArea));
    answers.push_back(Bits(sizing.totalShells));
    for (std::int64_t z = 0; z < sizing.zoneCount; ++z) answers.push_back(Bits(zones[z].area));

    const JqCostInput cost = {.costLaw = 1 + 2 * (k % 2),
                              .areaBasis = 1,
                              .fixedCost = 1000.0,
                              .costCoefficient = 900.0,
                              .costExponent = 0.6,
                              .baseShells = 1.0,
                              .shells = sizing.totalShells,
                              .baseArea = 0.0,
                              .area = sizing.exchangerArea,
                              .duty = scalars.heatDuty};
    JqCostResult price{};
    JqCoreCapitalCost(&cost, &price);
    answers.push_back(Bits(price.capitalCost));

    const double x[] = {0.0, 1.0, 2.5, 4.0, random.Between(4.5, 6.0)};
    const double y[] = {random.Between(-1.0, 1.0), 2.0, random.Between(0.0, 3.0), 1.0, 0.5};
    double table[JQCORE_SPLINE_TABLE_LENGTH(5)];
    JqCoreSplineFit(5, x, y, 1 + k % 3, table, 16, nullptr);
    const double at[] = {random.Between(-1.0, 7.0), random.Between(-1.0, 7.0)};
    double values[2], slopes[2];
    JqCoreSplineEvaluations(5, x, y, table, 16, 2, {at, sizeof(double)}, values, slopes, nullptr);
    for (double v : {values[0], values[1], slopes[0], slopes[1]}) answers.push_back(Bits(v));
  }
  return answers;
}

TEST(ParallelCalls, EachWorkspaceGivesWhatOneThreadAloneGets) {
  std::vector<std::vector<std::uint64_t>> alone(kThreads);
  for (int t = 0; t < kThreads; ++t) alone[t] = RunSequence(2300 + t);
  std::vector<std::vector<std::uint64_t>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &together] { together[t] = RunSequence(2300 + t); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_FALSE(alone[t].empty());
    EXPECT_EQ(together[t], alone[t]) << "thread " << t;
  }
}

}  // namespace
}  // namespace jqtest
