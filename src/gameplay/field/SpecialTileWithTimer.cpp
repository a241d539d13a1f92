/*
 * Runs the countdown of timed special tiles as a state machine: Inactive while the tile is
 * blocked, then Active, Warning, WarningLast and Complete, reached by a match or by running out.
 * The tile's signals and broadcast events drive it, timerOrNull holds the current state's timer,
 * and generation_ voids animation callbacks that come too late. The kinds add their effects around
 * the Become steps and end through CompleteBase, which lets only the first ending pass. A time
 * bonus travels on an object of its own, so it does not depend on the tile surviving.
 */
#include "gameplay/field/SpecialTileWithTimer.h"

#include "events/EventManager.h"
#include "runtime/Choreography.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/SpecialTileEvents.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/present/Skeleton.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/FlyController.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/ParticleEffectPlayer.h"

namespace tc {

using platform::GameObject;

// Both are in milliseconds, while the records hold seconds: the kinds multiply by 1000, so 20
// becomes 20000.
void SpecialTileWithTimer::Init(int32_t activeTimeMs, int32_t warningTimeMs) {
  activeTime = activeTimeMs;
  warningTime = warningTimeMs;
}

const TileSettings& SpecialTileWithTimer::Settings() const {
  static const TileSettings defaults;
  return Self ? Self->Settings() : defaults;
}

void SpecialTileWithTimer::OnEnable() {
  // The attached_ flag keeps a repeated enable from adding every listener twice; Detach clears it.
  if (!Self || attached_) return;
  attached_ = true;
  const LifeToken life = Life();
  blockedListener_ = Self->OnBlockedStatusChanged.Add([this, life](bool blocked) {
    if (life.Alive()) ValidateState(blocked);
  });
  matchedListener_ = Self->OnMatchedStatusChanged.Add([this, life](bool matched) {
    if (!life.Alive() || !matched || state == State::Complete) return;
    timerOrNull.reset();
    BecomeComplete(true);
  });
  // A tile being matched stops counting down. Dropping the timer covers the timed states, and
  // raising generation_ voids the end of a last-warning clip already playing. The state itself
  // stays until the match is reported.
  startListener_ = Self->OnStartMatching.Add([this, life] {
    if (!life.Alive()) return;
    timerOrNull.reset();
    ++generation_;
  });
  EventManager::Subscribe<&SpecialTileWithTimer::OnGamePauseStateChanged>(this);
  EventManager::Subscribe<&SpecialTileWithTimer::OnTilesMatched>(this);
}

void SpecialTileWithTimer::OnTilesMatched(const EvTilesMatched& ev) {
  // Skipping choreographies, a taken tile is destroyed without ever showing as matched: the
  // notice that its pair left the field counts as its match.
  if (!Self || state == State::Complete) return;
  if (ev.tiles.Item1() != Self && ev.tiles.Item2() != Self) return;
  timerOrNull.reset();
  BecomeComplete(true);
}

void SpecialTileWithTimer::OnDisable() {
  // The timer goes first, so no step of the countdown fires while the tile is no longer listening.
  timerOrNull.reset();
  Detach();
}

void SpecialTileWithTimer::Detach() {
  // Reached from both OnDisable and CompleteBase, so the second call must do nothing.
  if (!attached_) return;
  attached_ = false;
  if (Self) {
    Self->OnBlockedStatusChanged.Remove(blockedListener_);
    Self->OnMatchedStatusChanged.Remove(matchedListener_);
    Self->OnStartMatching.Remove(startListener_);
  }
  EventManager::Unsubscribe<&SpecialTileWithTimer::OnGamePauseStateChanged>(this);
  EventManager::Unsubscribe<&SpecialTileWithTimer::OnTilesMatched>(this);
}

void SpecialTileWithTimer::Start() {
  if (!Self) return;
  // A tile that is free from the outset may see no change of its blocked status, so its first
  // state is read here.
  ValidateState(Self->Blocked());
  ToggleUI(true);
}

// WarningLast is left out on purpose of the second test: once it has begun, a newly blocked tile
// still runs out. Complete is never left.
void SpecialTileWithTimer::ValidateState(bool blocked) {
  if (state == State::Inactive && !blocked) {
    BecomeActive();
  } else if ((state == State::Active || state == State::Warning) && blocked) {
    BecomeInactive();
  }
}

platform::AnimationState* SpecialTileWithTimer::EffectAnimation() const {
  // Null at any missing link; callers take that as having nothing to animate.
  GameObject* effect = effect_.Get();
  auto* skeleton = effect ? effect->GetComponentInChildren<platform::SkeletonAnimation>() : nullptr;
  return skeleton ? skeleton->GetAnimationState() : nullptr;
}

void SpecialTileWithTimer::SetTimeScale(GameObject* effect, float scale) {
  if (!effect) return;
  if (auto* skeleton = effect->GetComponentInChildren<platform::SkeletonAnimation>())
    skeleton->timeScale = scale;
}

void SpecialTileWithTimer::DestroyEffect() {
  if (GameObject* effect = effect_.Get()) platform::Destroy(effect);
  effect_ = nullptr;
}

void SpecialTileWithTimer::BecomeActive() {
  timerOrNull.reset();
  state = State::Active;
  DestroyEffect();
  if (Self) effect_ = Self->PlaySkeletonEffect(GetEffectTemplate(), false, false);
  if (platform::AnimationState* animation = EffectAnimation()) {
    // The appear clip plays once, with the looping idle queued behind it until the warning
    // replaces both.
    animation->SetAnimation(0, Settings().effectAppear, false);
    animation->AddAnimation(0, Settings().effectIdle, true, 0.f);
  }
  // The effect may be created during a pause whose change event has already gone by, so the
  // present state is asked for once.
  SyncGamePaused paused;
  paused.timerType = TimerType::GameGraphic;
  if (EventManager::SyncBroadcast(paused).paused) SetTimeScale(effect_.Get(), 0.f);
  // With 20000 and 5000 the active stretch lasts 15000 ms, leaving the rest to the warning.
  timerOrNull.emplace(TimerType::GameLogic, activeTime - warningTime, [this] { BecomeWarning(); });
}

void SpecialTileWithTimer::BecomeWarning() {
  timerOrNull.reset();
  state = State::Warning;
  if (platform::AnimationState* animation = EffectAnimation())
    animation->SetAnimation(0, Settings().effectWarning, true);
  // The final 1000 ms are left to the last warning: a warning of 5000 changes over after 4000.
  timerOrNull.emplace(TimerType::GameLogic, warningTime - 1000, [this] { BecomeWarningLast(); });
}

void SpecialTileWithTimer::BecomeWarningLast() {
  timerOrNull.reset();
  state = State::WarningLast;
  platform::AnimationState* animation = SkipChoreographies() ? nullptr : EffectAnimation();
  // From here the length is set by the clip rather than a timer: its Complete callback ends the
  // countdown.
  const auto entry =
      animation ? animation->SetAnimation(0, Settings().effectWarningLast, false) : nullptr;
  if (!entry) {
    const int64_t clip = SkipChoreographies()
                             ? FieldEffects::ClipLengthMs(GetEffectTemplate(), Settings().effectWarningLast)
                             : 0;
    if (clip > 0) {
      // Skipped, the last warning still takes the game time its clip plays, so the tile
      // gives out no sooner than at the real pace.
      timerOrNull.emplace(TimerType::GameGraphic, clip, [this] { BecomeComplete(false); });
      return;
    }
    // Nothing to watch: the last warning is over at once.
    BecomeComplete(false);
    return;
  }
  // The callback carries the number current at its creation. A match starting, or the tile
  // completing, raises generation_, and OnWarningLastEnded then ignores the stale call.
  const uint32_t generation = ++generation_;
  entry->Complete.push_back([this, life = Life(), generation](platform::TrackEntry&) {
    if (life.Alive()) OnWarningLastEnded(generation);
  });
}

void SpecialTileWithTimer::OnWarningLastEnded(uint32_t generation) {
  if (generation != generation_ || state != State::WarningLast) return;
  BecomeComplete(false);
}

// The time already spent is lost: a tile blocked 10 seconds into 20 starts again with the full 20
// when freed.
void SpecialTileWithTimer::BecomeInactive() {
  timerOrNull.reset();
  state = State::Inactive;
  DestroyEffect();
}

// Every ending passes here and only the first gets true, which the kinds wait for before giving
// their result. The state is set before anything else, so a nested call is turned away. Callers go
// on using the component afterwards, so they count on platform::Destroy not freeing it on the
// spot.
bool SpecialTileWithTimer::CompleteBase() {
  if (state == State::Complete) return false;
  state = State::Complete;
  timerOrNull.reset();
  ++generation_;
  // Heard nothing more: a tile that ran out and is taken in the same frame gives one result.
  Detach();
  ToggleUI(false);
  DestroySelf();
  DestroyEffect();
  return true;
}

void SpecialTileWithTimer::BecomeComplete(bool) { CompleteBase(); }

void SpecialTileWithTimer::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  // An event without an entry for GameGraphic leaves the effect's speed as it is.
  const auto it = ev.paused.find(TimerType::GameGraphic);
  if (it != ev.paused.end()) SetTimeScale(effect_.Get(), it->second ? 0.f : 1.f);
}

void SpecialTileWithTimer::PlayHighlight() {
  if (Self) Self->PlaySkeletonEffect(Settings().highlightTileEffectTemplate, true, true);
}

// Flower

void FlowerTile::Init(const FieldGameConfig& config, const AudioEvent& sound) {
  effectSound = sound;
  SpecialTileWithTimer::Init(config.flowerTileConfig.activationTimeInSec * 1000,
                             config.flowerTileConfig.warningTimeInSec * 1000);
  pairsForSpawningCount = config.flowerTileConfig.addedPairsCountOnActivation;
}

const platform::TemplateRef& FlowerTile::GetEffectTemplate() const {
  return Settings().flowerTileActivationEffectTemplate;
}

void FlowerTile::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  // The base freezes only its own effect; the grow effect is a second skeleton and needs the same
  // scale.
  SpecialTileWithTimer::OnGamePauseStateChanged(ev);
  const auto it = ev.paused.find(TimerType::GameGraphic);
  if (it != ev.paused.end()) SetTimeScale(growEffect_.Get(), it->second ? 0.f : 1.f);
}

void FlowerTile::DestroyGrowEffect() {
  if (GameObject* grow = growEffect_.Get()) platform::Destroy(grow);
  growEffect_ = nullptr;
}

void FlowerTile::BecomeActive() {
  SpecialTileWithTimer::BecomeActive();
  if (!Self) return;
  DestroyGrowEffect();
  growEffect_ = Self->PlaySkeletonEffect(Settings().flowerTileGrowEffectTemplate, false, true);
  // The grow effect takes the symbol's place; BecomeInactive and BecomeComplete switch the sprite
  // on again.
  Self->view.symbolSprite.enabled = false;
  PlayHighlight();
}

void FlowerTile::BecomeInactive() {
  SpecialTileWithTimer::BecomeInactive();
  // Comes before the test of Self, so the effect is removed even without a tile.
  DestroyGrowEffect();
  if (!Self) return;
  Self->view.symbolSprite.sprite = Settings().flowerSmallSprite;
  Self->view.symbolSprite.enabled = true;
}

void FlowerTile::BecomeComplete(bool matched) {
  if (!CompleteBase()) return;
  // Only a flower that ran out adds pairs; a matched one just shows its big sprite. The count may
  // be 0, which the record's check allows.
  if (!matched) {
    EventManager::Broadcast(EvAddPairs{TileType::Basic, pairsForSpawningCount});
    PlayHighlight();
    if (!effectSound.clip.Empty()) effectSound.Play();
  }
  if (Self) {
    Self->view.symbolSprite.sprite = Settings().flowerBigSprite;
    Self->view.symbolSprite.enabled = true;
  }
  DestroyGrowEffect();
}

// Freezing

void FreezingTile::Init(const FieldGameConfig& config, const AudioEvent& sound) {
  effectSound = sound;
  SpecialTileWithTimer::Init(config.freezingTileConfig.activationTimeInSec * 1000,
                             config.freezingTileConfig.warningTimeInSec * 1000);
}

const platform::TemplateRef& FreezingTile::GetEffectTemplate() const {
  return Settings().freezingTileActivationEffectTemplate;
}

void FreezingTile::PlayFreezeEffect(const platform::TemplateRef& effectTemplate) {
  DestroyFreezeEffect();
  if (Self) freezeEffect_ = Self->PlayEngineEffect(effectTemplate, false, nullptr);
}

void FreezingTile::DestroyFreezeEffect() {
  // The shown effect is destroyed before the player, while the player can still name it.
  if (ParticleEffectPlayer* player = freezeEffect_.Get()) {
    if (GameObject* shown = player->CurrentEffect()) platform::Destroy(shown);
    platform::Destroy(player);
  }
  freezeEffect_ = nullptr;
}

void FreezingTile::BecomeActive() {
  SpecialTileWithTimer::BecomeActive();
  PlayFreezeEffect(Settings().freezedEffectTemplate);
}

// Replaces the active state's freeze effect. The last warning sets none of its own, so this one
// stays until the tile completes or is destroyed with it.
void FreezingTile::BecomeWarning() {
  SpecialTileWithTimer::BecomeWarning();
  PlayFreezeEffect(Settings().freezeEffectTemplate);
}

void FreezingTile::BecomeInactive() {
  SpecialTileWithTimer::BecomeInactive();
  DestroyFreezeEffect();
}

void FreezingTile::BecomeComplete(bool matched) {
  if (!CompleteBase()) return;
  if (!matched) {
    EventManager::Broadcast(EvTileFreezed{});
    const auto& spots = Settings().frozenSpotSprites;
    if (Self && !spots.empty()) {
      // The upper bound is not included, so three sprites give an index of 0, 1 or 2.
      const int pick = platform::Random::Current().Range(0, static_cast<int>(spots.size()));
      Self->view.frozenSpot.sprite = spots[static_cast<size_t>(pick)];
      Self->view.frozenSpot.enabled = true;
    }
    // Outside the sprite test: the tile freezes even when there is no spot picture to show.
    if (Self) Self->SetFrozen(true);
    PlayHighlight();
    if (!effectSound.clip.Empty()) effectSound.Play();
  }
  DestroyFreezeEffect();
}

// Rabbit

void RabbitTile::Init(const FieldGameConfig& config, const AudioEvent& sound) {
  effectSound = sound;
  SpecialTileWithTimer::Init(config.rabbitTileConfig.activationTimeInSec * 1000,
                             config.rabbitTileConfig.warningTimeInSec * 1000);
  affectedPairsCount = config.rabbitTileConfig.affectedPairsCountOnMatch;
}

const platform::TemplateRef& RabbitTile::GetEffectTemplate() const {
  return Settings().rabbitTileActivationEffectTemplate;
}

void RabbitTile::BecomeComplete(bool matched) {
  // CompleteBase stands first so that it runs for an unmatched rabbit too; only the result depends
  // on the match.
  if (!CompleteBase() || !matched) return;
  EventManager::Broadcast(EvChangePairsOptions{Settings().rabbitTileOption, affectedPairsCount});
  if (!effectSound.clip.Empty()) effectSound.Play();
}

// Time bonus

void TimeBonusTile::Init(const FieldGameConfig& config, const AudioEvent& sound) {
  effectSound = sound;
  SpecialTileWithTimer::Init(config.timeBonusTileConfig.activationTimeInSec * 1000,
                             config.timeBonusTileConfig.warningTimeInSec * 1000);
  timeBonus = config.timeBonusTileConfig.timeBonus;
}

const platform::TemplateRef& TimeBonusTile::GetEffectTemplate() const {
  return Settings().timeBonusTileActivationEffectTemplate;
}

void TimeBonusTile::BecomeComplete(bool matched) {
  // As with the rabbit, the tile is finished whatever the outcome, and only a match sends the
  // seconds off.
  if (!CompleteBase() || !matched || !Self) return;
  TimeBonusFlight::Launch(*Self, timeBonus, effectSound);
}

void TimeBonusFlight::Launch(Tile& tile, int32_t seconds, const AudioEvent& sound) {
  SyncLevelTimer request;
  // The view on screen is the flight's target; with none, the bonus is dropped before anything is
  // created.
  platform::Transform* view = EventManager::SyncBroadcast(request).view;
  if (!view) {
    LogUtils::LogInfo("TimeBonusTile: no level timer is shown; no time is added");
    return;
  }
  const TileSettings& settings = tile.Settings();
  // The flight hangs on the tile's parent, not on the tile, so it is not taken down along with it.
  platform::Transform* parent = tile.TransformOrNull() ? tile.GetTransform().Parent() : nullptr;
  const platform::Vector3 start = tile.TransformOrNull()
                                      ? tile.GetTransform().Position() + Tile::tileEngineEffectOffset
                                      : platform::Vector3{};
  GameObject* flown = nullptr;
  if (auto prepared = SkipChoreographies() ? nullptr
                                           : FieldEffects::Load(
                                                 settings.timeBonusTileCompletionEffectTemplate)) {
    flown = platform::Instantiate(prepared, parent);
  }
  // A bare object carries the seconds when flights are skipped or the template gives nothing.
  if (!flown) flown = GameObject::Create("TimeBonusFlight", parent);
  platform::Transform& t = flown->GetTransform();
  t.SetPosition(start);
  if (tile.TransformOrNull()) t.SetRotation(tile.GetTransform().Rotation());

  auto* flight = flown->AddComponent<TimeBonusFlight>();
  flight->seconds = seconds;
  flight->sound = sound;
  flight->timerView = &view->GetGameObject();
  flight->timerEffect = settings.timerEffectTemplate;
  // Set together with the choreography's On call, so that Release makes the matching Off call
  // exactly once.
  flight->holding_ = true;
  FieldChoreographyPlayingOn();
  if (SkipChoreographies()) {
    // No flight: it lands on the next fixed step.
    flight->waitStep_ = true;
    return;
  }
  // Brought into the parent's space, because mid and the flight's start are local positions.
  const platform::Vector3 destination =
      parent ? parent->InverseTransformPoint(view->Position()) : view->Position();
  const platform::Vector3 mid = t.LocalPosition() + settings.timeBonusTileEffectOffsets;
  FlyController::AddFlyer(
      *flown,
      std::make_unique<BezierTrajectory>(TimerType::GameChoreographyGraphic, t, mid, destination,
                                         t.LocalScale(), settings.moveTileEffectParameters,
                                         settings.timeBonusTileEffectMoveDelay),
      [flight, life = flight->Life()] {
        if (life.Alive()) flight->Arrive();
      });
}

void TimeBonusFlight::FixedUpdate() {
  if (!waitStep_) return;
  // Cleared first so that the landing happens on one step only. No flyer was added on this path,
  // so the object is destroyed here.
  waitStep_ = false;
  Arrive();
  platform::Destroy(&GetGameObject());
}

void TimeBonusFlight::Arrive() {
  if (!holding_) return;
  // The timer's view may have gone during the flight: only the effect is lost then, and the
  // seconds are still broadcast.
  if (GameObject* view = timerView.Get()) {
    if (auto prepared = FieldEffects::Load(timerEffect)) {
      if (auto* player = view->AddComponent<ParticleEffectPlayer>())
        player->Init(prepared, view->GetTransform(), {}, nullptr);
    }
  }
  EventManager::Broadcast(EvRefillTimer{RefillTimerReason::TimeBonusTile, seconds});
  if (!sound.clip.Empty()) sound.Play();
  // Comes last, so the refill is sent while the choreography still counts as playing.
  Release();
}

void TimeBonusFlight::Release() {
  if (!holding_) return;
  holding_ = false;
  FieldChoreographyPlayingOff();
}

// A flight destroyed on its way gives back its hold without adding the seconds; after an arrival
// this does nothing.
void TimeBonusFlight::OnDestroy() { Release(); }

}  // namespace tc
