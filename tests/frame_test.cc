// The procedure frames, exercised with test-only slot layouts: every reference must land on the
// element its offset names, array inputs must pair with their size entries in order, and the
// control values must reach the body as private copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interface/procedure_frame.h"

namespace jq {
namespace {

// What a body received, kept until the test compares it. Addresses are stored as const void* so
// that one record serves parameters of different types and a comparison tests identity: two
// elements both holding 0.0 still count as different.
struct Seen {
  const void* real = nullptr;
  const void* integer = nullptr;
  const void* text = nullptr;
  const void* firstArray = nullptr;
  const void* firstSize = nullptr;
  const void* secondArray = nullptr;
  const void* secondSize = nullptr;
  const void* output1 = nullptr;
  const void* output2 = nullptr;
  const void* status = nullptr;
  const void* work = nullptr;
  const void* workLength = nullptr;
  const void* matrix = nullptr;
  const void* leadingDimension = nullptr;
  const void* callMode = nullptr;
  // Values are taken while the body runs. A frame's private copy need not outlive Enter, so
  // afterwards its address can be compared but must not be read through.
  JqInteger workLengthValue = 0;
  JqInteger leadingDimensionValue = 0;
  JqInteger callModeValue = 0;
  double realValue = 0;
  JqInteger integerValue = 0;
};
// Global because the bodies are plain functions passed as template arguments and have nowhere else
// to leave results. Each test resets it just before Enter, so a body that never ran leaves null
// pointers and cannot pass on an earlier test's addresses.
Seen seen;

// The call mode comes first here, then the inputs in slot order, the outputs and the status.
void Vrk13Body(const JqInteger& callMode, const double& real, const JqInteger& integer,
               const double& realAgain, double& output1, double& output2, JqInteger& status) {
  seen.callMode = &callMode;
  seen.callModeValue = callMode;
  seen.real = &real;
  seen.realValue = real;
  seen.integer = &integer;
  seen.integerValue = integer;
  // The second real input borrows the text field, which this layout leaves free; only its address
  // matters.
  seen.text = &realAgain;
  seen.output1 = &output1;
  seen.output2 = &output2;
  seen.status = &status;
}

using TestVrk13Frame =
    Vrk13Frame<&Vrk13Body, Slots<slot::Real, slot::Integer, slot::Real>, 2, X87Use::kNone>;

// Each array input is followed directly by its size, so five slots become seven parameters. The
// call mode comes last, after the workspace.
void Su55ifBody(const JqInteger& integer, const double* firstArray, const JqInteger& firstSize,
                const double& real, const double* secondArray, const JqInteger& secondSize,
                const char* text, double& output1, double& output2, JqInteger& status, double* work,
                const JqInteger& workLength, double* matrix, const JqInteger& leadingDimension,
                const JqInteger& callMode) {
  seen.integer = &integer;
  seen.firstArray = firstArray;
  seen.firstSize = &firstSize;
  seen.real = &real;
  seen.secondArray = secondArray;
  seen.secondSize = &secondSize;
  seen.text = text;
  seen.output1 = &output1;
  seen.output2 = &output2;
  seen.status = &status;
  seen.work = work;
  seen.workLength = &workLength;
  seen.workLengthValue = workLength;
  seen.matrix = matrix;
  seen.leadingDimension = &leadingDimension;
  seen.leadingDimensionValue = leadingDimension;
  seen.callMode = &callMode;
  seen.callModeValue = callMode;
}

using TestSu55ifFrame =
    Su55ifFrame<&Su55ifBody,
                Slots<slot::Integer, slot::RealArray, slot::Real, slot::RealArray, slot::Text>, 2,
                Workspace::kUsed, X87Use::kNone>;

// With Workspace::kUnused the body has no work parameters, although Enter still takes all four
// from the host.
void AreaLikeBody(const double* array, const JqInteger& size, const double& real, double& output,
                  JqInteger& status, const JqInteger& callMode) {
  seen.firstArray = array;
  seen.firstSize = &size;
  seen.real = &real;
  seen.output1 = &output;
  seen.status = &status;
  seen.callMode = &callMode;
  seen.callModeValue = callMode;
}

using AreaLikeFrame = Su55ifFrame<&AreaLikeBody, Slots<slot::RealArray, slot::Real>, 1,
                                  Workspace::kUnused, X87Use::kNone>;

// Offsets count from one: input offset 7 is inputs[6], and output offsets {6, 2} are outputs[5]
// and outputs[1]. The descending outputs would expose a frame that handed them out by position.
TEST(Vrk13Frame, ResolvesOneBasedOffsetsAndPassesACopyOfCallMode) {
  std::vector<double> inputs(10, 0.0);
  std::vector<double> outputs(6, 0.0);
  const JqInteger inputOffsets[] = {1, 7, 1};  // slots 1 and 3 share the first element
  const JqInteger outputOffsets[] = {6, 2};
  const JqInteger callMode = 4;
  JqInteger status = 0;
  inputs[0] = 2.5;
  const JqInteger integer = -42;
  // An integer input lives in the leading bytes of a double-sized element, so its bytes are copied
  // in; assigning -42 to the element would store a double's bit pattern instead.
  std::memcpy(&inputs[6], &integer, sizeof integer);

  seen = {};
  TestVrk13Frame::Enter(&callMode, inputs.data(), outputs.data(), inputOffsets, outputOffsets,
                        &status);

  EXPECT_EQ(seen.real, &inputs[0]);
  EXPECT_EQ(seen.realValue, 2.5);
  EXPECT_EQ(seen.integer, &inputs[6]);
  EXPECT_EQ(seen.integerValue, -42);
  EXPECT_EQ(seen.text, &inputs[0]);
  EXPECT_EQ(seen.output1, &outputs[5]);
  EXPECT_EQ(seen.output2, &outputs[1]);
  EXPECT_EQ(seen.status, &status);
  EXPECT_NE(seen.callMode, &callMode);
  EXPECT_EQ(seen.callModeValue, 4);
}

// The arrays are slots 2 and 4 but take sizes[0] and sizes[1], because only array slots advance
// the count. The third entry, 99, belongs to no array.
TEST(Su55ifFrame, PairsArrayInputsWithSizeEntriesByRunningCount) {
  std::vector<double> inputs(20, 0.0);
  std::vector<double> outputs(3, 0.0);
  const JqInteger sizes[] = {3, 2, 99};
  // Out of order on purpose: the slots resolve to inputs[19], [3], [0], [8] and [14].
  const JqInteger inputOffsets[] = {20, 4, 1, 9, 15};
  const JqInteger outputOffsets[] = {3, 1};
  std::vector<double> work(5);
  std::vector<double> matrix(4);
  const JqInteger workLength = 5, leadingDimension = 2, callMode = 3;
  JqInteger status = 0;

  seen = {};
  TestSu55ifFrame::Enter(inputs.data(), sizes, outputs.data(), inputOffsets, outputOffsets, &status,
                         work.data(), &workLength, matrix.data(), &leadingDimension, &callMode);

  EXPECT_EQ(seen.integer, &inputs[19]);
  EXPECT_EQ(seen.firstArray, &inputs[3]);
  EXPECT_EQ(seen.firstSize, &sizes[0]);  // the size vector's own element, not a copy
  EXPECT_EQ(seen.real, &inputs[0]);
  EXPECT_EQ(seen.secondArray, &inputs[8]);
  EXPECT_EQ(seen.secondSize, &sizes[1]);
  // A text input is the element's own address seen as characters.
  EXPECT_EQ(seen.text, reinterpret_cast<const char*>(&inputs[14]));
  EXPECT_EQ(seen.output1, &outputs[2]);
  EXPECT_EQ(seen.output2, &outputs[0]);
  EXPECT_EQ(seen.status, &status);
  EXPECT_EQ(seen.work, work.data());
  EXPECT_EQ(seen.matrix, matrix.data());
  // The control values arrive as private copies.
  EXPECT_NE(seen.workLength, &workLength);
  EXPECT_EQ(seen.workLengthValue, 5);
  EXPECT_NE(seen.leadingDimension, &leadingDimension);
  EXPECT_EQ(seen.leadingDimensionValue, 2);
  EXPECT_NE(seen.callMode, &callMode);
  EXPECT_EQ(seen.callModeValue, 3);
}

TEST(Su55ifFrame, WithoutWorkspaceNeverReadsTheWorkControls) {
  std::vector<double> inputs(6, 0.0);
  double output = 0.0;
  const JqInteger sizes[] = {4};
  const JqInteger inputOffsets[] = {3, 1};
  const JqInteger outputOffsets[] = {1};
  const JqInteger callMode = 0;
  JqInteger status = 0;
  // Unreadable addresses: the frame must not touch them.
  const auto* poison = reinterpret_cast<const JqInteger*>(std::uintptr_t{0x1});

  seen = {};
  AreaLikeFrame::Enter(inputs.data(), sizes, &output, inputOffsets, outputOffsets, &status,
                       reinterpret_cast<double*>(std::uintptr_t{0x1}), poison,
                       reinterpret_cast<double*>(std::uintptr_t{0x1}), poison, &callMode);

  // Offsets {3, 1} give inputs[2] for the array and inputs[0] for the real.
  EXPECT_EQ(seen.firstArray, &inputs[2]);
  EXPECT_EQ(seen.firstSize, &sizes[0]);
  EXPECT_EQ(seen.real, &inputs[0]);
  EXPECT_EQ(seen.output1, &output);
  EXPECT_EQ(seen.status, &status);
  EXPECT_EQ(seen.callModeValue, 0);
}

}  // namespace
}  // namespace jq
