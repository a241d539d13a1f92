/*
 * Decides which addresses are acceptable and hands addresses to the desktop. Both checks rest on
 * Split, which has libcurl break the address into a lower-case scheme and host, so they compare
 * parsed parts and not raw text. Opening runs through the current IUrlOpener, which callers can
 * replace; the system one applies neither check itself, so that is up to its caller.
 */
#include "platform/http/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/engine/Log.h"
#include "platform/http/CurlApi.h"

extern char** environ;

namespace tc::platform {

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Parsed by libcurl, so odd spellings ("HTTPS://", user info, IPv6 hosts) read as curl would
// fetch them. Without libcurl no address passes.
bool Split(std::string_view url, UrlParts& out) {
  const CurlApi* curl = LoadCurl(nullptr);
  if (!curl) return false;
  std::unique_ptr<CURLU, decltype(curl->url_cleanup)> handle(curl->url(), curl->url_cleanup);
  if (!handle) return false;
  // libcurl needs a terminated string, which a string_view does not promise.
  const std::string text(url);
  // With no flags set, libcurl does not guess a scheme, so "example.com/a" is refused.
  if (curl->url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which, std::string& into) {
    char* value = nullptr;
    if (curl->url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return false;
    into = value;
    // libcurl allocated the text, so it is copied and then released with libcurl's own function.
    curl->free(value);
    return true;
  };
  if (!part(CURLUPART_SCHEME, out.scheme) || !part(CURLUPART_HOST, out.host)) return false;
  std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::transform(out.host.begin(), out.host.end(), out.host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !out.host.empty();
}

IUrlOpener* installed = nullptr;

}  // namespace

bool IsHttpsUrl(std::string_view url) {
  UrlParts parts;
  return Split(url, parts) && parts.scheme == "https";
}

bool IsAllowedDownloadUrl(std::string_view url) {
  UrlParts parts;
  if (!Split(url, parts)) return false;
  if (parts.scheme == "https") return true;
  return parts.scheme == "http" &&
         (parts.host == "127.0.0.1" || parts.host == "localhost" || parts.host == "[::1]");
}

IUrlOpener& IUrlOpener::Current() {
  static SystemUrlOpener system;
  return installed ? *installed : system;
}

IUrlOpener* IUrlOpener::SetCurrent(IUrlOpener* opener) {
  IUrlOpener* previous = installed;
  installed = opener;
  return previous;
}

void SystemUrlOpener::Open(std::string_view url) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    Log::Info("No desktop session to open " + std::string(url));
    return;
  }
  // argv wants writable char pointers, so both strings are local copies that live until the spawn
  // is over.
  std::string program = "xdg-open";
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // The result is an error number, 0 for success. Only a failed start is logged; the exit status
  // collected below is not examined.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("Could not start xdg-open for " + argument);
    return;
  }
  // Reaped later by nobody would leave a zombie: xdg-open returns at once, so wait for it.
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace tc::platform
