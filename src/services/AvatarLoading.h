#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "platform/present/PictureSprites.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

namespace platform {
class HttpRequest;
class Image;
}

// Raised once when a picture has finished loading (or failed); viewers listen while they wait.
class PictureLoadedEvent {
 public:
  int AddListener(std::function<void()> fn);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke();

 private:
  std::map<int, std::function<void()>> listeners_;
  int next_ = 0;
};

// One picture of the shared cache.
struct TextureInfo {
  std::string pictureId;
  int32_t timestampIndex = 0;  // releases so far; orders eviction
  std::shared_ptr<const platform::DecodedPicture> textureOrNull;
  std::string spriteOrNull;  // empty while loading
  std::shared_ptr<PictureLoadedEvent> onLoadedOrNull;

  void UseOnce() { ++useIndex_; }
  void UnuseOnce();
  bool IsUnused() const { return !onLoadedOrNull && useIndex_ == 0; }
  // 1 while loading.
  int32_t UseIndex() const { return onLoadedOrNull ? 1 : useIndex_; }
  void OnLoadSuccess(std::shared_ptr<const platform::DecodedPicture> texture);
  void OnLoadError(std::string sprite);
  void Destroy();

 private:
  int32_t useIndex_ = 0;
};

// Highest release count first.
struct UnusedTextureInfoComparer {
  bool operator()(const TextureInfo* a, const TextureInfo* b) const {
    return a->timestampIndex > b->timestampIndex;
  }
};

// Friends' profile pictures, downloaded once each into a small cache shared by every row that
// shows them, and decoded off the main thread within their limits (see PictureLimits). A
// download that fails, is too large or is no picture it may decode leaves a default bust.
class AvatarLoadingController : public platform::Component {
 public:
  static constexpr int DEFAULT_AVATAR_SIZE = 150;
  static constexpr size_t MAX_PICTURES = 30;

  // Where "{base}/{id}/picture" is fetched from; empty: no downloads, every row the default.
  std::string pictureBaseUrl;
  std::vector<std::string> defaultAvatars{"👤"};
  int32_t timeoutMs = 10000;
  int32_t maxPictureBytes = 1 << 20;
  int32_t maxPictureSide = 1024;

  // The one controller; logs when there is none.
  static AvatarLoadingController* Instance();
  static AvatarLoadingController* InstanceOrNull() { return instance_.Get(); }
  // Local play points the controller at the picture server stand-in, asked for its address
  // when the first picture is fetched; an empty function restores `pictureBaseUrl`.
  static void SetPictureBaseProvider(std::function<std::string()> provider) { baseProvider_ = std::move(provider); }

  // Empty when the id has no entry or is still loading.
  std::string GetSpriteById(const std::string& id) const;
  void SetUsed(const std::string& id);
  void SetUnused(const std::string& id);
  // The pending-load event of the id's picture; null once it is loaded.
  std::shared_ptr<PictureLoadedEvent> LoadTextureByFacebookId(const std::string& id);

  const std::map<std::string, TextureInfo>& Entries() const { return textureDict_; }
  const TextureInfo* Find(const std::string& id) const;
  static std::string SpriteNameFor(const std::string& id) { return "avatar/" + id; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void TryClear();
  void OnDownloaded(const std::string& id, const platform::HttpRequest& request);
  // The entry's picture came, or failed (null): a default takes its place.
  void Settle(const std::string& id, std::shared_ptr<const platform::DecodedPicture> texture);
  std::string RandomDefault() const;
  void FailEntry(TextureInfo& entry) { entry.OnLoadError(RandomDefault()); }

  static inline platform::WeakRef<AvatarLoadingController> instance_;
  static inline std::function<std::string()> baseProvider_;
  std::map<std::string, TextureInfo> textureDict_;
  std::map<std::string, std::shared_ptr<platform::HttpRequest>> requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Fills an image with a user's picture from the shared cache, waiting for it when needed.
class AvatarLoader : public platform::Component {
 public:
  platform::ObjectRef image;  // empty: the image on this object
  BoolEvent loadingProcess;   // true while a picture is awaited

  void RefreshByFacebookId(const std::string& userId);
  // Fake players: the picture given, the cache not involved.
  void RefreshBySprite(const std::string& userId, const std::string& sprite);

  const std::optional<std::string>& UserId() const { return userId_; }
  bool IsWaiting() const { return onLoadedOrNull_ != nullptr; }
  // True when the image shows a downloaded picture, not a default bust.
  bool ShowsPhoto() const;
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void CleanOldLoadingAwait();
  void OnPictureLoaded();
  void Show(const std::string& sprite);

  platform::Image* Target() const;

  std::optional<std::string> userId_;
  std::optional<platform::Color> bustTint_;  // the image's own colour, for the default busts
  std::shared_ptr<PictureLoadedEvent> onLoadedOrNull_;
  int listenerId_ = -1;
  bool counted_ = false;  // a use was counted for userId_
};

// A row's or window's picture of a user: made from its template under its container the
// first time it is needed.
struct AvatarSlot {
  platform::TemplateRef avatarTemplate;
  platform::ObjectRef avatarContainer;

  // The picture's loader, made when missing. Null without a template, and, logged once, when
  // the template or the container cannot be used.
  AvatarLoader* GetOrMake(const platform::Component& owner);
  AvatarLoader* LoaderOrNull() const { return avatarImageOrNull_.Get(); }

 private:
  platform::WeakRef<AvatarLoader> avatarImageOrNull_;
  bool failed_ = false;
};

}  // namespace tc
