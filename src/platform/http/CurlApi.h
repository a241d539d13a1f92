#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

inline constexpr char kCurlSoname[] = "libcurl.so.4";

// The libcurl functions the game calls, loaded on first use: named as in curl.h without the
// library's prefix.
#define TC_CURL_FUNCTIONS(X)                                                              \
  X(curl_, global_init) X(curl_, free) X(curl_, easy_init) X(curl_, easy_setopt)          \
  X(curl_, easy_getinfo) X(curl_, easy_strerror) X(curl_, easy_cleanup) X(curl_, multi_init) \
  X(curl_, multi_add_handle) X(curl_, multi_remove_handle) X(curl_, multi_perform)         \
  X(curl_, multi_info_read) X(curl_, multi_poll) X(curl_, multi_wakeup)                    \
  X(curl_, multi_cleanup) X(curl_, url) X(curl_, url_set) X(curl_, url_get)                \
  X(curl_, url_cleanup)

struct CurlApi {
  TC_LIBRARY_FIELDS(TC_CURL_FUNCTIONS)
};

// libcurl from `soname`, opened and set up once per process, from any thread. Null, with
// `error` saying why, when it cannot be used (logged once).
const CurlApi* LoadCurl(std::string* error, const std::string& soname = kCurlSoname);

}  // namespace tc::platform
