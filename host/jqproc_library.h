// JqProc as jqhost sees it: the library opened by file name, the host entries called once to hand
// it the host's print handler and options handler, and the procedures resolved by name.
#ifndef JQPROC_HOST_JQPROC_LIBRARY_H_
#define JQPROC_HOST_JQPROC_LIBRARY_H_

#include <string>

#include "host/loaded_library.h"
#include "host/procedure_table.h"
#include "interface/JqProc.h"

namespace jq::host {

// The file name of the library next to jqhost (JqProc.so / JqProc.dll).
std::string DefaultLibraryPath();

// An options handler that handles nothing: registered behind the library's proxy, it lets every
// request fall through to the answer "not handled" (-1).
class DecliningOptionsHandler final : public VRKOptionsHandler {
 public:
  std::int32_t HandleOption(std::int32_t, std::intptr_t, std::intptr_t, std::intptr_t) override {
    return -1;
  }
};

class JqProcLibrary {
 public:
  // Opens the library at `path`, calls QZInitialize with a version-2 record carrying `printer`
  // and RegisterDummyOptionsHandler with the host's declining handler. Throws InputError (naming
  // the library) when it cannot be loaded, lacks a host entry or rejects the record.
  JqProcLibrary(const std::string& path, PrintHandler& printer);
  // Takes the print handler back (a record without handlers) before the handler goes away.
  ~JqProcLibrary();
  JqProcLibrary(const JqProcLibrary&) = delete;
  JqProcLibrary& operator=(const JqProcLibrary&) = delete;

  // The address of a procedure's export. Throws InputError "export ... not found" when the
  // library lacks it.
  void* Procedure(const ProcedureTable& table) const;

  const std::string& Path() const { return path_; }

 private:
  void* Entry(const char* name) const;

  std::string path_;
  LoadedLibrary library_;
  DecliningOptionsHandler options_;
  std::int32_t (*initialize_)(const DLLInitializationData*) noexcept = nullptr;
};

}  // namespace jq::host

#endif  // JQPROC_HOST_JQPROC_LIBRARY_H_
