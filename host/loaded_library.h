// A shared library opened by file name at run time (dlopen / LoadLibrary), the way the modelling
// host opens JqProc. Used by the reference host jqhost and by the test host of tests/host.
#ifndef JQPROC_HOST_LOADED_LIBRARY_H_
#define JQPROC_HOST_LOADED_LIBRARY_H_

#include <string>

namespace jq::host {

// Opens the library at `path` on construction and closes it on destruction. When opening fails,
// Loaded() is false and Error() says why in the loader's words.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  // The address of the exported name, or null when the library lacks it or is not loaded.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder of the running executable, with a trailing separator ("" when it cannot be found).
std::string ExecutableFolder();

}  // namespace jq::host

#endif  // JQPROC_HOST_LOADED_LIBRARY_H_
