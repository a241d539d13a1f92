#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/story/StoryTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/LensPass.h"
#include "runtime/Timer.h"

namespace tc {

namespace platform {
class SkeletonGraphic;
}

struct EvGamePauseStateChanged;
struct EvUpdate;
class HeroEmotionView;

// The loupe's world position; the origin when no loupe is enabled.
struct SyncLoupePosition : Request {
  platform::Vector3 position;
};

// A boss level's character: idles with a face, reacts to every step of the progress it is
// given, and plays its final animation once the progress is complete.
class BossCharacter : public platform::Component {
 public:
  float emotionDuration = 0.f;  // seconds a reaction's face lasts
  std::string idleAnimation;
  HeroEmotion idleEmotion = HeroEmotion::None;
  std::string reactAnimation;
  HeroEmotion reactEmotion = HeroEmotion::None;
  std::string finalAnimation;
  HeroEmotion finalEmotion = HeroEmotion::None;

  // Collected elements over all elements, 0..1 (bound to the boss panel's character event).
  void OnProgressChanged(float progress);
  float Progress() const { return progress_; }
  // Milliseconds a reaction's face lasts.
  int64_t EmotionDurationMs() const;
  bool ReactionTimerRunning() const { return timerOrNull_ != nullptr; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ShowEmotion(HeroEmotion emotion, bool transition);
  void Play(const std::string& animation, HeroEmotion emotion, bool reset);

  platform::WeakRef<platform::SkeletonGraphic> graphic_;
  float progress_ = 0.f;
  platform::WeakRef<HeroEmotionView> emotionView_;
  std::unique_ptr<Timer> timerOrNull_;
};

class LoupeMagifierGlassVolume;

// A magnifying glass: while it is enabled the camera's glass effect magnifies the picture
// around it, and stops while the choreography clock is paused.
class Loupe : public platform::Component {
 public:
  float radius = 1.f;
  float distortion = 2.f;
  float form = 0.2f;

  LoupeMagifierGlassVolume* GlassOrNull() const { return glass_.Get(); }
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncLoupePosition(SyncLoupePosition& request);
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);
  platform::WeakRef<LoupeMagifierGlassVolume> glass_;
};

// A lens of the main camera that follows the loupe on screen every frame; on a device without
// picture effects it switches itself off when it starts.
class LoupeLens : public platform::ImageEffect {
 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void StartLens() {}
  // The loupe's place on screen, 0..1 from the bottom left.
  virtual void Follow(platform::Vector2 screen) = 0;

 private:
  void OnUpdate(const EvUpdate&);
};

// The main camera's round lens.
class LoupeMagifierGlassVolume : public LoupeLens {
 public:
  platform::Material mat;
  float radius = 1.f;
  float distortion = 2.f;
  float form = 0.2f;
  platform::Vector2 position;  // the loupe on screen, 0..1 from the bottom left

  void OnRenderImage(std::vector<platform::ImagePass>& passes) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Follow(platform::Vector2 screen) override { position = screen; }
};

// The main camera's multi-glass magnifier: eight glasses, one of which follows the loupe.
class LoupeMagnifierGlass : public LoupeLens {
 public:
  static constexpr int kGlasses = platform::kMagnifierGlasses;
  platform::Material m_Mat;
  float m_InitialAmount = 0.5f;
  float m_InitialRadiusX = 0.1f;
  float m_InitialRadiusY = 0.1f;
  float m_InitialComplicatedRadiusInner = 0.3f;
  float m_InitialComplicatedRadiusOuter = 0.6f;
  std::array<float, kGlasses> amounts{};
  std::array<float, kGlasses> radiusX{};
  std::array<float, kGlasses> radiusY{};
  std::array<float, kGlasses> radiusInner{};
  std::array<float, kGlasses> radiusOuter{};
  float m_MouseX = 0.5f;
  float m_MouseY = 0.5f;
  bool m_UseComplicated = false;
  bool m_UseMultiple = false;
  int32_t m_GlassIndex = 0;

  // The shader pass the two switches choose.
  int Pass() const;
  void OnRenderImage(std::vector<platform::ImagePass>& passes) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void StartLens() override;
  void Follow(platform::Vector2 screen) override {
    m_MouseX = screen.x;
    m_MouseY = screen.y;
  }

 private:
  void SetGlass(int slot, float centreX, float centreY);
};

// The loupe on screen, 0..1 from the bottom left, as the main camera sees it.
platform::Vector2 LoupeScreenPosition();

void RegisterBossAndLoupe();

}  // namespace tc
