/*
 * Runs a boss character that reacts to progress, and a loupe whose lens effects follow it across
 * the screen. Progress changes start an animation and a face, and a timer brings the idle face
 * back after a reaction. An enabled Loupe switches on the main camera's glass and answers
 * SyncLoupePosition. On each update an enabled lens sends that request through LoupeScreenPosition
 * and keeps the result, which its OnRenderImage then writes into the material. The lenses work in
 * screen shares from 0 to 1, not in pixels.
 */
#include "gameplay/story/BossAndLoupe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gameplay/story/Heroes.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Screen.h"
#include "platform/present/Skeleton.h"
#include "runtime/GlobalTimer.h"
#include "runtime/SkeletonUtils.h"
#include "runtime/Ticks.h"

namespace tc {

// --- Boss ---

void BossCharacter::Serialize(platform::Archive& a) {
  // Only the settings are stored; the progress is run-time state that Start sets to 0.
  a.Field("emotionDuration", emotionDuration)
      .Field("idleAnimation", idleAnimation)
      .Field("idleEmotion", idleEmotion)
      .Field("reactAnimation", reactAnimation)
      .Field("reactEmotion", reactEmotion)
      .Field("finalAnimation", finalAnimation)
      .Field("finalEmotion", finalEmotion);
}

void BossCharacter::Awake() {
  graphic_ = GetComponent<platform::SkeletonGraphic>();
  emotionView_ = GetComponent<HeroEmotionView>();
}

void BossCharacter::Start() {
  progress_ = 0.f;
  ShowEmotion(idleEmotion, false);
}

// The timer's callback holds a plain pointer to this component, so the timer isn't kept while the
// component is disabled.
void BossCharacter::OnDisable() { timerOrNull_.reset(); }

// A duration of 0.35 seconds gives 350, and a negative one gives 0.
int64_t BossCharacter::EmotionDurationMs() const {
  // Rounded to whole milliseconds: dropping the fraction of the seconds would hide a short
  // reaction's face at once.
  return std::max<int64_t>(0, std::llround(static_cast<double>(emotionDuration) * 1000.0));
}

// None means that no face was configured, so the present one stays.
void BossCharacter::ShowEmotion(HeroEmotion emotion, bool transition) {
  if (emotion == HeroEmotion::None) return;
  if (HeroEmotionView* view = emotionView_.Get()) view->SetupEmotion(emotion, transition, false);
}

void BossCharacter::OnProgressChanged(float progress) {
  // Stored before anything is played, because the reaction timer's callback looks at it later.
  progress_ = progress;
  // With both animations set, 0 shows the idle face, 0.5 plays the reaction and 1 plays the final
  // animation.
  if (progress <= 0.f) {
    ShowEmotion(idleEmotion, true);
  } else if (progress < 1.f && !reactAnimation.empty()) {
    Play(reactAnimation, reactEmotion, true);
  } else if (!finalAnimation.empty()) {
    Play(finalAnimation, finalEmotion, false);
  }
}

void BossCharacter::Play(const std::string& animation, HeroEmotion emotion, bool reset) {
  if (platform::SkeletonGraphic* graphic = graphic_.Get()) {
    SkeletonUtils::Play(graphic, animation, false);
    // The idle animation is queued to loop on the same track, so the character goes back to it
    // after the one-shot instead of staying in its last pose.
    if (platform::AnimationState* state = graphic->GetAnimationState(); state && !idleAnimation.empty()) {
      state->AddAnimation(0, idleAnimation, true, 0.f);
    }
  }
  ShowEmotion(emotion, true);
  // The final animation passes false here, so its face is not taken back.
  if (!reset) return;
  // A further reaction replaces the running timer, so the face lasts its full duration counted
  // from the latest one.
  timerOrNull_ = std::make_unique<Timer>(TimerType::EngineLogic, EmotionDurationMs(), [this] {
    timerOrNull_.reset();
    // A timer from an earlier reaction may still run when the progress reaches 1; this check keeps
    // it from replacing the final face.
    if (progress_ < 1.f) ShowEmotion(idleEmotion, true);
  });
}

// --- Loupe ---

void Loupe::Serialize(platform::Archive& a) {
  a.Field("radius", radius).Field("distortion", distortion).Field("form", form);
}

void Loupe::OnEnable() {
  EventManager::Subscribe<&Loupe::OnSyncLoupePosition>(this);
  EventManager::Subscribe<&Loupe::OnGamePauseStateChanged>(this);
  const platform::Camera* camera = platform::Camera::Main();
  LoupeMagifierGlassVolume* glass = camera ? camera->GetComponent<LoupeMagifierGlassVolume>() : nullptr;
  glass_ = glass;
  if (!glass) return;
  glass->SetEnabled(true);
  // The settings are copied when the loupe is enabled, so changing its fields afterwards doesn't
  // alter the glass until the next enable.
  glass->distortion = distortion;
  glass->radius = radius;
  glass->form = form;
}

void Loupe::OnDisable() {
  EventManager::Unsubscribe<&Loupe::OnSyncLoupePosition>(this);
  EventManager::Unsubscribe<&Loupe::OnGamePauseStateChanged>(this);
  // Works on the glass remembered in OnEnable, so the right one is switched off even if another
  // camera has become the main one.
  if (LoupeMagifierGlassVolume* glass = glass_.Get()) glass->SetEnabled(false);
  glass_ = nullptr;
}

void Loupe::OnSyncLoupePosition(SyncLoupePosition& request) {
  // A loupe on a canvas stands where the world shows under it.
  const platform::Camera* camera = platform::Camera::Main();
  platform::Vector2 screen;
  if (camera && GetComponent<platform::RectTransform>() &&
      platform::EventSystem::ScreenPointOf(GetGameObject(), screen)) {
    request.position = platform::ScreenToWorldPoint(*camera, screen);
    return;
  }
  // Reached by a loupe outside a canvas, or when there is no camera or screen point to convert
  // from.
  request.position = GetTransform().Position();
}

void Loupe::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  const auto it = ev.paused.find(TimerType::GameChoreographyGraphic);
  // The event may leave this clock out; the glass then stays as it is.
  if (it == ev.paused.end()) return;
  if (LoupeMagifierGlassVolume* glass = glass_.Get()) glass->SetEnabled(!it->second);
}

platform::Vector2 LoupeScreenPosition() {
  SyncLoupePosition request;
  EventManager::SyncBroadcast(request);
  const platform::Camera* camera = platform::Camera::Main();
  // Without a camera or a screen size there is nothing to project on or divide by, so the middle
  // of the screen is given.
  if (!camera || platform::Screen::width <= 0 || platform::Screen::height <= 0) return {0.5f, 0.5f};
  const platform::Vector2 p = platform::WorldToScreenPoint(*camera, request.position);
  // On a 1920 by 1080 screen, the pixel (480, 810) becomes (0.25, 0.75).
  return {p.x / static_cast<float>(platform::Screen::width), p.y / static_cast<float>(platform::Screen::height)};
}

// --- Lenses ---

void LoupeLens::Start() {
  // Checked before StartLens, so an unsupported device skips the lens setup as well.
  if (!Supported()) {
    SetEnabled(false);
    return;
  }
  StartLens();
}

void LoupeLens::OnEnable() { EventManager::Subscribe<&LoupeLens::OnUpdate>(this); }
void LoupeLens::OnDisable() { EventManager::Unsubscribe<&LoupeLens::OnUpdate>(this); }
void LoupeLens::OnUpdate(const EvUpdate&) { Follow(LoupeScreenPosition()); }


void LoupeMagifierGlassVolume::Serialize(platform::Archive& a) {
  a.Field("mat", mat).Field("radius", radius).Field("distortion", distortion).Field("form", form);
}


void LoupeMagifierGlassVolume::OnRenderImage(std::vector<platform::ImagePass>& passes) {
  // A shader chosen in the material is kept; the default fills in only when there is none.
  if (mat.shader.empty()) mat.shader = platform::Material::kGlassVolume;
  mat.SetVector("_Center", {position.x, position.y, 0.f, 0.f});
  mat.SetFloat("_Radius", radius);
  mat.SetFloat("_Distortion", distortion);
  mat.SetFloat("_Form", form);
  passes.push_back({mat, 0});
}

// --- Multi-glass magnifier ---

void LoupeMagnifierGlass::Serialize(platform::Archive& a) {
  a.Field("m_Mat", m_Mat)
      .Field("m_InitialAmount", m_InitialAmount)
      .Field("m_InitialRadiusX", m_InitialRadiusX)
      .Field("m_InitialRadiusY", m_InitialRadiusY)
      .Field("m_InitialComplicatedRadiusInner", m_InitialComplicatedRadiusInner)
      .Field("m_InitialComplicatedRadiusOuter", m_InitialComplicatedRadiusOuter)
      .Field("m_MouseX", m_MouseX)
      .Field("m_MouseY", m_MouseY)
      .Field("m_UseComplicated", m_UseComplicated)
      .Field("m_UseMultiple", m_UseMultiple)
      .Field("m_GlassIndex", m_GlassIndex);
}

// The switches combine into passes 0 to 3: m_UseComplicated adds 2 and m_UseMultiple adds 1, so
// both together choose pass 3.
int LoupeMagnifierGlass::Pass() const { return (m_UseComplicated ? 2 : 0) + (m_UseMultiple ? 1 : 0); }

// Slots count from 0 but the shader's names from 1, so slot 0 fills "_SimpleAmount1". The simple
// and the complicated values are both written, so either kind of pass finds its parameters. The
// slot indexes the arrays unchecked and must lie within 0 to kGlasses - 1.
void LoupeMagnifierGlass::SetGlass(int slot, float centreX, float centreY) {
  const std::string n = std::to_string(slot + 1);
  const size_t i = static_cast<size_t>(slot);
  const platform::Material::Vec4 radial{centreX, centreY, radiusX[i], radiusY[i]};
  m_Mat.SetFloat("_SimpleAmount" + n, amounts[i]);
  m_Mat.SetVector("_SimpleCenterRadial" + n, radial);
  m_Mat.SetFloat("_ComplicatedAmount" + n, amounts[i]);
  m_Mat.SetVector("_ComplicatedCenterRadial" + n, radial);
  m_Mat.SetFloat("_ComplicatedRadiusInner" + n, radiusInner[i]);
  m_Mat.SetFloat("_ComplicatedRadiusOuter" + n, radiusOuter[i]);
}

void LoupeMagnifierGlass::StartLens() {
  if (m_Mat.shader.empty()) m_Mat.shader = platform::Material::kMagnifierGlass;
  const float aspect = platform::Screen::height > 0
                           ? static_cast<float>(platform::Screen::width) / static_cast<float>(platform::Screen::height)
                           : 1.f;
  // Replaces any stored horizontal radius to even out the screen's shape. At 1920 by 1080 a
  // vertical radius of 0.1 gives 0.05625, and both come to 108 pixels.
  m_InitialRadiusX = m_InitialRadiusY / aspect;
  m_GlassIndex = std::clamp(m_GlassIndex, 0, kGlasses - 1);
  for (int slot = 0; slot < kGlasses; ++slot) {
    const auto i = static_cast<size_t>(slot);
    amounts[i] = m_InitialAmount;
    radiusX[i] = m_InitialRadiusX;
    radiusY[i] = m_InitialRadiusY;
    radiusInner[i] = m_InitialComplicatedRadiusInner;
    radiusOuter[i] = m_InitialComplicatedRadiusOuter;
    // The other glasses wait on a ring around the middle; only the multiple passes show them.
    float x = 0.5f;
    float y = 0.5f;
    if (slot != m_GlassIndex) {
      // With eight glasses, slot 2 gets a quarter turn and lands at (0.5, 0.8).
      const float angle = 2.f * std::numbers::pi_v<float> * static_cast<float>(slot) / static_cast<float>(kGlasses);
      x += 0.3f * std::cos(angle);
      y += 0.3f * std::sin(angle);
    }
    SetGlass(slot, x, y);
  }
  m_MouseX = 0.5f;
  m_MouseY = 0.5f;
}

void LoupeMagnifierGlass::OnRenderImage(std::vector<platform::ImagePass>& passes) {
  if (m_Mat.shader.empty()) m_Mat.shader = platform::Material::kMagnifierGlass;
  // Clamped again because m_GlassIndex is public and can change after StartLens. Only this glass
  // is written here; the others keep the values already in the material.
  const int slot = std::clamp(m_GlassIndex, 0, kGlasses - 1);
  SetGlass(slot, m_MouseX, m_MouseY);
  // Counted from 1, like the numbered names in SetGlass.
  m_Mat.SetFloat("_Glass", static_cast<float>(slot + 1));
  passes.push_back({m_Mat, Pass()});
}

// Makes the components available by name, and OnProgressChanged too, so that an event can be bound
// to it. LoupeLens is not registered because it is abstract.
void RegisterBossAndLoupe() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<BossCharacter>("BossCharacter").Method<&BossCharacter::OnProgressChanged>("OnProgressChanged");
  r.Register<Loupe>("Loupe");
  r.Register<LoupeMagifierGlassVolume>("LoupeMagifierGlassVolume");
  r.Register<LoupeMagnifierGlass>("LoupeMagnifierGlass");
}

}  // namespace tc
