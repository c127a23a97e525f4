// The text report as the case runs: each call's request line, then the library's messages of that
// call, then its results; requests and statuses named for the procedure at hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

// Positions of the given lines in `text`, each searched after the previous one; npos for a line
// missing or out of order.
std::vector<std::size_t> InOrder(const std::string& text, const std::vector<std::string>& lines) {
  // Holds one position for each line searched, so it is shorter than `lines` when the search stops
  // early. With A, B and C wanted and B missing, the result is the position of A and then npos.
  std::vector<std::size_t> at;
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line, from);
    at.push_back(found);
    // Nothing after a missing line is searched, so npos can only be the last entry; ExpectInOrder
    // depends on that to name the culprit.
    if (found == std::string::npos) break;
    // Continues after the end of the match, so one stretch of text cannot count for two lines.
    from = found + line.size();
  }
  return at;
}

// Both checks are needed: when the very last line is the missing one, the sizes still agree and
// only the npos at the end tells. The last entry's index is also that of the missing line in the
// message. `lines` must not be empty, as back() is called on the result.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  const std::vector<std::size_t> at = InOrder(text, lines);
  EXPECT_EQ(at.size(), lines.size());
  EXPECT_NE(at.back(), std::string::npos)
      << "missing or out of order: " << lines[at.size() - 1] << "\n"
      << text;
}

TEST(TextReport, AMessageAppearsBetweenItsRequestAndItsResults) {
  // The library's messages and the results go to different streams, so their relative order can be
  // seen only when both are written to one.
  const std::string both = RunHostInterleaved({ExamplePath("spline_short_work.json")});
  ExpectInOrder(both, {"call 1: callMode 1 (fit the spline into the work vector)\n",
                       "JqProc|  Workspace size of 12", "JqProc|  Please increase to 20",
                       "JqProc| -- end of message, kind 0", "  yEval = not written\n",
                       "  status 4: refused or failed\n",
                       "  message of kind 0 (information), 2 lines on standard error\n"});
}

TEST(TextReport, TheBuiltInExampleShowsTheRefusalMessageOnceAfterItsHeading) {
  const std::string both = RunHostInterleaved({});
  ExpectInOrder(both, {"jqhost built-in example", "1. Exchanger area", "4. Spline",
                       "5. A refused fit", "JqProc|  Workspace size of 10",
                       "JqProc| -- end of message", "status 4: refused or failed"});
  // The search for a second copy starts one character after the first, whose presence the ordered
  // check above has already covered.
  const std::size_t first = both.find("Workspace size of 10");
  EXPECT_EQ(both.find("Workspace size of 10", first + 1), std::string::npos)
      << "the message is shown once:\n"
      << both;
}

// The request line and the status line of one call, for the procedure at hand.
struct RequestRow {
  const char* name;
  // Not owned: the pointer refers to a string in kCases, which lives as long as the program.
  const char* text;  // a case
  // The text after "callMode ": the number and then its meaning in parentheses. The closing
  // parenthesis must be the last character, since the test cuts the meaning out by position.
  const char* request;
  const char* status;
};

// googletest finds this by its name and uses it to print the parameter; otherwise it would dump
// the row's bytes, which are mere pointers.
void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }

class RequestLines : public testing::TestWithParam<RequestRow> {};

// Runs the same case twice, once for the text report and once for the JSON one, and expects both
// to describe the request in the same words.
TEST_P(RequestLines, NameTheRequestAndTheStatusForTheProcedure) {
  const RequestRow& row = GetParam();
  const HostRun run = RunHost({"-"}, row.text);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ExpectInOrder(run.out, {std::string("call 1: callMode ") + row.request + "\n",
                          std::string("  status ") + row.status + "\n"});
  const nlohmann::json report = RunHostJson({"-"}, row.text);
  const std::string request = row.request;
  // Takes what stands between the first '(' and the final ')'. For "4 (outputs)", 11 characters
  // with the parenthesis at 2, that is 11 - 2 - 2 = 7 characters from position 3: "outputs".
  EXPECT_EQ(report["calls"][0]["request"],
            request.substr(request.find('(') + 1, request.size() - request.find('(') - 2));
}

// The percent sign in this and the following templates is the place where WithCallMode puts the
// number. The text is not valid JSON until then.
constexpr const char* kLmtd = R"({"procedure": "VRK13_TLV_LMTD", "callMode": %,
  "inputs": {"firstDifference": 100, "secondDifference": 10}})";
constexpr const char* kCapital = R"({"procedure": "VRK13_SPHXCAPITAL", "callMode": %,
  "inputs": {"costLaw": 1, "areaBasis": 1, "fixedCost": 0, "costCoefficient": 1000,
  "costExponent": 0.6, "baseShells": 0, "shells": 1, "baseArea": 0, "area": 1, "duty": 0}})";
constexpr const char* kArea = R"({"procedure": "SU55IF_SPHXAREA", "callMode": %,
  "inputs": {"hotEnthalpy": [300, 100], "hotTemperature": [150, 50], "hotCoefficient": [],
  "hotBandTemperature": [], "coldEnthalpy": [0, 200], "coldTemperature": [20, 120],
  "coldCoefficient": [], "coldBandTemperature": [], "maxShellArea": 1e6,
  "minCorrectionFactor": 0.8, "coefficientSource": 2, "heatDuty": 100,
  "hotInletTemperature": 150, "hotOutletTemperature": 50, "coldInletTemperature": 20,
  "coldOutletTemperature": 120, "hotFlow": 500, "coldFlow": 500, "overallCoefficient": 500}})";
// A work length of 15 is enough for the three points here: the row that asks for the fit expects
// it to be done, not refused for space.
constexpr const char* kSpline = R"({"procedure": "SU55IF_SPSPLINE", "callMode": %,
  "inputs": {"pointCount": 3, "ordinates": [0, 1, 4], "abscissas": [0, 1, 2], "xEval": 3,
  "method": "Harwell"}, "workLength": 15})";

// Replaces the first percent sign, so a template must hold one, and none before the intended
// place. Without one, replace would throw std::out_of_range.
std::string WithCallMode(const char* text, int callMode) {
  std::string c = text;
  c.replace(c.find('%'), 1, std::to_string(callMode));
  return c;
}

// Rows refer to these by index, so a new case belongs at the end; inserting one earlier would pair
// the later rows with the wrong texts. The strings are kept here because the rows hold just their
// c_str() pointers.
const std::string kCases[] = {
    WithCallMode(kLmtd, 4),    WithCallMode(kLmtd, 3),  WithCallMode(kCapital, 0),
    WithCallMode(kCapital, 1), WithCallMode(kArea, 0),  WithCallMode(kArea, 3),
    WithCallMode(kArea, 1),    WithCallMode(kArea, -2), WithCallMode(kSpline, 1),
    WithCallMode(kSpline, 2),
};

// Procedures turn down a request in two ways, and the rows cover both: the area procedure gives
// status 1 with nothing done, the other three give status 4. Status 1 alone thus does not mean
// that there are results.
INSTANTIATE_TEST_SUITE_P(
    Procedures, RequestLines,
    testing::Values(
        RequestRow{"MeanDifferenceFour", kCases[0].c_str(), "4 (outputs)", "1: done"},
        RequestRow{"MeanDifferenceThree", kCases[1].c_str(),
                   "3 (not served: status 4 and nothing else)",
                   "4: refused, the request is not one this procedure serves"},
        RequestRow{"CapitalZero", kCases[2].c_str(), "0 (outputs)", "1: done"},
        RequestRow{"CapitalFit", kCases[3].c_str(), "1 (not served: status 4 and nothing else)",
                   "4: refused, the request is not one this procedure serves"},
        RequestRow{"AreaZero", kCases[4].c_str(), "0 (outputs)", "1: done"},
        RequestRow{"AreaDerivatives", kCases[5].c_str(),
                   "3 (outputs; derivatives asked for, the procedure hands back none)", "1: done"},
        RequestRow{"AreaFit", kCases[6].c_str(), "1 (not served: status 1 and nothing else)",
                   "1: nothing done, the request is not one this procedure serves"},
        RequestRow{"AreaNegative", kCases[7].c_str(), "-2 (not served: status 1 and nothing else)",
                   "1: nothing done, the request is not one this procedure serves"},
        RequestRow{"SplineFit", kCases[8].c_str(), "1 (fit the spline into the work vector)",
                   "1: done"},
        RequestRow{"SplineTwo", kCases[9].c_str(), "2 (not served: status 4 and nothing else)",
                   "4: refused, the request is not one this procedure serves"}),
    jqtest::OwnName());

TEST(TextReport, OutputsCarryTheirUnits) {
  const HostRun run = RunHost({ExamplePath("area_given_coefficient.json")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("  exchangerArea = 5.548"), std::string::npos) << run.out;
  // The leading " m2" and line break tie the unit to the end of the area's line. The extra spaces
  // after totalShells line its equals sign up with that of the longer name.
  EXPECT_NE(run.out.find(" m2\n  totalShells   = 3.99"), std::string::npos) << run.out;
  const nlohmann::json report = RunHostJson({ExamplePath("area_given_coefficient.json")});
  // Compares the whole object, so an extra or missing unit fails as well. A plain count has the
  // unit "1" in the JSON report.
  EXPECT_EQ(report["units"], (nlohmann::json{{"exchangerArea", "m2"}, {"totalShells", "1"}}));
}

// The capital cost's unit follows the law each call asks for: the area law's cost comes in units
// of 100000 of the currency, the duty law's in the currency itself.
TEST(TextReport, TheCostCarriesTheUnitOfItsLaw) {
  const HostRun area = RunHost({ExamplePath("capital_area_law.json")});
  EXPECT_NE(area.out.find("  capitalCost = 0.24022488072769516 x 100000 currency units\n"),
            std::string::npos)
      << area.out;
  EXPECT_EQ(RunHostJson({ExamplePath("capital_area_law.json")})["units"]["capitalCost"],
            "x 100000 currency units");
  const HostRun duty = RunHost({ExamplePath("capital_duty_law.json")});
  EXPECT_NE(duty.out.find("  capitalCost = 10005 currency units\n"), std::string::npos) << duty.out;

  nlohmann::json chain = ExampleCase("capital_duty_law.json");
  // Gives the second call the area law while the first keeps the duty law. The units are stated
  // once for the whole report, so with both laws in one case the text has to name the unit of
  // each.
  chain["calls"][1] = {{"callMode", 0}, {"inputs", {{"costLaw", 1}}}};
  const std::string path = WriteTempFile("two_laws.json", chain.dump());
  EXPECT_EQ(RunHostJson({path})["units"]["capitalCost"],
            "x 100000 currency units by the area law, currency units by the duty law");
}

TEST(TextReport, ControlCharactersOfTheDescriptionAreShownEscaped) {
  const HostRun run = RunHost({"-"}, R"({"procedure": "VRK13_TLV_LMTD",
      "description": "E-101\u0000 hot\tside\nend\u007f", "inputs": {"firstDifference": 1,
      "secondDifference": 2}})");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("case standard input: E-101\\u0000 hot\\u0009side\\u000aend\\u007f\n"),
            std::string::npos)
      << run.out;
  // Searches for the character, not a string: "\0" as a C string is empty and would be found at
  // position 0.
  EXPECT_EQ(run.out.find('\0'), std::string::npos) << "no raw NUL reaches the terminal";
  // The JSON report keeps the text itself, escaped by JSON's own rules.
  const nlohmann::json report = RunHostJson({"-"}, R"({"procedure": "VRK13_TLV_LMTD",
      "description": "a\u0000b", "inputs": {"firstDifference": 1, "secondDifference": 2}})");
  // The length is given because a string built from the literal alone would stop at the NUL and
  // hold just "a".
  EXPECT_EQ(report["description"], std::string("a\0b", 3));
}

TEST(StandardInput, CaseReadFromTheDash) {
  const std::string text = ExampleCase("lmtd.json").dump();
  const nlohmann::json report = RunHostJson({"-"}, text);
  EXPECT_EQ(report["case"], "standard input");
  // The expected value is written to four decimals, and the tolerance is half a unit of the last
  // one.
  EXPECT_NEAR(report["calls"][0]["outputs"]["meanDifference"].get<double>(), 39.2351, 5e-5);
}

TEST(NonFiniteInputs, ReadAsTheyArePrinted) {
  // A value jqhost prints as "inf" or "nan" goes back in as that value.
  const nlohmann::json infinite = RunHostJson({"-"}, R"({"procedure": "VRK13_TLV_LMTD",
                 "inputs": {"firstDifference": "inf", "secondDifference": 8}})");
  // JSON has no number for infinity or NaN, so the report carries them as strings, and the
  // comparison is with text.
  EXPECT_EQ(infinite["calls"][0]["outputs"]["meanDifference"], "inf");
  const nlohmann::json opposite = RunHostJson({"-"}, R"({"procedure": "VRK13_TLV_LMTD",
                 "inputs": {"firstDifference": "-inf", "secondDifference": "inf"}})");
  // Opposite infinities have no meaningful mean, so the result is NaN; the report writes it
  // without a sign.
  EXPECT_EQ(opposite["calls"][0]["outputs"]["meanDifference"], "nan");
  const nlohmann::json negative = RunHostJson({"-"}, R"({"procedure": "VRK13_TLV_LMTD",
                 "inputs": {"firstDifference": "-inf", "secondDifference": 8}})");
  EXPECT_EQ(negative["calls"][0]["outputs"]["meanDifference"], "-inf");
}

}  // namespace
}  // namespace jqtest
