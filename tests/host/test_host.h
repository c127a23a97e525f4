// The test side of the host-call harness: JqProc as built next to the test executable, loaded
// by file name at run time and its exports resolved by name, as the modelling host does. Calls
// are made through the one harness of host/procedure_call.h.
#ifndef JQPROC_TESTS_HOST_TEST_HOST_H_
#define JQPROC_TESTS_HOST_TEST_HOST_H_

#include "host/loaded_library.h"
#include "host/procedure_call.h"
#include "interface/JqProc.h"

namespace jqtest {

// The loader and the harness are the reference host's own: one copy for all.
using jq::host::ExecutableFolder;
using jq::host::HostCall;
using jq::host::IsSentinel;
using jq::host::LoadedLibrary;
using jq::host::Sentinel;

// JqProc as built next to the test executable, loaded once per process.
const LoadedLibrary& JqProcLibrary();

// An export of JqProc resolved by name; null when missing.
template <class Function>
Function* Export(const char* name) {
  return reinterpret_cast<Function*>(JqProcLibrary().Symbol(name));
}

using Vrk13Procedure = JqVrk13Procedure;
using Su55ifProcedure = JqSu55ifProcedure;

}  // namespace jqtest

#endif  // JQPROC_TESTS_HOST_TEST_HOST_H_
