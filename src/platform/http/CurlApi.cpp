#include "platform/http/CurlApi.h"

#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

namespace {

void BindCurl(SharedLibrary& library, CurlApi& api) {
  library.Bind("curl_global_init", api.global_init);
  library.Bind("curl_free", api.free);
  library.Bind("curl_easy_init", api.easy_init);
  library.Bind("curl_easy_setopt", api.easy_setopt);
  library.Bind("curl_easy_getinfo", api.easy_getinfo);
  library.Bind("curl_easy_strerror", api.easy_strerror);
  library.Bind("curl_easy_cleanup", api.easy_cleanup);
  library.Bind("curl_multi_init", api.multi_init);
  library.Bind("curl_multi_add_handle", api.multi_add_handle);
  library.Bind("curl_multi_remove_handle", api.multi_remove_handle);
  library.Bind("curl_multi_perform", api.multi_perform);
  library.Bind("curl_multi_info_read", api.multi_info_read);
  library.Bind("curl_multi_poll", api.multi_poll);
  library.Bind("curl_multi_wakeup", api.multi_wakeup);
  library.Bind("curl_multi_cleanup", api.multi_cleanup);
  library.Bind("curl_url", api.url);
  library.Bind("curl_url_set", api.url_set);
  library.Bind("curl_url_get", api.url_get);
  library.Bind("curl_url_cleanup", api.url_cleanup);
  // Once per process, before any other thread uses libcurl.
  if (library.Error().empty()) api.global_init(CURL_GLOBAL_DEFAULT);
}

}  // namespace

const CurlApi* LoadCurl(std::string* error, const std::string& soname) {
  return LoadLibraryApi<CurlApi>(soname, "HTTP requests fail", &BindCurl, error);
}

}  // namespace tc::platform
