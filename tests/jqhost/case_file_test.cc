// Reading case files: chains lay their inputs over the case's, and the defaults of the work
// vector and the derivative matrix.
#include "host/case_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/input_error.h"

namespace jqtest {
namespace {

using jq::host::Case;
using jq::host::ParseCase;

// Input slots follow the order pointCount, ordinates, abscissas, xEval, method; the tests index
// `inputs` by these positions, 0 to 4. The calls differ in what they override: nothing, one
// scalar, then two slots.
constexpr const char* kSpline = R"({"procedure": "SU55IF_SPSPLINE",
  "inputs": {"pointCount": 3, "ordinates": [0, 1, 4], "abscissas": [0, 1, 2], "xEval": 0.5,
             "method": "Hermite"},
  "calls": [{"callMode": 1},
            {"callMode": 0, "inputs": {"xEval": 1.5}},
            {"callMode": 3, "inputs": {"pointCount": 2, "method": "Harwell"}}]})";

TEST(CaseFile, EachCallLaysItsInputsOverTheCaseInputs) {
  const Case c = ParseCase(kSpline, "chain");
  ASSERT_EQ(c.calls.size(), 3u);
  EXPECT_EQ(c.calls[0].callMode, 1);
  EXPECT_EQ(std::get<double>(c.calls[0].inputs[3]), 0.5);
  EXPECT_EQ(std::get<double>(c.calls[1].inputs[3]), 1.5);
  // The third call changes pointCount and method, and keeps the case's xEval, not call 2's.
  EXPECT_EQ(std::get<std::int64_t>(c.calls[2].inputs[0]), 2);
  EXPECT_EQ(std::get<std::string>(c.calls[2].inputs[4]), "Harwell");
  EXPECT_EQ(std::get<double>(c.calls[2].inputs[3]), 0.5);
  // An array that no call mentions must come through whole from the case, even though this call
  // lowers pointCount to 2.
  EXPECT_EQ(std::get<std::vector<double>>(c.calls[2].inputs[2]), (std::vector<double>{0, 1, 2}));
}

TEST(CaseFile, WorkVectorAndDerivativeMatrixDefaults) {
  const Case spline = ParseCase(kSpline, "chain");
  // The point counts of the three calls are 3, 3 and 2, so the default is 5 * 3 = 15. Sizing by
  // the last call would give 10, too few for the shared work vector's larger fit.
  EXPECT_EQ(spline.workLength, 15) << "five elements per point of the largest pointCount";
  EXPECT_EQ(spline.leadingDimension, 1) << "one output slot";

  const Case given = ParseCase(R"({"procedure": "SU55IF_SPSPLINE", "workLength": -4,
    "leadingDimension": 3, "inputs": {"pointCount": 0, "ordinates": [], "abscissas": [],
    "xEval": 0, "method": ""}})",
                               "given");
  EXPECT_EQ(given.workLength, -4) << "the host may hand any length; the library must refuse";
  EXPECT_EQ(given.leadingDimension, 3);
  EXPECT_EQ(given.calls[0].callMode, 0) << "one call, request 0 unless told";
}

TEST(CaseFile, IntegersCoverTheSignedSixtyFourBitRange) {
  const Case c = ParseCase(R"({"procedure": "VRK13_SPHXCAPITAL", "callMode": -1, "inputs": {
    "costLaw": 9223372036854775807, "areaBasis": -9223372036854775808, "fixedCost": 1,
    "costCoefficient": 2, "costExponent": 3, "baseShells": 4, "shells": 5, "baseArea": 6,
    "area": 7, "duty": 8}})",
                           "range");
  EXPECT_EQ(c.calls[0].callMode, -1);
  // Both limits need an integer path through the parser: a double cannot hold 2^63 - 1 and would
  // round it to 2^63.
  EXPECT_EQ(std::get<std::int64_t>(c.calls[0].inputs[0]), INT64_MAX);
  EXPECT_EQ(std::get<std::int64_t>(c.calls[0].inputs[1]), INT64_MIN);
  // std::get throws unless the slot holds a double, so this also checks the stored type, not just
  // the value.
  EXPECT_EQ(std::get<double>(c.calls[0].inputs[9]), 8.0) << "an integer literal fills a real slot";
}

TEST(CaseFile, RealSlotsTakeTheTextsOfValuesThatAreNotFinite) {
  // JSON has no literal for NaN or infinity, hence the quoted texts. The same text "nan" is given
  // to a real array and to a text slot, so the conversion must depend on the slot's type.
  const Case c = ParseCase(R"({"procedure": "SU55IF_SPSPLINE", "inputs": {"pointCount": 3,
    "ordinates": ["nan", "inf", "-inf"], "abscissas": [0, 1, 2], "xEval": "-inf",
    "method": "nan"}})",
                           "texts");
  const auto& ordinates = std::get<std::vector<double>>(c.calls[0].inputs[1]);
  // NaN compares unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(ordinates[0]));
  EXPECT_EQ(ordinates[1], INFINITY);
  EXPECT_EQ(ordinates[2], -INFINITY);
  EXPECT_EQ(std::get<double>(c.calls[0].inputs[3]), -INFINITY);
  EXPECT_EQ(std::get<std::string>(c.calls[0].inputs[4]), "nan") << "a text slot keeps the text";
}

TEST(CaseFile, CallModeAndCallsExcludeEachOther) {
  try {
    ParseCase(R"({"procedure": "VRK13_TLV_LMTD", "callMode": 0, "calls": [{"callMode": 4}],
      "inputs": {"firstDifference": 1, "secondDifference": 2}})",
              "both");
    // Reached only if ParseCase returns. Another exception type passes the handler below and fails
    // the test as well.
    FAIL() << "accepted callMode beside calls";
  } catch (const jq::host::InputError& error) {
    // The file name is the label passed as the second argument, so errors can name a source that
    // is not on disk.
    EXPECT_EQ(error.file, "both");
    EXPECT_EQ(error.place, "callMode");
  }
}

}  // namespace
}  // namespace jqtest
