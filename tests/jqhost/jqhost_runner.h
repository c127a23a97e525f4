// Runs jqhost for the tests: in-process through RunJqhost (the library is found next to the test
// executable, where jqhost would find it), or as its own executable.
#ifndef JQPROC_TESTS_JQHOST_JQHOST_RUNNER_H_
#define JQPROC_TESTS_JQHOST_JQHOST_RUNNER_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace jqtest {

struct HostRun {
  int exitStatus;
  std::string out;
  std::string err;
};

// `standardInput` is what jqhost reads for the case "-".
HostRun RunHost(const std::vector<std::string>& arguments, const std::string& standardInput = "");

// Runs with the results and the messages written to one stream, as a terminal shows them.
std::string RunHostInterleaved(const std::vector<std::string>& arguments);

// Runs with --json added; the test fails unless jqhost exits 0 with a JSON document.
nlohmann::json RunHostJson(std::vector<std::string> arguments,
                           const std::string& standardInput = "");

// host/examples/<name>
std::string ExamplePath(const std::string& name);

// The parsed JSON of host/examples/<name>.
nlohmann::json ExampleCase(const std::string& name);

// The running test's own scratch folder, ending in a separator: made on first use under the
// temporary folder, named after the process and the test so that suites running at once never
// share a file, and removed with everything in it when the test ends.
std::string ScratchFolder();

// Writes `text` to a fresh file in the test's scratch folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& text);

// A file next to the test executable (the library, jqhost, the fixtures).
std::string BinaryPath(const std::string& file);

}  // namespace jqtest

#endif  // JQPROC_TESTS_JQHOST_JQHOST_RUNNER_H_
