/*
 * Loads users' profile pictures into a shared cache and shows them in images. An AvatarLoader asks
 * the controller for an id: a settled entry is shown at once, otherwise the loader listens on the
 * entry's event while the picture is downloaded and decoded. Success or failure ends in the same
 * event, with a default bust standing in for a failed picture. Loaders count their uses on the
 * entry, and eviction takes just entries that are neither used nor loading. AvatarSlot creates a
 * loader from a template on first need.
 */
#include "services/AvatarLoading.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Template.h"
#include "platform/http/HttpClient.h"
#include "platform/present/Canvas.h"
#include "platform/present/PictureDecoder.h"

namespace tc {

namespace {

// Ids go into the URL path: only the network's numeric ids are fetched.
bool IsNumericId(const std::string& id) {
  // Between 1 and 32 characters, all of them digits: "10042" passes, while an empty id or "12a"
  // gets a default bust without a request.
  return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Downloaded pictures are sprites of their own; the default busts are atlas glyphs.
bool IsPhoto(const std::string& sprite) { return sprite.rfind("avatar/", 0) == 0; }

}  // namespace

// ---- pending-load event ----

int PictureLoadedEvent::AddListener(std::function<void()> fn) {
  listeners_.emplace(next_, std::move(fn));
  // Ids start at 0 and are not reused, so removing a listener twice does no harm, and the loader's
  // -1 can stand for no listener.
  return next_++;
}

void PictureLoadedEvent::RemoveListener(int id) { listeners_.erase(id); }

void PictureLoadedEvent::Invoke() {
  // A listener stops listening from inside its call.
  std::vector<std::function<void()>> calls;
  for (auto& [id, fn] : listeners_) calls.push_back(fn);
  for (auto& fn : calls) fn();
}

// ---- cache entry ----

void TextureInfo::UnuseOnce() {
  // Counts releases, not time. TryClear sorts by this number, so a picture released more often is
  // kept longer.
  ++timestampIndex;
  // A release without a matching use is logged and the count put back to 0; a negative count would
  // keep IsUnused false and the entry could not be evicted.
  if (--useIndex_ < 0) {
    useIndex_ = 0;
    platform::Log::Error("[TextureInfo][UnuseOnce] index cant be less than 0");
  }
}

// Ends the loading, also for a failure: with a null texture the sprite set by OnLoadError stays.
// The sprite is defined before the event is raised, as listeners show it at once.
void TextureInfo::OnLoadSuccess(std::shared_ptr<const platform::DecodedPicture> texture) {
  textureOrNull = std::move(texture);
  if (textureOrNull) {
    spriteOrNull = AvatarLoadingController::SpriteNameFor(pictureId);
    platform::DefinePictureSprite(spriteOrNull, *textureOrNull);
  }
  if (onLoadedOrNull) {
    // The event leaves the entry before it is raised, so listeners already find the entry settled.
    // The local pointer keeps the event alive while they drop their own references to it.
    auto event = std::move(onLoadedOrNull);
    onLoadedOrNull.reset();
    event->Invoke();
  }
}

void TextureInfo::OnLoadError(std::string sprite) {
  // Must be set before the call below, whose listeners read the sprite name.
  spriteOrNull = std::move(sprite);
  OnLoadSuccess(nullptr);
}

void TextureInfo::Destroy() {
  // Without a texture there is no picture sprite to free: a default bust belongs to no single
  // entry, and a loading entry has nothing yet.
  if (!textureOrNull) return;
  platform::FreePictureSprite(AvatarLoadingController::SpriteNameFor(pictureId));
  useIndex_ = 0;
  textureOrNull.reset();
  spriteOrNull.clear();
  if (onLoadedOrNull) {
    onLoadedOrNull->RemoveAllListeners();
    onLoadedOrNull.reset();
  }
}

// ---- controller ----

AvatarLoadingController* AvatarLoadingController::Instance() {
  // Logs and returns null when there is no controller, so callers still have to check. Teardown
  // code uses InstanceOrNull, where a missing controller is normal.
  if (!instance_) {
    platform::Log::Error(
        "[AvatarLoadingController][Instance] you should create AvatarLoadingController before use. Add it as "
        "script to Application");
  }
  return instance_.Get();
}

void AvatarLoadingController::Awake() {
  if (instance_ && instance_.Get() != this) {
    platform::Log::Error(
        "[AvatarLoadingController][Instance] you tried to create this class twice! remove one of instancing");
    // The first controller stays in charge; the second remains a component but is not reachable
    // through Instance.
    return;
  }
  instance_ = this;
}

void AvatarLoadingController::OnDestroy() {
  *alive_ = false;
  // The alive flag is cleared before this, so a callback fired by an abort, or a decode that
  // finishes later, returns without touching the controller.
  for (auto& [id, request] : requests_) request->Abort();
  requests_.clear();
  for (auto& [id, entry] : textureDict_) entry.Destroy();
  // A surplus controller being destroyed must not unregister the one in charge.
  if (instance_.Get() == this) instance_ = nullptr;
}

void AvatarLoadingController::Serialize(platform::Archive& a) {
  a.Field("pictureBaseUrl", pictureBaseUrl)
      .Field("defaultAvatars", defaultAvatars)
      .Field("timeoutMs", timeoutMs)
      .Field("maxPictureBytes", maxPictureBytes)
      .Field("maxPictureSide", maxPictureSide);
}

const TextureInfo* AvatarLoadingController::Find(const std::string& id) const {
  const auto it = textureDict_.find(id);
  // The pointer stays good while other entries come and go, since map nodes do not move, but not
  // once this entry is evicted.
  return it == textureDict_.end() ? nullptr : &it->second;
}

std::string AvatarLoadingController::GetSpriteById(const std::string& id) const {
  const TextureInfo* e = Find(id);
  return e ? e->spriteOrNull : std::string{};
}

void AvatarLoadingController::SetUsed(const std::string& id) {
  // An unknown id is ignored rather than created; an entry made here would have no picture and no
  // load to bring one.
  if (const auto it = textureDict_.find(id); it != textureDict_.end()) it->second.UseOnce();
}

void AvatarLoadingController::SetUnused(const std::string& id) {
  if (const auto it = textureDict_.find(id); it != textureDict_.end()) it->second.UnuseOnce();
}

std::string AvatarLoadingController::RandomDefault() const {
  // Covers a list emptied in the settings, so a failed picture still gets a bust.
  if (defaultAvatars.empty()) return "👤";
  const int n = static_cast<int>(defaultAvatars.size());
  return defaultAvatars[static_cast<size_t>(platform::Random::Presentation().Range(0, n))];
}

std::shared_ptr<PictureLoadedEvent> AvatarLoadingController::LoadTextureByFacebookId(const std::string& id) {
  // An id that has an entry is not fetched again. Callers during the download share its event;
  // after it, failed or not, they get null.
  if (const auto it = textureDict_.find(id); it != textureDict_.end()) return it->second.onLoadedOrNull;
  // Makes room before the new entry exists. With 30 entries nothing is removed and the map grows
  // to 31; the next new id then evicts first.
  TryClear();
  auto event = std::make_shared<PictureLoadedEvent>();
  TextureInfo& entry = textureDict_[id];
  entry.pictureId = id;
  // Marks the entry as loading, which also protects it from eviction until the picture is settled.
  entry.onLoadedOrNull = event;
  // A provider, when set, takes precedence over the saved address and is asked anew for each
  // picture that is not in the cache.
  const std::string base = baseProvider_ ? baseProvider_() : pictureBaseUrl;
  if (!IsNumericId(id) || base.empty()) {
    // Nothing to fetch: the default at once, and no request.
    FailEntry(entry);
    // Null tells the caller that there is nothing to wait for: the entry has its default and its
    // event has already been raised.
    return nullptr;
  }
  const std::string size = std::to_string(DEFAULT_AVATAR_SIZE);
  // For id 42 the path after the base is "/42/picture?width=150&height=150".
  const std::string url = base + "/" + id + "/picture?width=" + size + "&height=" + size;
  platform::HttpOptions options;
  options.timeout = std::chrono::milliseconds(std::max(1, timeoutMs));
  // The lower bound of 1 matters before the cast: a negative setting would turn into a huge size_t
  // and lift the limit.
  options.maxBodyBytes = static_cast<size_t>(std::max(1, maxPictureBytes));
  requests_[id] = platform::HttpClient::Current().Get(
      url, options, [this, id, alive = std::weak_ptr<bool>(alive_)](const platform::HttpRequest& request) {
        const auto live = alive.lock();
        if (!live || !*live) return;
        OnDownloaded(id, request);
      });
  return event;
}

void AvatarLoadingController::OnDownloaded(const std::string& id, const platform::HttpRequest& request) {
  if (!request.Error().empty()) {
    platform::Log::Warning("[AvatarLoadingController][LoadAvatar] picture of " + id + " failed: " + request.Error());
    Settle(id, nullptr);
    // Dropped last, because the request's error text is still read above and the map may hold the
    // last reference to it.
    requests_.erase(id);
    return;
  }
  // Decoded on the decoder's own thread: a large or slow picture never holds up a frame.
  platform::PictureLimits limits;
  limits.maxSide = std::max(1, maxPictureSide);
  // The same limit as for the download, now applied by the decoder.
  limits.maxBytes = static_cast<size_t>(std::max(1, maxPictureBytes));
  platform::PictureDecoder::Current().Decode(
      request.Text(), limits,
      [this, id, alive = std::weak_ptr<bool>(alive_)](platform::PictureDecoder::Result&& result) {
        const auto live = alive.lock();
        if (!live || !*live) return;
        std::shared_ptr<const platform::DecodedPicture> texture;
        if (result.picture) {
          // The pixels are moved, not copied, into the shared picture that the cache entry keeps.
          texture = std::make_shared<const platform::DecodedPicture>(std::move(*result.picture));
        } else {
          platform::Log::Warning("[AvatarLoadingController][LoadAvatar] picture of " + id +
                                 " unusable: " + result.error);
        }
        // Null here means the data could not be decoded, and Settle treats it like a failed
        // download.
        Settle(id, std::move(texture));
      });
  // Only the download is over; decoding goes on without the request, and its result finds the
  // entry by id.
  requests_.erase(id);
}

void AvatarLoadingController::Settle(const std::string& id,
                                     std::shared_ptr<const platform::DecodedPicture> texture) {
  const auto it = textureDict_.find(id);
  if (it == textureDict_.end()) {
    platform::Log::Error("[AvatarLoadingController][LoadAvatar] error. User not found: id=" + id);
  } else if (texture) {
    it->second.OnLoadSuccess(std::move(texture));
  } else {
    FailEntry(it->second);
  }
}

void AvatarLoadingController::TryClear() {
  // The limit is soft, since used and loading entries stay. With 33 entries and 5 unused, 3 are
  // removed; with just 2 unused, 31 remain.
  if (textureDict_.size() <= MAX_PICTURES) return;
  std::vector<TextureInfo*> unused;
  for (auto& [id, entry] : textureDict_) {
    if (entry.IsUnused()) unused.push_back(&entry);
  }
  // Most releases come first and victims are taken from the back, so the least released goes
  // first. With counts of 5, 2 and 2 for a, b and c, c goes, then b.
  std::stable_sort(unused.begin(), unused.end(), UnusedTextureInfoComparer{});
  int removed = 0;
  while (!unused.empty() && textureDict_.size() > MAX_PICTURES) {
    TextureInfo* last = unused.back();
    unused.pop_back();
    // Frees the picture sprite, which erasing the entry alone would leave defined.
    last->Destroy();
    // Copied because the original string lives in the entry that is about to be erased.
    const std::string id = last->pictureId;
    requests_.erase(id);
    textureDict_.erase(id);
    ++removed;
  }
  platform::Log::Debug("[AvatarLoadingController][TryClear] removed " + std::to_string(removed));
}

// ---- viewer ----

void AvatarLoader::Serialize(platform::Archive& a) { a.Field("image", image); }

platform::Image* AvatarLoader::Target() const {
  return image.Empty() ? GetComponent<platform::Image>() : image.Get<platform::Image>(*this);
}

void AvatarLoader::Awake() {
  auto* img = Target();
  // Remembered before a photo turns the image white, so that a later bust can have its own colour
  // back.
  if (img) bustTint_ = img->color;
  // A missing image, an empty sprite or the plain "white" one all count as no picture, and the
  // loading state is raised until something is shown.
  const bool noPicture = !img || img->Sprite().empty() || img->Sprite() == "white";
  loadingProcess.Invoke(noPicture);
}

// The listener captures this loader, so it must be removed before the loader is gone; a counted
// use is given back as well.
void AvatarLoader::OnDestroy() { CleanOldLoadingAwait(); }

bool AvatarLoader::ShowsPhoto() const {
  const auto* img = Target();
  return img && IsPhoto(img->Sprite());
}

void AvatarLoader::Show(const std::string& sprite) {
  auto* img = Target();
  if (!img) return;
  // Show can run before Awake has stored the tint, so it is taken here, ahead of the first colour
  // change.
  if (!bustTint_) bustTint_ = img->color;
  // Photos show in their own colours; the glyph busts keep the image's tint.
  const bool photo = IsPhoto(sprite);
  img->SetColor(photo ? platform::Color::White() : *bustTint_);
  img->SetSprite(sprite);
}

// Gives back whatever the loader holds for its current user. While waiting, that is a listener and
// no use has been counted yet; after showing a cached picture, it is one use. It works on userId_,
// so it must run before the id is replaced.
void AvatarLoader::CleanOldLoadingAwait() {
  if (onLoadedOrNull_) {
    onLoadedOrNull_->RemoveListener(listenerId_);
    onLoadedOrNull_.reset();
    listenerId_ = -1;
  } else if (userId_ && counted_) {
    if (auto* c = AvatarLoadingController::InstanceOrNull()) c->SetUnused(*userId_);
  }
  counted_ = false;
}

void AvatarLoader::RefreshByFacebookId(const std::string& userId) {
  // Repeating the same id changes nothing, so a row refreshed often counts a single use.
  if (userId_ == userId) return;
  CleanOldLoadingAwait();
  userId_ = userId;
  auto* controller = AvatarLoadingController::Instance();
  if (!controller) return;
  if (std::string sprite = controller->GetSpriteById(userId); !sprite.empty()) {
    // Counted before showing, so the entry cannot be evicted while this image has its sprite.
    controller->SetUsed(userId);
    counted_ = true;
    loadingProcess.Invoke(false);
    Show(sprite);
    return;
  }
  loadingProcess.Invoke(true);
  // The event covers the wait, and the use is counted in OnPictureLoaded, on either path.
  if (auto event = controller->LoadTextureByFacebookId(userId)) {
    onLoadedOrNull_ = std::move(event);
    listenerId_ = onLoadedOrNull_->AddListener([this] { OnPictureLoaded(); });
  } else {
    // Settled at once (an id that is never fetched).
    OnPictureLoaded();
  }
}

void AvatarLoader::OnPictureLoaded() {
  auto* controller = AvatarLoadingController::InstanceOrNull();
  if (!controller || !userId_) return;
  controller->SetUsed(*userId_);
  counted_ = true;
  loadingProcess.Invoke(false);
  // Null when the picture was settled at once. Otherwise the wait ends here, so a later clean-up
  // releases the counted use instead of a listener.
  if (onLoadedOrNull_) {
    onLoadedOrNull_->RemoveListener(listenerId_);
    onLoadedOrNull_.reset();
    listenerId_ = -1;
  }
  const std::string sprite = controller->GetSpriteById(*userId_);
  if (sprite.empty()) {
    platform::Log::Error("[AvatarLoader][OnPictureLoaded] there must be not null texture/   loaded or default");
    return;
  }
  Show(sprite);
}

void AvatarLoader::RefreshBySprite(const std::string& userId, const std::string& sprite) {
  if (userId_ == userId) return;
  // Gives back the previous user's picture. Nothing is counted for the new one, so the next
  // clean-up has no use to release.
  CleanOldLoadingAwait();
  userId_ = userId;
  loadingProcess.Invoke(false);
  Show(sprite);
}

// ---- slot ----

AvatarLoader* AvatarSlot::GetOrMake(const platform::Component& owner) {
  // The reference is weak: if the loader has been destroyed, it comes back null and a new one is
  // made below.
  if (AvatarLoader* loader = avatarImageOrNull_.Get()) return loader;
  // No template: a view that shows no picture.
  if (failed_ || avatarTemplate.Empty()) return nullptr;
  platform::GameObject* container = avatarContainer.Resolve(owner);
  const auto original = avatarTemplate.Empty() ? nullptr : avatarTemplate.Get();
  platform::GameObject* made =
      container && original ? platform::Instantiate(original, &container->GetTransform()) : nullptr;
  AvatarLoader* loader = made ? made->GetComponentInChildren<AvatarLoader>() : nullptr;
  if (!loader) {
    // Remembered so that later calls return null at once, without trying again or repeating the
    // log line.
    failed_ = true;
    platform::Log::Error("[AvatarSlot] no avatar loader from '" + avatarTemplate.Path() +
                         "' under '" + avatarContainer.Path() + "' of " +
                         owner.GetGameObject().Name());
    // The template was instantiated but holds no loader, so the copy is removed instead of being
    // left under the container.
    if (made) platform::Destroy(made);
    return nullptr;
  }
  avatarImageOrNull_ = platform::WeakRef<AvatarLoader>(loader);
  return loader;
}

}  // namespace tc
