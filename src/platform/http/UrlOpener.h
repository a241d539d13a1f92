#pragma once

#include <string>
#include <string_view>

namespace tc::platform {

// Whether `url` is an https address with a host.
bool IsHttpsUrl(std::string_view url);
// Where downloads may come from: https, or plain http to this machine (loopback test servers).
bool IsAllowedDownloadUrl(std::string_view url);

// Opens a web address with the system's browser or store.
class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  virtual void Open(std::string_view url) = 0;

  // The opener in use; the system one until another is installed.
  static IUrlOpener& Current();
  // Installs an opener (null restores the system one) and returns the previous.
  static IUrlOpener* SetCurrent(IUrlOpener* opener);
};

// Hands the address to xdg-open as an argument (no shell in between) when a desktop session
// is there; otherwise only logs it.
class SystemUrlOpener final : public IUrlOpener {
 public:
  void Open(std::string_view url) override;
};

}  // namespace tc::platform
