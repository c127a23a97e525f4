// JqCore as jqhost sees it: the library's C API, opened by file name at run time from the folder
// of the JqProc it calls (else from jqhost's own), its entries resolved by name. jqhost's zone
// view, warnings and T-Q diagram come from it.
#ifndef JQPROC_HOST_CORE_LIBRARY_H_
#define JQPROC_HOST_CORE_LIBRARY_H_

#include <memory>
#include <string>

#include "api/JqCore.h"
#include "host/loaded_library.h"

namespace jq::host {

class CoreLibrary {
 public:
  // Opens JqCore beside the library at `jqprocPath`, else beside jqhost. Throws InputError
  // (naming the places tried) when neither loads or the library lacks an entry.
  explicit CoreLibrary(const std::string& jqprocPath);

  decltype(&JqCoreCreateWorkspace) createWorkspace = nullptr;
  decltype(&JqCoreDestroyWorkspace) destroyWorkspace = nullptr;
  decltype(&JqCoreExchangerArea) exchangerArea = nullptr;
  decltype(&JqCoreShellStage) shellStage = nullptr;
  decltype(&JqCoreFindingKindName) findingKindName = nullptr;
  decltype(&JqCoreQuantityName) quantityName = nullptr;
  // Since JqCore 1.2; null in an older library (only --derivatives needs them).
  decltype(&JqCoreSizingInputs) sizingInputs = nullptr;
  decltype(&JqCoreExchangerAreaDerivatives) exchangerAreaDerivatives = nullptr;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<LoadedLibrary> library_;
};

}  // namespace jq::host

#endif  // JQPROC_HOST_CORE_LIBRARY_H_
