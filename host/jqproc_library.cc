/*
 * Loads the library, resolves its host entries and registers the two handlers before a procedure
 * address can be asked for. A failed lookup becomes an InputError naming the library and the
 * export. Addresses handed out are valid only while this object lives, because its destruction
 * closes the library.
 */
#include "host/jqproc_library.h"

#include "host/input_error.h"

namespace jq::host {

std::string DefaultLibraryPath() { return ExecutableFolder() + JQ_LIBRARY_FILE; }

JqProcLibrary::JqProcLibrary(const std::string& path, PrintHandler& printer)
    : path_(path), library_(path) {
  if (!library_.Loaded()) throw InputError{path_, "", "cannot be loaded: " + library_.Error()};
  // The entries are resolved before the first is called: a throwing constructor does not run its
  // own destructor, so a lacking export must show before the library holds `printer`.
  initialize_ = reinterpret_cast<decltype(initialize_)>(Entry("QZInitialize"));
  auto* registerOptions = reinterpret_cast<std::int32_t (*)(VRKOptionsHandler*) noexcept>(
      Entry("RegisterDummyOptionsHandler"));
  // Only the export's presence is checked; its address is dropped.
  Entry("GetDLLInitializationData");

  const DLLInitializationData record{2, 0, &printer, nullptr, 0};
  if (initialize_(&record) != 1) {
    throw InputError{path_, "QZInitialize", "rejected the host's version-2 initialisation record"};
  }
  registerOptions(&options_);
}

JqProcLibrary::~JqProcLibrary() {
  if (initialize_ == nullptr) return;
  const DLLInitializationData detached{1, 0, nullptr, nullptr, 0};
  // The destructor's body runs before library_ is destroyed, so the code called here is still
  // loaded.
  initialize_(&detached);
}

void* JqProcLibrary::Entry(const char* name) const {
  void* address = library_.Symbol(name);
  if (address == nullptr) {
    throw InputError{path_, name, "export not found"};
  }
  return address;
}

void* JqProcLibrary::Procedure(const ProcedureTable& table) const {
  void* address = library_.Symbol(std::string(table.exportName).c_str());
  if (address == nullptr) {
    throw InputError{path_, std::string(table.exportName), "export not found"};
  }
  return address;
}

}  // namespace jq::host
