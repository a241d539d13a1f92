/*
 * Opens a shared library and looks up its functions, keeping the first failure as text in error_
 * for the caller to check after binding.
 */
#include "platform/engine/SharedLibrary.h"

#include <dlfcn.h>

#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

std::string LastError(const std::string& fallback) {
  // dlerror clears its message as it returns it, so it is called once and the result kept.
  const char* text = dlerror();
  return text ? text : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& soname) : soname_(soname) {
  // RTLD_LOCAL: its symbols serve this table only, never another library's lookups.
  handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) error_ = LastError(soname + ": cannot be opened");
}

void* SharedLibrary::Find(const char* name) {
  // The constructor has already recorded why there is no handle.
  if (!handle_) return nullptr;
  // Drops any older message, so that a failure below reports its own cause.
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (!symbol && error_.empty()) error_ = LastError(soname_ + ": no function " + name);
  return symbol;
}

void LogLibraryFailure(std::string_view lost, std::string_view why) {
  Log::Error(std::string(lost) + " (" + std::string(why) + ")");
}

}  // namespace tc::platform
