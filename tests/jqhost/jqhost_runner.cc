#include "tests/jqhost/jqhost_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/jqhost.h"
#include "host/loaded_library.h"

namespace jqtest {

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
  return nlohmann::json::parse(run.out, nullptr, false);
}

std::string ExamplePath(const std::string& name) {
  return std::string(JQ_EXAMPLES_DIR) + "/" + name;
}

nlohmann::json ExampleCase(const std::string& name) {
  std::ifstream file(ExamplePath(name));
  return nlohmann::json::parse(file);
}

std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "jqhost_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string BinaryPath(const std::string& file) { return jq::host::ExecutableFolder() + file; }

}  // namespace jqtest
