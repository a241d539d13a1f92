#include "platform/http/CurlApi.h"

#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

namespace {

void BindCurl(SharedLibrary& library, CurlApi& api) {
  TC_LIBRARY_BINDS(TC_CURL_FUNCTIONS, library, api);
  // Once per process, before any other thread uses libcurl.
  if (library.Error().empty()) api.global_init(CURL_GLOBAL_DEFAULT);
}

}  // namespace

const CurlApi* LoadCurl(std::string* error, const std::string& soname) {
  return LoadLibraryApi<CurlApi>(soname, "HTTP requests fail", &BindCurl, error);
}

}  // namespace tc::platform
