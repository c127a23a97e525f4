#include "host/core_library.h"

#include <cstring>

#include "host/input_error.h"

namespace jq::host {
namespace {

// The folder part of a path, with its separator; "" for a bare file name.
std::string FolderOf(const std::string& path) {
  const std::size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

template <class Function>
void Resolve(const LoadedLibrary& library, const std::string& path, const char* name,
             Function& into) {
  void* const address = library.Symbol(name);
  if (address == nullptr) throw InputError{path, "", std::string("entry ") + name + " not found"};
  // A data address copied into a function pointer of the entry's type, as the loaders give it.
  std::memcpy(&into, &address, sizeof into);
}

// An entry of a later version than the others: left null when the library lacks it.
template <class Function>
void ResolveIfThere(const LoadedLibrary& library, const char* name, Function& into) {
  void* const address = library.Symbol(name);
  if (address != nullptr) std::memcpy(&into, &address, sizeof into);
}

}  // namespace

CoreLibrary::CoreLibrary(const std::string& jqprocPath) {
  std::string tried;
  for (const std::string& folder : {FolderOf(jqprocPath), ExecutableFolder()}) {
    auto library = std::make_unique<LoadedLibrary>(folder + JQ_CORE_FILE);
    if (library->Loaded()) {
      path_ = folder + JQ_CORE_FILE;
      library_ = std::move(library);
      break;
    }
    tried += (tried.empty() ? "" : "; ") + library->Error();
  }
  if (!library_) {
    throw InputError{JQ_CORE_FILE, "", "the zone view needs JqCore beside the library: " + tried};
  }
  Resolve(*library_, path_, "JqCoreCreateWorkspace", createWorkspace);
  Resolve(*library_, path_, "JqCoreDestroyWorkspace", destroyWorkspace);
  Resolve(*library_, path_, "JqCoreExchangerArea", exchangerArea);
  Resolve(*library_, path_, "JqCoreShellStage", shellStage);
  Resolve(*library_, path_, "JqCoreFindingKindName", findingKindName);
  Resolve(*library_, path_, "JqCoreQuantityName", quantityName);
  ResolveIfThere(*library_, "JqCoreSizingInputs", sizingInputs);
  ResolveIfThere(*library_, "JqCoreExchangerAreaDerivatives", exchangerAreaDerivatives);
}

}  // namespace jq::host
