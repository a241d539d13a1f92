#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

class LevelTemplate;
struct ConsumableDesc;
class BuyPowerUpWindow;

// One power-up of a bar: its stock, lock, cooldown, availability and video offer, and the
// two actions, select (a booster before the level) and activate (use it now).
class PowerUpButtonController : public platform::Component {
 public:
  ConsumableType type = ConsumableType::None;
  ShopType shopType = ShopType::InLevel;
  AudioEvent soundOnTap;
  ConsumableIconType iconType = ConsumableIconType::Icon92;
  platform::ObjectRef icon;
  platform::ObjectRef background;
  platform::Color disabledIconColor{1.f, 1.f, 1.f, 0.5f};
  platform::ObjectRef tutorialAnchor;
  BoolEvent showCount;
  BoolEvent zeroCount;
  BoolEvent watchToRun;
  IntEvent powerUpCount;
  FloatEvent powerUpCooldownProgress;
  BoolEvent isUnlocked;
  BoolEvent isUnavailable;
  BoolEvent isInfinite;
  BoolEvent powerUpSelected;
  StringEvent updateTooltipText;
  ObjectsArrayEvent updateTooltipParameters;
  BoolEvent canShowToolTip;
  bool alwaysShowCount = false;
  platform::ObjectRef button;

  int32_t count = 0;
  bool cooldown = false;
  bool locked = false;
  bool infinite = false;
  bool selected = false;
  bool unavailable = false;
  const ConsumableDesc* descOrNull = nullptr;
  int32_t videoCount = 0;
  int32_t videoMaxCount = 0;
  int32_t videoDelayInSeconds = 0;
  int64_t videoIntervalTime = 0;

  void Select();
  void Activate();
  void OpenPurchaseWindow() { OpenPurchaseWindow(nullptr); }
  void OpenPurchaseWindow(std::function<void()> onComplete);
  // The text is not shown: the tooltip text comes from the description.
  void SetUnavailable(bool isUnavailable, const std::string& tooltipText);

  void Initialize();
  void RefreshView();
  // Whether a video is offered for this power-up now (refreshes the counters).
  bool IsAdAvailable();
  // The button is interactable exactly when no cooldown runs.
  bool Interactable() const { return !cooldown; }
  // How many times the view was refreshed (tests watch for a refresh that should not be).
  int32_t RefreshCount() const { return refreshes_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void RefreshVideoCounters(bool watched);
  void SetInteractable(bool on);
  void Tint(const platform::Color& color);
  void OnConsumableChanged(const EvConsumableChanged& ev);
  void OnPreLevelPowerUpChanged(const EvPreLevelPowerUpChanged& ev);
  void OnGameModeStatusChanged(const EvGameModeStatusChanged& ev);
  void OnCooldownStart(const EvPowerUpCooldownStart& ev);
  void OnCooldownComplete(const EvPowerUpCooldownComplete& ev);
  void OnCooldownProgress(const EvPowerUpCooldownProgress& ev);
  void OnFeatureUnlockStateChanged(const EvFeatureUnlockStateChanged& ev);
  void OnPowerUpAdWatched(const EvPowerUpAdWatched& ev);

  int32_t refreshes_ = 0;
};

// A bar of power-up buttons: one per entry of its shop tab, in the tab's order.
class PowerUpButtonsGroup : public platform::Component {
 public:
  ShopType shopType = ShopType::InLevel;
  platform::TemplateRef buttonTemplate;
  AudioEvent soundTap;
  std::vector<platform::WeakRef<PowerUpButtonController>> widgets;

  // A time boost needs a level with a time limit.
  void InitForLevel(const LevelTemplate& level);
  void InitForLevel(bool timed);
  std::vector<PowerUpButtonController*> Buttons() const;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// The automatic hint's switch.
class HintToggleController : public platform::Component {
 public:
  BoolEvent onHintOn;

  void ToggleHint();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnHintStateChanged(const EvHintStateChanged& ev);
};

void RegisterPowerUpButtons();

}  // namespace tc
