#pragma once

#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tc::platform {

// A shared library opened at run time by its soname, so that a process which never needs it
// never pays the loader for it. It stays open for the process's life: late destructors may
// still call into it.
class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  const std::string& Soname() const { return soname_; }
  // Why the library cannot be used (not found, or a function missing); empty while it can.
  const std::string& Error() const { return error_; }

  // Looks `name` up as a function of `fn`'s type. On a miss `fn` is null and Error() says
  // which; the first miss is the one kept.
  template <class Fn>
  void Bind(const char* name, Fn*& fn) {
    fn = std::bit_cast<Fn*>(Find(name));
  }

 private:
  void* Find(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

// A function table is written once, as a list `LIST(X)` of `X(prefix, name)` entries:
// TC_LIBRARY_FIELDS(LIST) declares a field per function, typed from the library's own header,
// and TC_LIBRARY_BINDS(LIST, library, api) looks each one up, so no field is left unbound.
#define TC_LIBRARY_FIELD(prefix, name) decltype(&prefix##name) name = nullptr;
#define TC_LIBRARY_FIELDS(LIST) LIST(TC_LIBRARY_FIELD)
#define TC_LIBRARY_BIND_ONE(prefix, name) tcLibrary.Bind(#prefix #name, tcApi.name);
#define TC_LIBRARY_BINDS(LIST, library, api) \
  do {                                       \
    auto& tcLibrary = (library);             \
    auto& tcApi = (api);                     \
    LIST(TC_LIBRARY_BIND_ONE)                \
  } while (false)

// The one error line for a library that cannot be used (out of line: the log stays out of
// this header).
void LogLibraryFailure(std::string_view lost, std::string_view why);

// The function table `Api` bound from `soname` by `bind`, made once per process and soname,
// from any thread. Null, with `error` set, when the library or one of its functions is missing;
// that failure is logged once as an error, after `lost` (what the game goes without), and the
// answer never changes afterwards.
template <class Api>
const Api* LoadLibraryApi(const std::string& soname, std::string_view lost,
                          void (*bind)(SharedLibrary&, Api&), std::string* error) {
  struct Loaded {
    std::unique_ptr<SharedLibrary> library;
    Api api{};
  };
  // Never destroyed, like the libraries: a destructor that runs at exit may still load.
  static auto* mutex = new std::mutex;
  static auto* loaded = new std::map<std::string, Loaded, std::less<>>;
  std::lock_guard<std::mutex> lock(*mutex);
  auto it = loaded->find(soname);
  if (it == loaded->end()) {
    Loaded entry{std::make_unique<SharedLibrary>(soname)};
    if (entry.library->Error().empty()) bind(*entry.library, entry.api);
    if (!entry.library->Error().empty()) LogLibraryFailure(lost, entry.library->Error());
    it = loaded->emplace(soname, std::move(entry)).first;
  }
  if (const std::string& why = it->second.library->Error(); !why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  return &it->second.api;
}

}  // namespace tc::platform
