/*
 * The function-local static delays loading the library until the first call.
 */
#include "tests/host/test_host.h"

namespace jqtest {

const LoadedLibrary& JqProcLibrary() {
  static const LoadedLibrary library(ExecutableFolder() + JQ_LIBRARY_FILE);
  return library;
}

}  // namespace jqtest
