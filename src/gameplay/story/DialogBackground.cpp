/*
 * Provides the pictures behind dialogs and the text that fades in on them. The background works by
 * events: one request captures the map into named sprites, a later one shows a sprite by index or
 * a custom image, and a third hides both. Captures must come before the switch that refers to
 * them. The text effect holds at most one completion callback, which is released by the end of the
 * fade, by a tap, or at once when there is nothing to fade.
 */
#include "gameplay/story/DialogBackground.h"

#include <utility>

#include "events/EventManager.h"
#include "platform/engine/Camera.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/Screen.h"
#include "ui/UIGroup.h"

namespace tc {

// --- Background ---

void DialogBackground::Serialize(platform::Archive& a) {
  a.Field("blurDownsample", blurDownsample)
      .Field("blurSize", blurSize)
      .Field("blurIterations", blurIterations)
      .Field("imagePredefined", imagePredefined)
      .Field("imageScreenshot", imageScreenshot);
}

void DialogBackground::Awake() { HideBoth(); }

void DialogBackground::Start() {
  // Captures keep the size the screen had at start. Until this has run both values are 0, and
  // CaptureInto uses the current screen size.
  width_ = platform::Screen::width;
  height_ = platform::Screen::height;
}

void DialogBackground::OnEnable() {
  EventManager::Subscribe<&DialogBackground::OnCreateDialogBackgrounds>(this);
  EventManager::Subscribe<&DialogBackground::OnSwitchDialogBackground>(this);
  EventManager::Subscribe<&DialogBackground::OnHideDialogBackground>(this);
}

void DialogBackground::OnDisable() {
  EventManager::Unsubscribe<&DialogBackground::OnCreateDialogBackgrounds>(this);
  EventManager::Unsubscribe<&DialogBackground::OnSwitchDialogBackground>(this);
  EventManager::Unsubscribe<&DialogBackground::OnHideDialogBackground>(this);
}

void DialogBackground::HideBoth() {
  if (auto* o = imagePredefined.Resolve(*this)) o->SetActive(false);
  if (auto* o = imageScreenshot.Resolve(*this)) o->SetActive(false);
}

// The list grows but does not shrink. With three pictures, a request for two keeps all three names
// and the captures reuse the first two; a request for five replaces every name.
void DialogBackground::EnsurePictures(size_t n) {
  if (sprites_.size() >= n) return;
  // All pictures are made new, each under a name not used before.
  ++generation_;
  sprites_.resize(n);
  for (size_t i = 0; i < n; ++i) sprites_[i] = Format("dialog/background/{0}/{1}", generation_, i);
  // Counts the whole new set, not the difference: growing from 2 to 5 adds 5.
  made_ += static_cast<int32_t>(n);
}

// The index must be below the size last ensured by EnsurePictures, since the sprite's name is read
// from that list.
void DialogBackground::CaptureInto(size_t index, bool blur) {
  platform::CaptureRequest request;
  request.camera = platform::Camera::Main();
  request.width = width_ > 0 ? width_ : platform::Screen::width;
  request.height = height_ > 0 ? height_ : platform::Screen::height;
  request.excludedLayer = "ScreenFader";
  request.spriteName = sprites_[index];
  if (request.camera) {
    if (auto* effect = request.camera->GetComponent<platform::BlurEffect>()) {
      request.blur = blur;
      request.downsample = blurDownsample;
      request.blurSize = blurSize;
      request.blurIterations = blurIterations;
      (void)effect;
    } else if (blur) {
      // Without the camera's blur the picture is still worth having.
      StoryWarning("DialogBackground: the main camera has no blur effect; the picture is taken unblurred");
    }
  }
  platform::WorldCapture::Capture(request);
}

void DialogBackground::OnCreateDialogBackgrounds(const EvCreateDialogBackgrounds& ev) {
  EventManager::Broadcast(EvToggleGraphicsForRenderToTexture{false});
  if (!ev.cameraMarkers.empty()) {
    // The scroll position is read before the loop moves the map and is put back afterwards, so the
    // player's view ends where it was.
    SyncLocationScroll scroll;
    EventManager::SyncBroadcast(scroll);
    EnsurePictures(ev.cameraMarkers.size());
    // Picture i belongs to marker i, which lets a line's cameraIndex select either one. The scroll
    // has to be set before each capture. Without markers, one picture of the current view is taken
    // as index 0.
    for (size_t i = 0; i < ev.cameraMarkers.size(); ++i) {
      EventManager::Broadcast(EvSetLocationScrollToMarker{ev.cameraMarkers[i]});
      CaptureInto(i, ev.blurBack);
    }
    EventManager::Broadcast(EvSetLocationScroll{scroll.value});
  } else {
    EnsurePictures(1);
    CaptureInto(0, ev.blurBack);
  }
  EventManager::Broadcast(EvToggleGraphicsForRenderToTexture{true});
}

void DialogBackground::OnSwitchDialogBackground(const EvSwitchDialogBackground& ev) {
  platform::GameObject* predefined = imagePredefined.Resolve(*this);
  platform::GameObject* screenshot = imageScreenshot.Resolve(*this);
  // A valid picture index wins over a custom sprite. With three pictures, index 2 shows the last
  // one, while -1 or 3 falls through to the sprite; if that is empty too, what is on screen stays.
  if (ev.index >= 0 && static_cast<size_t>(ev.index) < sprites_.size()) {
    if (screenshot) {
      if (auto* image = screenshot->GetComponent<platform::Image>()) image->SetSprite(sprites_[static_cast<size_t>(ev.index)]);
      screenshot->SetActive(true);
    }
    if (predefined) predefined->SetActive(false);
  } else if (!ev.sprite.empty()) {
    if (predefined) {
      if (auto* image = predefined->GetComponent<platform::Image>()) image->SetSprite(ev.sprite);
      predefined->SetActive(true);
    }
    if (screenshot) screenshot->SetActive(false);
  } else {
    StoryWarning("Invalid sprite index {0} or empty custom sprite. Cannot switch back.", ev.index);
  }
}

// --- Text effect ---

void DialogTextFadeEffect::Serialize(platform::Archive& a) { a.Field("text", text).Field("textArgs", textArgs); }

void DialogTextFadeEffect::Awake() { SetText({}); }

void DialogTextFadeEffect::OnEnable() {
  if (auto* animator = GetComponent<platform::Animator>()) animator->SetTrigger("Play");
}

void DialogTextFadeEffect::SetText(const std::string& id) {
  currentTextId_ = id;
  text.Invoke(id);
  if (!args_.empty()) textArgs.Invoke(args_);
}

// A callback still pending from an earlier text is replaced without being called. The new one may
// run before this returns, so callers must have their state ready beforehand.
void DialogTextFadeEffect::PlayEffect(const std::string& textId, std::function<void()> onComplete,
                                      std::vector<FormatArg> args) {
  args_ = std::move(args);
  onComplete_ = std::move(onComplete);
  if (textId == currentTextId_) {
    RunPending();
    return;
  }
  SetText(textId);
  if (textId.empty()) {
    RunPending();
    return;
  }
  // On an inactive object the callback stays pending, and OnEnable starts the fade later.
  if (GetGameObject().ActiveInHierarchy() && Enabled()) {
    if (auto* animator = GetComponent<platform::Animator>()) {
      animator->SetTrigger("Play");
    } else {
      // Nothing fades without an animator: the text is there at once.
      RunPending();
    }
  }
}

void DialogTextFadeEffect::Clear() {
  // Emptied before SetText, which sends arguments only when there are some. The pending callback
  // is dropped, not run.
  args_.clear();
  onComplete_ = nullptr;
  SetText({});
}

void DialogTextFadeEffect::RunPending() {
  // Emptied before the call: a callback that starts another text can store a new one without
  // losing it, and a tap followed by the fade's end does not run the same one twice.
  if (auto callback = std::exchange(onComplete_, nullptr)) callback();
}

}  // namespace tc
