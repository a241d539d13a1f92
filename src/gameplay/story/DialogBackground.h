#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/story/StoryEvents.h"
#include "platform/engine/BindableEvent.h"
#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Format.h"
#include "runtime/IAnimated.h"

namespace tc {

// Behind dialogs: photographs the map from the main camera, optionally blurred, once or at
// several camera markers, and shows one of these pictures or a custom picture.
class DialogBackground : public platform::Component {
 public:
  int32_t blurDownsample = 1;
  float blurSize = 3.f;
  int32_t blurIterations = 1;
  platform::ObjectRef imagePredefined;
  platform::ObjectRef imageScreenshot;

  void Serialize(platform::Archive& a) override;
  size_t PicturesCount() const { return sprites_.size(); }
  // How many pictures were made new since the component started.
  int32_t PicturesMade() const { return made_; }
  const std::vector<std::string>& Sprites() const { return sprites_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCreateDialogBackgrounds(const EvCreateDialogBackgrounds& ev);
  void OnSwitchDialogBackground(const EvSwitchDialogBackground& ev);
  void OnHideDialogBackground(const EvHideDialogBackground&) { HideBoth(); }
  void EnsurePictures(size_t n);
  void CaptureInto(size_t index, bool blur);
  void HideBoth();

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<std::string> sprites_;
  int32_t made_ = 0;
  int32_t generation_ = 0;
};

struct TextEffectData {
  std::string textId;
  std::vector<FormatArg> args;
};

// One localised text with an animator-driven fade that reports when the fade has finished.
// The text's key goes out through `text` (bound to a LocalizedText's UpdateKey).
class DialogTextFadeEffect : public platform::Component, public IAnimated {
 public:
  platform::BindableEvent<std::string> text;
  platform::BindableEvent<std::vector<FormatArg>> textArgs;

  void PlayEffect(const std::string& textId, std::function<void()> onComplete, std::vector<FormatArg> args = {});
  void PlayEffect(const std::string& textId) { PlayEffect(textId, {}); }
  void PlayEffect(const TextEffectData& data) { PlayEffect(data.textId, {}, data.args); }
  void Clear();
  void OnAnimationComplete() override { RunPending(); }
  void OnTapScreen() { RunPending(); }
  // An animation event at the end of the fade.
  void OnAppearenceComplete() { RunPending(); }
  const std::string& CurrentTextId() const { return currentTextId_; }
  bool HasPending() const { return static_cast<bool>(onComplete_); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override { onComplete_ = nullptr; }

 private:
  void RunPending();
  void SetText(const std::string& id);

  std::string currentTextId_;
  std::vector<FormatArg> args_;
  std::function<void()> onComplete_;
};

}  // namespace tc
