// jqhost: the reference host. Loads JqProc by file name and runs a case file or the built-in
// example; see `jqhost --help`.
#include <iostream>
#include <string>
#include <vector>

#include "host/jqhost.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return jq::host::RunJqhost(arguments, std::cin, std::cout, std::cerr);
}
