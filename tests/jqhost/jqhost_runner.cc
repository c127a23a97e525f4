/*
 * Runs the host in-process on string streams, so tests can check its exit status and both outputs
 * without starting a program. The JSON variant goes through the plain one and parses what it
 * captured. Files that tests write go to a folder held in one shared variable: the first request
 * creates it, later ones reuse it, and a listener registered during static initialisation deletes
 * it after the test. That single variable means one test at a time per process, and no request
 * outside a running test.
 */
#include "tests/jqhost/jqhost_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "host/jqhost.h"
#include "host/loaded_library.h"

namespace jqtest {
namespace {

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// The scratch folder of the running test, empty when it has made none.
std::filesystem::path scratchFolder;

// Removes the scratch folder of each test as it ends.
class ScratchFolderRemover : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    if (scratchFolder.empty()) return;
    // The error_code overload keeps a failed removal from throwing out of the listener.
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder, ignored);
    scratchFolder.clear();
  }
};

// Registered before gtest_main runs the tests.
const bool scratchFolderRemoverAppended = [] {
  // GoogleTest takes ownership of an appended listener and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolderRemover);
  return true;
}();

}  // namespace

HostRun RunHost(const std::vector<std::string>& arguments, const std::string& standardInput) {
  std::istringstream in(standardInput);
  std::ostringstream out;
  std::ostringstream err;
  const int status = jq::host::RunJqhost(arguments, in, out, err);
  return {status, out.str(), err.str()};
}

std::string RunHostInterleaved(const std::vector<std::string>& arguments) {
  std::istringstream in;
  std::ostringstream both;
  jq::host::RunJqhost(arguments, in, both, both);
  return both.str();
}

nlohmann::json RunHostJson(std::vector<std::string> arguments, const std::string& standardInput) {
  arguments.insert(arguments.begin(), "--json");
  const HostRun run = RunHost(arguments, standardInput);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // With exceptions turned off, bad JSON yields a discarded value instead of throwing. The exit
  // check above is not fatal, so this line also runs after a failed host.
  return nlohmann::json::parse(run.out, nullptr, false);
}

std::string ExamplePath(const std::string& name) {
  return std::string(JQ_EXAMPLES_DIR) + "/" + name;
}

nlohmann::json ExampleCase(const std::string& name) {
  std::ifstream file(ExamplePath(name));
  return nlohmann::json::parse(file);
}

std::string ScratchFolder() {
  if (scratchFolder.empty()) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "jqhost_" + std::to_string(ProcessId()) + "_" + test->test_suite_name() +
                       "." + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests' names hold a slash
    }
    scratchFolder = std::filesystem::path(testing::TempDir()) / name;
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder, ignored);  // left by a crashed run of this pid
    std::filesystem::create_directories(scratchFolder);
  }
  // Appending an empty component adds the trailing separator, which callers rely on when they
  // append a bare file name.
  return (scratchFolder / "").string();
}

std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::string path = ScratchFolder() + name;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned. Binary mode keeps newlines as given.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string BinaryPath(const std::string& file) { return jq::host::ExecutableFolder() + file; }

}  // namespace jqtest
