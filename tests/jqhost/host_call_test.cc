// The host's vectors: every slot where its offset says, array lengths in the size vector in slot
// order, and only what the procedure wrote reported back.
#include "host/host_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/case_file.h"
#include "interface/JqProc.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using jq::host::CallResult;
using jq::host::Case;
using jq::host::HostVectors;

// What a stand-in procedure of the 14-argument convention saw, read through the host's offsets.
struct Seen {
  std::vector<std::uint64_t> slots;  // first element of each input slot
  std::vector<JqInteger> offsets;
  std::vector<JqInteger> sizes;
  JqInteger callMode = -1;
  JqInteger workLength = -1;
  JqInteger leadingDimension = -1;
} seen;

std::size_t seenInputs = 0;
std::size_t seenArrays = 0;
std::size_t writtenOutput = 2;  // the output slot the stand-in writes

// Reads every slot, then writes output slot `writtenOutput` only, status 1, and derivative
// (row 2, column 5).
JQ_SU55IF_PROCEDURE(RecordingProcedure) {
  (void)unused4, (void)unused8, (void)unused13, (void)workVector;
  seen = Seen{};
  const auto* inputs = static_cast<const std::uint64_t*>(inputVector);
  for (std::size_t k = 0; k < seenInputs; ++k) {
    seen.offsets.push_back(inputOffsets[k]);
    seen.slots.push_back(inputs[inputOffsets[k] - 1]);
  }
  seen.sizes.assign(sizeVector, sizeVector + seenArrays);
  seen.callMode = *callMode;
  seen.workLength = *workLength;
  seen.leadingDimension = *leadingDimension;
  outputVector[outputOffsets[writtenOutput - 1] - 1] = 42.5;
  derivativeMatrix[(2 - 1) + (5 - 1) * *leadingDimension] = -3.0;
  *status = 1;
}

double AsDouble(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Case AreaCase(const std::string& example) {
  const std::string text = ExampleCase(example).dump();
  return jq::host::ParseCase(text, example);
}

TEST(HostVectors, LaysEverySlotAtItsOffsetWithTheArrayLengthsInSlotOrder) {
  Case c = AreaCase("area_parallel_shells.json");  // empty band tables among the arrays
  c.calls[0].callMode = 3;
  seenInputs = 19;
  seenArrays = 8;
  writtenOutput = 2;
  HostVectors vectors(*c.procedure, c.calls[0], 3);
  std::vector<double> work = jq::host::WorkVector(0);
  const CallResult result = vectors.Call(reinterpret_cast<void*>(&RecordingProcedure), work, 0);

  EXPECT_EQ(seen.sizes, (std::vector<JqInteger>{2, 2, 0, 0, 2, 2, 0, 0}));
  EXPECT_EQ(AsDouble(seen.slots[0]), 300.0);  // hotEnthalpy[1]
  EXPECT_EQ(seen.offsets[1], seen.offsets[0] + 2);
  EXPECT_EQ(AsDouble(seen.slots[1]), 150.0);  // hotTemperature[1]
  EXPECT_EQ(seen.offsets[3], seen.offsets[2]) << "an empty array takes no element";
  EXPECT_EQ(AsDouble(seen.slots[8]), 0.25);              // maxShellArea
  EXPECT_EQ(static_cast<JqInteger>(seen.slots[10]), 2);  // coefficientSource, an integer
  EXPECT_EQ(AsDouble(seen.slots[11]), 100.0);            // heatDuty
  EXPECT_EQ(AsDouble(seen.slots[18]), 500.0);            // overallCoefficient
  EXPECT_EQ(seen.callMode, 3);
  EXPECT_EQ(seen.leadingDimension, 3);

  ASSERT_EQ(result.outputs.size(), 2u);
  EXPECT_FALSE(result.outputs[0].has_value()) << "exchangerArea was not written";
  EXPECT_EQ(result.outputs[1], 42.5);
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(result.derivatives.size(), 1u);
  EXPECT_EQ(result.derivatives[0].row, 2u);
  EXPECT_EQ(result.derivatives[0].column, 5u);
  EXPECT_EQ(result.derivatives[0].value, -3.0);
  // Positions: 2 + 2 array elements, four empty tables, then the scalars from heatDuty on.
  EXPECT_EQ(vectors.InputPositions(), 4u + 4u + 11u);
  EXPECT_EQ(vectors.PositionName(3), "hotTemperature[1]");
  EXPECT_EQ(vectors.PositionName(5), "coldEnthalpy[1]");
  EXPECT_EQ(vectors.PositionName(19), "overallCoefficient");
}

TEST(HostVectors, TextSlotHoldsTheCharactersFromTheLowestByte) {
  const std::string text = ExampleCase("spline_fit_evaluate.json").dump();
  Case c = jq::host::ParseCase(text, "spline");
  seenInputs = 5;
  seenArrays = 2;
  writtenOutput = 1;
  HostVectors vectors(*c.procedure, c.calls[1], 2);
  std::vector<double> work = jq::host::WorkVector(c.workLength);
  vectors.Call(reinterpret_cast<void*>(&RecordingProcedure), work, c.workLength);

  char method[8];
  std::memcpy(method, &seen.slots[4], 8);
  EXPECT_EQ(std::string(method, 8), std::string("Harwell\0", 8));
  EXPECT_EQ(static_cast<JqInteger>(seen.slots[0]), 5);  // pointCount
  EXPECT_EQ(AsDouble(seen.slots[1]), 64.0);             // ordinates as given, not sorted
  EXPECT_EQ(seen.sizes, (std::vector<JqInteger>{5, 5}));
  EXPECT_EQ(seen.workLength, 25) << "five elements per point by default";
  EXPECT_EQ(seen.callMode, 3);
}

TEST(HostVectors, StatusNotWrittenIsReportedAsSuch) {
  const std::string text = ExampleCase("lmtd.json").dump();
  Case c = jq::host::ParseCase(text, "lmtd");
  HostVectors vectors(*c.procedure, c.calls[0], 1);
  std::vector<double> work = jq::host::WorkVector(0);
  // A 16-argument stand-in that writes nothing at all.
  JQ_VRK13_PROCEDURE((*silent)) = [](const JqInteger*, const void*, void*, double*, void*,
                                     const JqInteger*, const JqInteger*, void*, void*, void*, void*,
                                     void*, void*, void*, void*, JqInteger*) noexcept {};
  const CallResult result = vectors.Call(reinterpret_cast<void*>(silent), work, 0);
  EXPECT_FALSE(result.status.has_value());
  EXPECT_FALSE(result.outputs[0].has_value());
}

}  // namespace
}  // namespace jqtest
