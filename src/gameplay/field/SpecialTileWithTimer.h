#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/field/SpecialTileBase.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/Timer.h"

namespace tc {

namespace platform {
class AnimationState;
class GameObject;
}  // namespace platform

class ParticleEffectPlayer;
class TileSettings;
struct EvGamePauseStateChanged;
struct EvTilesMatched;
struct FieldGameConfig;

// A special tile that runs a countdown while it is free: appear and idle, a warning, a last
// warning whose animation ends the countdown. Blocked before the last warning, it starts
// again from the beginning when it is free once more. The phases run on the game clock, so a
// paused game stops them; taking the tile ends the countdown with the matched result.
class SpecialTileWithTimer : public SpecialTileBase {
 public:
  enum class State : int32_t { Inactive = 0, Active = 1, Warning = 2, WarningLast = 3, Complete = 4 };

  using SpecialTileBase::SpecialTileBase;

  std::optional<Timer> timerOrNull;
  // The whole countdown before its last phase, and the warning part of it, in milliseconds.
  int32_t activeTime = 0;
  int32_t warningTime = 0;
  State state = State::Inactive;
  AudioEvent effectSound;

  // Takes the lengths and the kind's values from its record.
  virtual void Init(const FieldGameConfig& config, const AudioEvent& sound) = 0;
  void Init(int32_t activeTimeMs, int32_t warningTimeMs);
  virtual void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);
  void OnTilesMatched(const EvTilesMatched& ev);
  virtual void BecomeInactive();
  virtual const platform::TemplateRef& GetEffectTemplate() const = 0;
  virtual void BecomeActive();
  virtual void BecomeWarning();
  virtual void BecomeWarningLast();
  virtual void BecomeComplete(bool matched);

  void ValidateState(bool blocked);
  // The running activation effect, or null.
  platform::GameObject* ActivationEffect() const { return effect_.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  const TileSettings& Settings() const;
  // A one-shot highlight over the tile.
  void PlayHighlight();
  // True the first time only: the shared part of the completion ran.
  bool CompleteBase();
  static void SetTimeScale(platform::GameObject* effect, float scale);

 private:
  platform::AnimationState* EffectAnimation() const;
  void DestroyEffect();
  void Detach();
  void OnWarningLastEnded(uint32_t generation);

  platform::WeakRef<platform::GameObject> effect_;
  int blockedListener_ = 0;
  int matchedListener_ = 0;
  int startListener_ = 0;
  bool attached_ = false;
  // Bumped whenever a pending end of the last warning must no longer count.
  uint32_t generation_ = 0;
};

// Not taken in time, it grows new pairs on the field.
class FlowerTile : public SpecialTileWithTimer {
 public:
  FlowerTile() : SpecialTileWithTimer(TileType::Flower) {}
  int32_t pairsForSpawningCount = 0;

  void Init(const FieldGameConfig& config, const AudioEvent& sound) override;
  const platform::TemplateRef& GetEffectTemplate() const override;
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) override;
  void BecomeInactive() override;
  void BecomeActive() override;
  void BecomeComplete(bool matched) override;

 private:
  void DestroyGrowEffect();
  platform::WeakRef<platform::GameObject> growEffect_;
};

// Not taken in time, it freezes over; still matched like any other tile.
class FreezingTile : public SpecialTileWithTimer {
 public:
  FreezingTile() : SpecialTileWithTimer(TileType::Freezing) {}

  void Init(const FieldGameConfig& config, const AudioEvent& sound) override;
  const platform::TemplateRef& GetEffectTemplate() const override;
  void BecomeInactive() override;
  void BecomeActive() override;
  void BecomeWarning() override;
  void BecomeComplete(bool matched) override;

  ParticleEffectPlayer* FreezeEffect() const { return freezeEffect_.Get(); }

 private:
  void PlayFreezeEffect(const platform::TemplateRef& effectTemplate);
  void DestroyFreezeEffect();
  platform::WeakRef<ParticleEffectPlayer> freezeEffect_;
};

// Taken in time, it turns pairs that can soon be taken into rabbit pairs.
class RabbitTile : public SpecialTileWithTimer {
 public:
  RabbitTile() : SpecialTileWithTimer(TileType::Rabbit) {}
  int32_t affectedPairsCount = 0;

  void Init(const FieldGameConfig& config, const AudioEvent& sound) override;
  const platform::TemplateRef& GetEffectTemplate() const override;
  void BecomeComplete(bool matched) override;
};

// Taken in time, it sends seconds flying into the level timer.
class TimeBonusTile : public SpecialTileWithTimer {
 public:
  TimeBonusTile() : SpecialTileWithTimer(TileType::TimeBonus) {}
  int32_t timeBonus = 0;

  void Init(const FieldGameConfig& config, const AudioEvent& sound) override;
  const platform::TemplateRef& GetEffectTemplate() const override;
  void BecomeComplete(bool matched) override;
};

// The flight of a time bonus to the level timer. It holds one count of the field
// choreography lock from its start until it lands, or until its object goes another way
// (the level torn down), so the count always comes back to what it was.
class TimeBonusFlight : public platform::Component {
 public:
  // Starts at the tile; nothing when no level timer is shown.
  static void Launch(Tile& tile, int32_t seconds, const AudioEvent& sound);

  int32_t seconds = 0;
  AudioEvent sound;
  platform::WeakRef<platform::GameObject> timerView;
  // Played on the timer when the bonus lands.
  platform::TemplateRef timerEffect;

  void Arrive();

 protected:
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Release();
  bool holding_ = false;
  bool waitStep_ = false;
};

}  // namespace tc
