/*
 * Implements the library handle over LoadLibrary on Windows and over dlopen elsewhere. A failed
 * load is not thrown: handle_ stays null, error_ holds the reason, and Symbol and the destructor
 * test handle_ first. ExecutableFolder gets the program's own path from the system and cuts off
 * the file name.
 */
#include "host/loaded_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace jq::host {

#if defined(_WIN32)
LoadedLibrary::LoadedLibrary(const std::string& path) {
  // A bare file name is left to the system's usual search.
  if (path.find_first_of("\\/") == std::string::npos) {
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  } else {
    // A library named by its path loads its own imports (kumath.dll) from its folder, not from
    // the host's: the altered search order, which needs the full path.
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small;
    // either way the path is used as given.
    const std::string file = length > 0 && length < MAX_PATH ? std::string(full, length) : path;
    handle_ = reinterpret_cast<void*>(
        LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
  if (handle_ == nullptr) error_ = "LoadLibrary failed with code " + std::to_string(GetLastError());
}
LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}
void* LoadedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}
std::string ExecutableFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}
#else
LoadedLibrary::LoadedLibrary(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail here instead of in a later call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // Reading dlerror also clears it, so the one result is kept.
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "dlopen failed";
  }
}
LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}
void* LoadedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}
std::string ExecutableFolder() {
  char path[4096] = {};
  // readlink adds no terminating NUL and returns -1 on failure, so the string is built from the
  // length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
  // For "/opt/jq/jqhost" the last slash is at 7, so 8 characters remain: "/opt/jq/". Without a
  // slash, npos + 1 wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of('/') + 1);
}
#endif

}  // namespace jq::host
