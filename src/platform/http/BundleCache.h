#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// A bundle version: 128 bits written as 32 hexadecimal digits. All zero is invalid, and so is
// a text that does not parse (it reads as all zero).
class BundleHash {
 public:
  BundleHash() = default;

  static BundleHash Parse(std::string_view text);
  // The first 128 bits of the SHA-256 of a bundle's bytes: what its manifest names.
  static BundleHash Of(std::string_view bytes);

  bool IsValid() const;
  std::string ToString() const;

  friend bool operator==(const BundleHash&, const BundleHash&) = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

// Downloaded bundles kept on disk, one file per version: <root>/<bundle name>/<hash>. Bundle
// names are single safe path parts, so nothing read or written leaves the root.
class BundleCache {
 public:
  explicit BundleCache(std::filesystem::path root);

  // $XDG_CACHE_HOME/tilecase/bundles, else ~/.cache/tilecase/bundles.
  static std::filesystem::path DefaultRoot();
  // Letters, digits, '.', '_' and '-', not starting with '.', at most 128 characters.
  static bool IsSafeName(std::string_view name);

  const std::filesystem::path& Root() const { return root_; }
  // The root exists (made on first ask).
  bool Ready();

  bool IsVersionCached(std::string_view bundleName, const BundleHash& hash) const;
  // Every version held for the bundle, in no particular order.
  std::vector<BundleHash> CachedVersions(std::string_view bundleName) const;
  bool ClearCachedVersion(std::string_view bundleName, const BundleHash& hash);
  // Written beside and renamed into place, so a crash never leaves half a bundle.
  bool Store(std::string_view bundleName, const BundleHash& hash, std::string_view bytes);
  std::optional<std::string> Load(std::string_view bundleName, const BundleHash& hash) const;

  // The cache the game uses; made at the default root on first use unless one is installed.
  static BundleCache& Current();
  static BundleCache* SetCurrent(BundleCache* cache);

 private:
  std::filesystem::path PathOf(std::string_view bundleName, const BundleHash& hash) const;

  std::filesystem::path root_;
};

}  // namespace tc::platform
