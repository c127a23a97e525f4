// Bad input: one error line naming the file, the place and the problem, exit status 2, and no
// procedure called (nothing on standard output).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using Json = nlohmann::json;

// Runs jqhost on faulty cases and faulty command lines and checks how it refuses them. Each table
// row becomes a case path through CaseFor and is run twice, plain and with --json; both forms of
// the error are held against the row's file, place and problem. The separate tests after the table
// cover what a row cannot express: accepted borderline numbers, embedded NUL bytes, generated
// nesting, the order of checks and the diagram file after a failure. Rows name their fields by
// designated initialisers, so they must keep the order in which the fields are declared.
struct BadInput {
  // Also the stem of the temporary case file, so it must be usable in a file name.
  const char* name = "";
  // The case: an example changed by `change`, or `text` as it stands; `path` when neither.
  const char* example = nullptr;
  // Must be set on each row that uses `example`: CaseFor calls it unconditionally, and an empty
  // std::function throws. Rows that need the example unchanged pass a lambda with an empty body.
  std::function<void(Json&)> change = {};
  // Raw text is for what a Json value cannot carry into dump(), such as a key given twice, a
  // literal like 1e400 or broken syntax. Being a C string it ends at its first NUL, so the NUL
  // byte cases have a test of their own.
  const char* text = nullptr;
  // Handed to jqhost as it stands, with no file written: a missing file, a directory, or "-" for
  // standard input.
  const char* path = nullptr;
  // Placed before the case path. Each entry goes through Fixture, so "entries" and "empty" turn
  // into library paths while flags stay as they are.
  std::vector<std::string> options = {};
  // The error line is "jqhost: error: FILE: PLACE: PROBLEM..."; FILE is the case file unless
  // `file` names another (a library, a fixture by "entries" or "empty", the command line).
  const char* file = nullptr;
  // Left empty when the error has no place. The line then goes straight from FILE to PROBLEM, and
  // the JSON form carries an empty string.
  const char* place = "";
  // Any part of the problem text, not the whole: "out of range" is enough for a longer sentence.
  const char* problem = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const BadInput& bad, std::ostream* os) { *os << bad.name; }

// `path` wins over `text`, and `text` over `example`. A row that sets none of the three would
// reach ExampleCase with a null name.
std::string CaseFor(const BadInput& bad) {
  if (bad.path != nullptr) return bad.path;
  if (bad.text != nullptr) return WriteTempFile(std::string(bad.name) + ".json", bad.text);
  // A copy is changed, so rows built on the same example do not affect each other.
  Json c = ExampleCase(bad.example);
  bad.change(c);
  return WriteTempFile(std::string(bad.name) + ".json", c.dump(2));
}

// "entries" and "empty" name the fixture libraries next to the test executable.
std::string Fixture(const std::string& name) {
  if (name == "entries") return BinaryPath(JQ_FIXTURE_ENTRIES_FILE);
  if (name == "empty") return BinaryPath(JQ_FIXTURE_EMPTY_FILE);
  // Flags, ordinary paths and names such as "command line" pass through unchanged, which lets the
  // caller map every option without telling them apart.
  return name;
}

// The rows run as the suite Cases/BadInputs. The plain TESTs below, which have no fixture class of
// this kind, can therefore share the name BadInputs; GoogleTest does not allow two fixture classes
// within one suite.
class BadInputs : public testing::TestWithParam<BadInput> {};

// The plain error is checked piece by piece first; the JSON form is then compared with the same
// pieces and, through its message, with the plain line itself.
TEST_P(BadInputs, GiveOneClearErrorAndCallNothing) {
  const BadInput& bad = GetParam();
  const std::string casePath = CaseFor(bad);
  std::vector<std::string> arguments;
  // Options go ahead of the case path, which is why the UnknownOption row can expect its flag at
  // "argument 1".
  for (const std::string& option : bad.options) arguments.push_back(Fixture(option));
  arguments.push_back(casePath);

  const HostRun run = RunHost(arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "") << "nothing may be reported as a result";
  // The same mapping as for the options, so a row that loads the "empty" fixture also expects the
  // full path of that fixture in its error.
  const std::string file = bad.file != nullptr ? Fixture(bad.file) : casePath;
  // With the place QZInitialize the head ends in ": QZInitialize: "; with an empty place it ends
  // right after the file and its colon, so no stray separator is accepted.
  const std::string head = "jqhost: error: " + file + ": " +
                           (*bad.place != '\0' ? std::string(bad.place) + ": " : std::string());
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
  // The search begins behind the head, so a file name or place that happens to contain the problem
  // text does not count.
  EXPECT_NE(run.err.find(bad.problem, head.size()), std::string::npos) << run.err;
  // The first newline must be the last character. Empty text would satisfy this as well, since
  // npos equals size() - 1 wrapped around; the prefix check above is what demands a line at all.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "exactly one line:\n" << run.err;

  // With --json the same error as one line of JSON, for scripts.
  arguments.push_back("--json");
  // Here the flag follows the case path, so this run also needs options to be accepted after the
  // file name.
  const HostRun json = RunHost(arguments);
  EXPECT_EQ(json.exitStatus, 2);
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err.find('\n'), json.err.size() - 1) << "exactly one line:\n" << json.err;
  const Json error = Json::parse(json.err, nullptr, false)["error"];
  // Fatal, because the lookups by key below need an object.
  ASSERT_TRUE(error.is_object()) << json.err;
  EXPECT_EQ(error["file"], file);
  EXPECT_EQ(error["place"], bad.place);
  EXPECT_NE(error["problem"].get<std::string>().find(bad.problem), std::string::npos);
  // The message is the complete plain line without its newline, so the two forms of one error
  // cannot drift apart.
  EXPECT_EQ(error["message"].get<std::string>() + "\n", run.err);
}

// Used for rows that need a procedure without a work vector, and as a valid case when only the
// options or the library are at fault.
const char* const kLmtd = "lmtd.json";
// Rows rely on the sizes in this example: four hot points, so erasing one gives "has 3 values, but
// hotEnthalpy has 4", and three cold coefficients, so one more band temperature gives 4 against 3.
const char* const kArea = "area_given_coefficient.json";
// Rows rely on its five ordinates, which a pointCount of 6 exceeds, and on its list of at least
// three calls.
const char* const kSpline = "spline_fit_evaluate.json";

// Places count from 1, while the lambdas index from 0: changing hotEnthalpy[2] is reported at
// hotEnthalpy[3], and calls[1] at calls[2]. Lines and columns count from 1 too. In InvalidJson the
// third line has its trailing comma in column 34, and the error stands at the closing brace after
// it, column 35. The value 9223372036854775808 in IntegerOutOfRange is one more than the largest
// signed 64-bit integer, so it is the first that must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    testing::Values(
        BadInput{.name = "MissingFile",
                 .path = "/nonexistent/jqhost/case.json",
                 .place = "",
                 .problem = "cannot be read: no such file"},
        BadInput{.name = "Directory", .path = "/", .place = "", .problem = "is a directory"},
        BadInput{.name = "StandardInputNotValidJson",
                 .path = "-",
                 .file = "standard input",
                 .place = "line 1, column 1",
                 .problem = "invalid JSON"},
        BadInput{.name = "InvalidJson",
                 .text = "{\n  \"procedure\": \"VRK13_TLV_LMTD\",\n  \"inputs\": "
                         "{\"firstDifference\": 1,}\n}\n",
                 .place = "line 3, column 35",
                 .problem = "invalid JSON"},
        BadInput{.name = "EmptyFile",
                 .text = "",
                 .place = "line 1, column 1",
                 .problem = "invalid JSON"},
        BadInput{.name = "NotAnObject",
                 .text = "[1, 2]",
                 .place = "",
                 .problem = "a case must be a JSON object"},
        BadInput{.name = "UnknownKey",
                 .example = kLmtd,
                 .change = [](Json& c) { c["input"] = c["inputs"]; },
                 .place = "input",
                 .problem = "unknown key"},
        BadInput{.name = "UnknownProcedure",
                 .example = kLmtd,
                 .change = [](Json& c) { c["procedure"] = "VRK13_LMTD"; },
                 .place = "procedure",
                 .problem = "unknown procedure \"VRK13_LMTD\""},
        BadInput{.name = "UnknownSlot",
                 .example = kLmtd,
                 .change = [](Json& c) { c["inputs"]["firstDiff"] = 1; },
                 .place = "inputs.firstDiff",
                 .problem = "unknown slot name"},
        BadInput{.name = "MissingSlot",
                 .example = kLmtd,
                 .change = [](Json& c) { c["inputs"].erase("secondDifference"); },
                 .place = "inputs",
                 .problem = "missing input slot secondDifference (slot 2"},
        BadInput{.name = "TextForANumber",
                 .example = kLmtd,
                 .change = [](Json& c) { c["inputs"]["firstDifference"] = "100"; },
                 .place = "inputs.firstDifference",
                 .problem = "must be a number (or \"nan\", \"inf\", \"-inf\"), but is a text"},
        BadInput{.name = "NonFiniteTextNotAsPrinted",
                 .example = kArea,
                 .change = [](Json& c) { c["inputs"]["hotEnthalpy"][2] = "NaN"; },
                 .place = "inputs.hotEnthalpy[3]",
                 .problem = "must be a number (or \"nan\", \"inf\", \"-inf\"), but is a text"},
        BadInput{.name = "NumberBeyondADouble",
                 .text = R"({"procedure": "VRK13_TLV_LMTD",
                             "inputs": {"firstDifference": 1e400, "secondDifference": 1}})",
                 .place = "inputs.firstDifference",
                 .problem = "the number 1e400 is out of range for a double"},
        BadInput{.name = "NumberTooSmallForADouble",
                 .text = R"({"procedure": "VRK13_TLV_LMTD",
                             "inputs": {"firstDifference": 1, "secondDifference": 1e-400}})",
                 .place = "inputs.secondDifference",
                 .problem = "the number 1e-400 is out of range for a double (too small"},
        BadInput{.name = "NegativeNumberTooSmallForADoubleInAnArray",
                 .text = R"({"procedure": "SU55IF_SPSPLINE", "inputs": {"pointCount": 2,
                             "ordinates": [0, -0.0002e-321], "abscissas": [0, 1], "xEval": 0,
                             "method": "Harwell"}})",
                 .place = "inputs.ordinates[2]",
                 .problem = "the number -0.0002e-321 is out of range for a double (too small"},
        BadInput{.name = "NegativeNumberBeyondADoubleInAnArray",
                 .text = R"({"procedure": "SU55IF_SPSPLINE", "inputs": {"pointCount": 2,
                             "ordinates": [0, 1], "abscissas": [0, -2e308], "xEval": 0,
                             "method": "Harwell"}})",
                 .place = "inputs.abscissas[2]",
                 .problem = "the number -2e308 is out of range for a double"},
        BadInput{.name = "IntegerLiteralBeyondSixtyFourBitsInARealSlot",
                 .text = R"({"procedure": "VRK13_TLV_LMTD",
                             "inputs": {"firstDifference": 99999999999999999999,
                                        "secondDifference": 1}})",
                 .place = "inputs.firstDifference",
                 .problem = "the integer 99999999999999999999 is out of range for a signed 64-bit"},
        BadInput{.name = "IntegerLiteralBeyondSixtyFourBitsAsCallMode",
                 .text = R"({"procedure": "SU55IF_SPSPLINE", "calls": [{"callMode": 0},
                             {"callMode": -99999999999999999999}], "inputs": {"pointCount": 2,
                             "ordinates": [0, 1], "abscissas": [0, 1], "xEval": 0,
                             "method": "Harwell"}})",
                 .place = "calls[2].callMode",
                 .problem = "the integer -99999999999999999999 is out of range"},
        BadInput{.name = "KeyGivenTwice",
                 .text = R"({"procedure": "VRK13_TLV_LMTD", "inputs": {"firstDifference": 1,
                             "secondDifference": 2, "firstDifference": 3}})",
                 .place = "inputs.firstDifference",
                 .problem = "given twice"},
        BadInput{.name = "TopLevelKeyGivenTwice",
                 .text = R"({"procedure": "VRK13_TLV_LMTD", "procedure": "VRK13_SPHXCAPITAL",
                             "inputs": {"firstDifference": 1, "secondDifference": 2}})",
                 .place = "procedure",
                 .problem = "given twice"},
        BadInput{.name = "NonIntegerForAnIntegerSlot",
                 .example = kArea,
                 .change = [](Json& c) { c["inputs"]["coefficientSource"] = 1.5; },
                 .place = "inputs.coefficientSource",
                 .problem = "must be an integer, but is 1.5"},
        BadInput{
            .name = "IntegerOutOfRange",
            .example = kArea,
            .change = [](Json& c) { c["inputs"]["coefficientSource"] = 9223372036854775808ull; },
            .place = "inputs.coefficientSource",
            .problem = "out of range"},
        BadInput{.name = "NonIntegerCallMode",
                 .example = kLmtd,
                 .change = [](Json& c) { c["callMode"] = "0"; },
                 .place = "callMode",
                 .problem = "must be an integer"},
        BadInput{.name = "TextInAnArray",
                 .example = kArea,
                 .change = [](Json& c) { c["inputs"]["hotEnthalpy"][1] = "360"; },
                 .place = "inputs.hotEnthalpy[2]",
                 .problem = "must be a number"},
        BadInput{.name = "MismatchedArrays",
                 .example = kArea,
                 .change = [](Json& c) { c["inputs"]["hotTemperature"].erase(3); },
                 .place = "inputs.hotTemperature",
                 .problem = "has 3 values, but hotEnthalpy has 4"},
        BadInput{.name = "MismatchedBandTable",
                 .example = kArea,
                 .change = [](Json& c) { c["inputs"]["coldBandTemperature"].push_back(150); },
                 .place = "inputs.coldBandTemperature",
                 .problem = "has 4 values, but coldCoefficient has 3"},
        BadInput{.name = "PointCountBeyondTheArrays",
                 .example = kSpline,
                 .change = [](Json& c) { c["inputs"]["pointCount"] = 6; },
                 .place = "inputs.pointCount",
                 .problem = "is 6, but ordinates has only 5 values"},
        BadInput{.name = "TextTooLong",
                 .example = kSpline,
                 .change = [](Json& c) { c["inputs"]["method"] = "Harwell-x"; },
                 .place = "inputs.method",
                 .problem = "at most 8 characters"},
        BadInput{.name = "BadValueInALaterCall",
                 .example = kSpline,
                 .change = [](Json& c) { c["calls"][2]["inputs"]["xEval"] = "half"; },
                 .place = "calls[3].inputs.xEval",
                 .problem = "must be a number"},
        BadInput{.name = "CallWithoutCallMode",
                 .example = kSpline,
                 .change = [](Json& c) { c["calls"][1].erase("callMode"); },
                 .place = "calls[2]",
                 .problem = "missing key callMode"},
        BadInput{.name = "WorkLengthForASixteenArgumentProcedure",
                 .example = kLmtd,
                 .change = [](Json& c) { c["workLength"] = 10; },
                 .place = "workLength",
                 .problem = "takes no work vector"},
        BadInput{.name = "LeadingDimensionBelowTheOutputs",
                 .example = kArea,
                 .change = [](Json& c) { c["leadingDimension"] = 1; },
                 .place = "leadingDimension",
                 .problem = "is 1; it must lie between"},
        BadInput{.name = "SensitivitiesOfAnotherProcedure",
                 .example = kLmtd,
                 .change = [](Json&) {},
                 .options = {"--sensitivities"},
                 .place = "procedure",
                 .problem = "--sensitivities needs an SU55IF_SPHXAREA case"},
        BadInput{.name = "DerivativesOfAnotherProcedure",
                 .example = kSpline,
                 .change = [](Json&) {},
                 .options = {"--derivatives"},
                 .place = "procedure",
                 .problem = "--derivatives needs an SU55IF_SPHXAREA case, not SU55IF_SPSPLINE"},
        BadInput{.name = "ZonesOfAnotherProcedure",
                 .example = kSpline,
                 .change = [](Json&) {},
                 .options = {"--zones"},
                 .place = "procedure",
                 .problem = "--zones needs an SU55IF_SPHXAREA case, not SU55IF_SPSPLINE"},
        BadInput{.name = "PlotOfAnotherProcedure",
                 .example = kLmtd,
                 .change = [](Json&) {},
                 .options = {"--plot", "/nonexistent/jqhost/plot.svg"},
                 .place = "procedure",
                 .problem = "--plot needs an SU55IF_SPHXAREA case"},
        BadInput{.name = "PlotFileCannotBeWritten",
                 .example = kArea,
                 .change = [](Json&) {},
                 .options = {"--plot", "/nonexistent/jqhost/plot.svg"},
                 .file = "/nonexistent/jqhost/plot.svg",
                 .place = "",
                 .problem = "cannot be written"},
        BadInput{.name = "LibraryCannotBeLoaded",
                 .example = kLmtd,
                 .change = [](Json&) {},
                 .options = {"--library", "/nonexistent/jqhost/JqProc.so"},
                 .file = "/nonexistent/jqhost/JqProc.so",
                 .place = "",
                 .problem = "cannot be loaded"},
        BadInput{.name = "LibraryLacksAHostEntry",
                 .example = kLmtd,
                 .change = [](Json&) {},
                 .options = {"--library", "empty"},
                 .file = "empty",
                 .place = "QZInitialize",
                 .problem = "export not found"},
        BadInput{.name = "LibraryLacksTheProcedure",
                 .example = kArea,
                 .change = [](Json&) {},
                 .options = {"--library", "entries"},
                 .file = "entries",
                 .place = "SU55IF_SPHXAREA",
                 .problem = "export not found"},
        BadInput{.name = "UnknownOption",
                 .example = kLmtd,
                 .change = [](Json&) {},
                 .options = {"--frobnicate"},
                 .file = "command line",
                 .place = "argument 1",
                 .problem = "unknown option --frobnicate"}),
    jqtest::OwnName());

// What the two number rules let through: a zero written with any exponent, and the smallest
// numbers a double holds (subnormal ones included).
TEST(BadInputs, ZeroAndSubnormalNumbersAreRead) {
  // 5e-324 rounds to the smallest subnormal double, and 0e-400 is exactly zero however small its
  // exponent. The table's 1e-400 is refused because a nonzero literal would turn into zero.
  const std::string path = WriteTempFile("small.json", R"({"procedure": "VRK13_TLV_LMTD",
      "inputs": {"firstDifference": 5e-324, "secondDifference": 0e-400}})");
  const HostRun run = RunHost({path});
  // Only the reading is at stake here, so the computed mean is not looked at.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// A NUL byte ends the text for the JSON parser, which would then take what follows for nothing.
TEST(BadInputs, NulByteIsRefusedWhereverItStands) {
  // Valid by itself, so the added NUL byte is the only reason for a refusal.
  const std::string document = R"({"procedure": "VRK13_TLV_LMTD",
      "inputs": {"firstDifference": 1, "secondDifference": 2}})";
  // The NUL stands before further text, as the very last byte, and ahead of the document. It is
  // built with std::string(1, '\0') because appending the literal "\0" would add nothing.
  for (const std::string& text :
       {document + std::string(1, '\0') + "trailing text", document + std::string(1, '\0'),
        std::string(1, '\0') + document}) {
    const std::string path = WriteTempFile("with_a_nul_byte.json", text);
    const HostRun run = RunHost({path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("jqhost: error: " + path + ": line ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("a NUL byte"), std::string::npos) << run.err;
  }
}

// Deep nesting is refused at a fixed depth, in one line naming where, without building the whole
// path at every level: 100,000 levels read as fast as ten.
TEST(BadInputs, DeepNestingIsRefusedAtAFixedDepth) {
  // Arrays and objects are both tried, since each adds its own kind of step to the place. The
  // brackets are never closed, so the depth has to be refused before the end of the text is
  // reached.
  for (const char* open : {"[", "{\"a\":"}) {
    std::string text = R"({"procedure": "VRK13_TLV_LMTD", "inputs": {"firstDifference": )";
    for (int i = 0; i < 100000; ++i) text += open;
    const std::string path = WriteTempFile("deep.json", text);
    const HostRun run = RunHost({path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "exactly one line";
    // The step each further level adds to the place: the first element of an array, counted from
    // 1, or the key "a".
    const std::string step = *open == '[' ? "[1]" : ".a";
    std::string place = "inputs.firstDifference";
    // The case object is level 1, inputs is level 2 and the value of firstDifference opens level
    // 3. Sixty-two steps further is level 65, the first one beyond the limit of 64.
    for (int i = 0; i < 62; ++i) place += step;
    EXPECT_EQ(run.err.rfind("jqhost: error: " + path + ": " + place + ": nested deeper than 64", 0),
              0u)
        << run.err.substr(0, 200);
  }
}

// Two things are wrong at once, a missing slot and a library that does not exist, and the one
// error line must be about the case. The same library path with a valid case gives "cannot be
// loaded" in the table above.
TEST(BadInputs, TheCaseIsCheckedBeforeTheLibraryIsOpened) {
  Json c = ExampleCase(kLmtd);
  c["inputs"].erase("firstDifference");
  const std::string path = WriteTempFile("checked_first.json", c.dump());
  const HostRun run = RunHost({"--library", "/nonexistent/jqhost/JqProc.so", path});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err.rfind("jqhost: error: " + path + ": inputs: missing input slot", 0), 0u)
      << run.err;
}

// A failure after a diagram was asked for must not leave a file that could be taken for a result.
TEST(BadInputs, LeaveNoDiagramBehind) {
  const std::string plot = ScratchFolder() + "plot.svg";
  // The example is unchanged and the diagram goes to the scratch folder, so the library path is
  // the fault that ends this run.
  const HostRun run =
      RunHost({"--plot", plot, "--library", "/nonexistent/jqhost/JqProc.so", ExamplePath(kArea)});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_FALSE(std::filesystem::exists(plot)) << "the diagram's file is removed again";
}

}  // namespace
}  // namespace jqtest
