#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace tc::platform {

class AssetBundleCreateRequest;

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

// A bundle: JSON {"scenes": [{"name": "...", "objects": [...]}, ...]}, each entry a scene file
// with its name. Only names that are safe file names count as scene paths.
class AssetBundle {
 public:
  struct SceneEntry {
    std::string name;
    std::string text;  // the scene file, without its name
  };
  std::vector<SceneEntry> scenes;

  // Bundles shipped with the game's own data files live in this one folder of it.
  static constexpr const char* kShippedFolder = "bundles";

  // Nothing when the bytes are not a bundle.
  static std::optional<AssetBundle> Parse(std::string_view bytes);

  bool IsStreamedSceneAssetBundle() const { return !scenes.empty(); }
  // Makes the scene loadable by its name through the scene manager.
  static void Mount(const SceneEntry& scene);

  // Starts reading a shipped bundle, a data path "bundles/<name>"; the request finishes over a
  // few frames with the bundle, its scenes loadable by name, or with none when the file is
  // missing or holds no bundle. Null when the path is not a plain name in that folder.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string_view path);
};

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  static constexpr int kLoadFrames = 3;

  // Null until done, and after when there was no bundle to read.
  const AssetBundle* Bundle() const { return IsDone() && bundle_ ? &*bundle_ : nullptr; }

 private:
  friend class AssetBundle;
  // One frame of reading; true once done.
  bool Advance();

  std::optional<AssetBundle> bundle_;
  int frame_ = 0;
};

}  // namespace tc::platform
