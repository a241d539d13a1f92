/*
 * Runs one tile from getting its symbol and special kind, through blocking, taps and movement, to
 * its removal. State changes go out through the tile's own status events, and blocking and taps
 * also through the EventManager. A special kind is set up in two steps:
 * AddSpecialBehaviourComponent attaches the component, then InitSpecialBehaviour feeds the timed
 * ones. The removal paths meet in Disappear, which marks the tile matched, and OnDisapear, which
 * destroys it if asked and runs the waiting callbacks. Many steps first test for a transform,
 * because a tile can exist without an engine object.
 */
#include "gameplay/field/Tile.h"

#include <string>

#include "events/EventManager.h"
#include "runtime/Choreography.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldSettings.h"
#include "platform/present/Renderers.h"
#include "gameplay/field/TileRenderer.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/HiddenTile.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/LockedTile.h"
#include "gameplay/field/SpecialTileWithTimer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/present/Animator.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/GlobalCache.h"
#include "runtime/ParticleEffectPlayer.h"

namespace tc {

namespace {

// Encodes one 16-bit unit as one, two or three bytes, six payload bits in each trailing byte. For
// example 0x0416 takes the middle branch: 0xC0 | 0x10 gives 0xD0 and 0x80 | 0x16 gives 0x96.
std::string Utf8(char16_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

// The new value is stored first, so listeners that ask Blocked() already see it. A change in
// either direction drops the selection, and the tile's own listeners hear of it before the
// broadcast.
void Tile::SetBlocked(bool value) {
  if (blocked_ == value) return;
  blocked_ = value;
  SetSelected(false);
  OnBlockedStatusChanged.Invoke(value);
  EventManager::Broadcast(EvTileBlockStateChanged{this});
}

void Tile::SetTopBlocked(bool value) {
  if (topBlocked_ == value) return;
  topBlocked_ = value;
  // During a move only the flag is kept; SetMoving(false) applies it to the look at the end.
  if (!moving_) SetLook(TileLooks::Get().topBlocked, value);
  OnTopBlockedStatusChanged.Invoke(value);
}

void Tile::SetTopOverlapped(bool value) {
  if (topOverlapped_ == value) return;
  topOverlapped_ = value;
  OnTopOverlappedStatusChanged.Invoke(value);
}

void Tile::SetIsEffectScheduled(bool value) {
  if (isEffectScheduled_ == value) return;
  isEffectScheduled_ = value;
  OnEffectStatusChanged.Invoke(value);
}

void Tile::SetSelected(bool value) {
  if (Selected() == value) return;
  SetLook(TileLooks::Get().selected, value);
  OnSelectedStatusChanged.Invoke(value);
}

// Unlike SetSelected this does not compare with the old value, so listeners are called even when
// nothing changed, as on each Appear.
void Tile::SetMatched(bool value) {
  SetLook(TileLooks::Get().matched, value);
  OnMatchedStatusChanged.Invoke(value);
}

void Tile::SetBottom(bool value) {
  if (Bottom() != value) SetLook(TileLooks::Get().bottom, value);
}

void Tile::SetMoving(bool moving) {
  moving_ = moving;
  // The look is rebuilt from the stored flag, so a tile that became covered in flight shows it on
  // landing, and one that was uncovered does not.
  SetLook(TileLooks::Get().topBlocked, moving ? false : topBlocked_);
}

void Tile::OnPointerClick() {
  if (topBlocked_) return;
  if (Alive()) EventManager::Broadcast(EvTileClick{this});
  // A blocked tile that is alive sends both events, the general click first. In gavel mode a
  // blocked tile is a valid target, so the second one is held back.
  if (blocked_ && !IsModeOn(Mode::GavelActive)) EventManager::Broadcast(EvBlockedTileClick{});
}

void Tile::Init(const VectorInt3& cell) {
  FieldObject::Init(cell);
  SetBottom(cell.z == 0);
}

void Tile::Init(std::shared_ptr<const TileOption> option, const TileSetDesc* set) {
  tileOption = std::move(option);
  // The letter is switched off up front, so an option with neither a letter nor a picture cannot
  // leave an old letter showing. The background is still set in that case.
  view.letterOption.enabled = false;
  if (tileOption && tileOption->suitType == tc::TileSuitType::Letter) {
    view.symbolSprite.enabled = false;
    view.letterOption.enabled = true;
    view.letterOption.text = Utf8(tileOption->letter);
  } else if (tileOption && !tileOption->sprites.empty()) {
    view.letterOption.enabled = false;
    view.symbolSprite.enabled = true;
    const int pick =
        platform::Random::Current().Range(0, static_cast<int>(tileOption->sprites.size()));
    view.symbolSprite.sprite = tileOption->sprites[static_cast<size_t>(pick)];
  } else {
    platform::Log::Warning("Unknown type of tile option");
  }
  InitBackground(set);
}

// With a null set the pictures and colours stay as they were, and SetFace returns early because
// tileSet is null too.
void Tile::InitBackground(const TileSetDesc* set) {
  tileSet = set;
  if (set) {
    view.backgroundNape.sprite = set->backgroundNape;
    view.shadow.sprite = set->shadow;
    view.textCounter.color = set->textCounterColor;
    view.redMask.color = set->redColor;
    view.greyMask.color = set->greyColor;
  }
  SetFace();
}

void Tile::SetFace() {
  if (!tileSet) return;
  view.backgroundFace.sprite = IsPuzzle() ? tileSet->backgroundFaceGreen : tileSet->backgroundFace;
  view.backgroundFace.enabled = true;
}

void Tile::AddSpecialBehaviourComponent(tc::TileType type, bool hasTimer,
                                        int overrideTurnsCount) {
  // Stored before the checks, so a kind outside 0 to 7 is logged but still kept on the tile,
  // without a component.
  tileType = type;
  if (static_cast<int32_t>(type) < 0 || static_cast<int32_t>(type) > 7) {
    platform::Log::Warning("Unknown optionType tile behaviour " + ToString(type));
    return;
  }
  if (type == tc::TileType::TimeBonus && !hasTimer) {
    tileType = tc::TileType::Basic;
    return;
  }
  // Behaviours live on the engine object; a tile made without one keeps the kind only.
  if (!TransformOrNull()) return;
  platform::GameObject& object = GetGameObject();
  switch (type) {
    case tc::TileType::Locked:
      // Only the locked kind is initialised here. The timed kinds wait for InitSpecialBehaviour,
      // which passes them the config and their sound.
      object.AddComponent<LockedTile>()->Init(overrideTurnsCount, LevelLink::Config(),
                                              soundLockedTileUnlock);
      break;
    case tc::TileType::Flower: object.AddComponent<FlowerTile>(); break;
    case tc::TileType::Freezing: object.AddComponent<FreezingTile>(); break;
    case tc::TileType::Hidden: object.AddComponent<HiddenTile>(); break;
    case tc::TileType::Rabbit: object.AddComponent<RabbitTile>(); break;
    case tc::TileType::TimeBonus: object.AddComponent<TimeBonusTile>(); break;
    default: break;
  }
}

void Tile::InitSpecialBehaviour(const TileSetDesc* set) {
  // Finds whichever timed behaviour was attached through its shared base class, so this must run
  // after AddSpecialBehaviourComponent. The sound is chosen by the component's kind, not by the
  // tile's.
  if (auto* timed = TransformOrNull() ? GetComponent<SpecialTileWithTimer>() : nullptr) {
    const AudioEvent* sound = nullptr;
    switch (timed->type) {
      case tc::TileType::Flower: sound = &soundFlowerTileEffect; break;
      case tc::TileType::Freezing: sound = &soundFreezeTileEffect; break;
      case tc::TileType::Rabbit: sound = &soundRabbitTileEffect; break;
      case tc::TileType::TimeBonus: sound = &soundTimeBonusTileEffect; break;
      default: break;
    }
    timed->Init(LevelLink::Config(), sound ? *sound : AudioEvent{});
  }
  // A flower also swaps its symbol for the one in the settings. That depends on tileType alone, so
  // a flower without an engine object gets it as well.
  if (tileType != tc::TileType::Flower) return;
  if (!tileSettings || !tileSettings->flowerTileOption) {
    LogUtils::LogError("Tile.InitSpecialBehaviour: no flower symbol in the tile settings");
    return;
  }
  Init(tileSettings->flowerTileOption, set);
}

void Tile::Bubbling() {
  view.animator.SetTrigger(TileLooks::Get().bubbling);
  if (!TransformOrNull()) return;
  if (auto* animator = GetComponent<platform::Animator>()) {
    // The trigger goes to the view's parameters and, where possible, to the object's animator. The
    // check skips animators that have no controller or do not know this parameter.
    if (animator->Controller() && animator->HasParameter("Bubbling")) animator->SetTrigger("Bubbling");
  }
}

void Tile::SetHidden(bool value) {
  SetLook(TileLooks::Get().hidden, value);
  if (!TransformOrNull()) return;
  if (auto* animator = GetComponent<platform::Animator>()) {
    if (animator->Controller() && animator->HasParameter("Hidden")) animator->SetBool("Hidden", value);
  }
}

void Tile::Serialize(platform::Archive& a) {
  FieldObject::Serialize(a);
  a.Field("soundLockedTileUnlock", soundLockedTileUnlock)
      .Field("soundTimeBonusTileEffect", soundTimeBonusTileEffect)
      .Field("soundFlowerTileEffect", soundFlowerTileEffect)
      .Field("soundFreezeTileEffect", soundFreezeTileEffect)
      .Field("soundRabbitTileEffect", soundRabbitTileEffect);
}

void Tile::ToggleSpecialView(tc::TileType type, bool enabled) {
  // The counter starts hidden in every case; only a description with showCounter turns it on again
  // below.
  view.textCounter.enabled = false;
  if (!enabled) {
    view.overlayIcon.enabled = false;
    view.overlaySprite.enabled = false;
    return;
  }
  if (!tileSettings) return;
  const SpecialTileViewDesc* desc = nullptr;
  // The first description of the kind wins. If none is found, the overlays keep their current
  // state.
  for (const auto& d : tileSettings->specialTileDesc) {
    if (d.type == type) {
      desc = &d;
      break;
    }
  }
  if (!desc) return;
  view.overlayIcon.enabled = !desc->overlayIcon.empty();
  view.overlayIcon.sprite = desc->overlayIcon;
  view.overlayIcon.localPosition = desc->overlayIconPosition;
  view.overlaySprite.enabled = !desc->overlaySprite.empty();
  view.overlaySprite.sprite = desc->overlaySprite;
  view.overlaySprite.localPosition = desc->overlaySpritePosition;
  view.textCounter.enabled = desc->showCounter;
}

bool Tile::IsNeighborOf(const Tile& other) const {
  if (CellCoord.z != other.CellCoord.z) return false;
  const int32_t dx = CellCoord.x - other.CellCoord.x;
  const int32_t dy = CellCoord.y - other.CellCoord.y;
  // Compares squared distances, so no root is needed. With 2 x 2 tiles the limit is 4 + 4 = 8: an
  // offset of (2, 2) gives 8 and counts as a neighbour, (3, 0) gives 9 and does not. A tile
  // compared with itself passes.
  return dx * dx + dy * dy <= tileSize.width * tileSize.width + tileSize.height * tileSize.height;
}

const TileSettings& Tile::Settings() const {
  // Static, so the returned reference stays valid after the call, also for a tile without
  // settings.
  static const TileSettings defaults;
  return tileSettings ? *tileSettings : defaults;
}

void Tile::MoveTo(bool skipChoreographies, platform::Vector3 mid, platform::Vector3 destination,
                  platform::Vector3 targetScale, const TrajectoryParameters& parameters,
                  std::function<void()> onMove) {
  if (skipChoreographies) {
    OnMove(onMove);
    return;
  }
  MoveTo(TimerType::GameChoreographyGraphic, mid, destination, targetScale, parameters, 0,
         std::move(onMove));
}

void Tile::MoveTo(TimerType timerType, platform::Vector3 mid, platform::Vector3 destination,
                  platform::Vector3 targetScale, const TrajectoryParameters& parameters,
                  int32_t startDelay, std::function<void()> onMove) {
  // With no transform to animate, the end position and scale are set directly and the move
  // finishes inside this call, so onMove can run before MoveTo returns. The start delay is not
  // waited for.
  if (!TransformOrNull()) {
    SetLocalPosition(destination);
    SetLocalScale(targetScale);
    OnMove(onMove);
    return;
  }
  SetTrajectory(std::make_unique<BezierTrajectory>(
      timerType, GetTransform(), mid, destination, targetScale, parameters, startDelay,
      [this, onMove = std::move(onMove)] { OnMove(onMove); }));
}

// Moving is set before the old trajectory is dropped, so the covered look is already off when the
// new one takes over. The old movement's callback is not called from here.
void Tile::SetTrajectory(std::unique_ptr<TrajectoryBase> trajectory) {
  SetSelected(false);
  SetMoving(true);
  SafeDestroyTrajectory();
  trajectoryOrNull = std::move(trajectory);
}

void Tile::OnMove(const std::function<void()>& onMove) {
  // The callback may belong to the movement being stopped here: keep it until it has run.
  const std::function<void()> callback = onMove;
  SafeDestroyTrajectory();
  SetMoving(false);
  if (callback) callback();
}

void Tile::MoveToCell(const VectorInt3& cell, bool blocked, bool topBlocked, bool topOverlapped,
                      const PairingInfo& info) {
  CellCoord = cell;
  SetBottom(cell.z == 0);
  SetBlocked(blocked);
  SetTopBlocked(topBlocked);
  SetTopOverlapped(topOverlapped);
  // SetBlocked does nothing when the tile was blocked before too, so the selection has to be
  // cleared here for that case.
  if (blocked) SetSelected(false);
  pairingInfo = info;
}

void Tile::MoveToLayer(const std::string& sortingLayer) {
  SafeDestroyTrajectory();
  view.sortingLayer = sortingLayer;
  if (auto* renderer = GetComponent<TileRenderer>()) renderer->SetSortingLayerName(sortingLayer);
}

platform::GameObject* Tile::PlaySkeletonEffect(const platform::TemplateRef& effectTemplate,
                                               bool selfDestroy, bool onTop) {
  const auto prepared = FieldEffects::Load(effectTemplate);
  if (!prepared || !TransformOrNull()) return nullptr;
  // The effect becomes a child of the tile's transform and so follows the tile. With selfDestroy
  // the caller must not keep the returned pointer, since the object removes itself when done.
  platform::GameObject* effect = platform::Instantiate(prepared, &GetTransform());
  if (!effect) return nullptr;
  if (onTop) effect->GetTransform().SetLocalPosition(tileEffectOffset);
  // Drawn with the tiles while the tile is on the field, above them once it has left it.
  const std::string& layer = IsOnField ? Settings().layerTilesName : Settings().layerFXName;
  for (auto* renderer : effect->GetComponentsInChildren<platform::Renderer>(true)) {
    renderer->SetSortingLayerName(layer);
  }
  if (selfDestroy) FieldEffects::DestroyWhenDone(*effect);
  return effect;
}

ParticleEffectPlayer* Tile::PlayEngineEffect(const platform::TemplateRef& effectTemplate,
                                             bool /*selfDestroy*/,
                                             std::function<void()> onCompleted) {
  const auto prepared = FieldEffects::Load(effectTemplate);
  ParticleEffectPlayer* player =
      prepared && TransformOrNull() ? GetGameObject().AddComponent<ParticleEffectPlayer>() : nullptr;
  if (!player) {
    // Nothing to show: the effect is over at once.
    if (onCompleted) onCompleted();
    return nullptr;
  }
  player->Init(prepared, GetTransform(), tileEngineEffectOffset, std::move(onCompleted));
  return player;
}

void Tile::AppearWithEffect() {
  PlaySkeletonEffect(Settings().flowerTileInfectionEffectTemplate, true, true);
  SetAppeared(true);
}

void Tile::LightningEffect() {
  PlaySkeletonEffect(Settings().lightningTileEffectTemplate, true, true);
  // A tile has one delay slot, shared by lightning and gavel, so a new strike replaces the pending
  // one.
  DisposeTimer();
  timerOrNull.emplace(TimerType::EngineLogic, Settings().lightningDisappearDelay,
                      [this] { Disappear(nullptr, Settings().disappearEffectTemplate); });
}

void Tile::GavelEffect(std::function<void()> onDestroy) {
  PlaySkeletonEffect(Settings().gavelTileEffectTemplate, true, false);
  DisposeTimer();
  timerOrNull.emplace(TimerType::EngineLogic, Settings().gavelDisappearDelay,
                      [this, onDestroy = std::move(onDestroy)] {
                        const std::function<void()> destroyed = onDestroy;
                        // The caller's callback runs when the delay ends, before the disappearance
                        // starts. Null is passed on below so that it is not run a second time.
                        if (destroyed) destroyed();
                        DisappearAndDestroyByGavel(nullptr);
                      });
}

void Tile::Appear() {
  SetupWorldPosition();
  MoveToLayer(Settings().layerTilesName);
  // Clearing the matched look matters beyond the picture: Disappear returns at once on a matched
  // tile, so a reused tile could not be removed again.
  SetMatched(false);
  disappeared = false;
  // Drops callbacks left from an earlier disappearance, which would otherwise run at the next one.
  OnDisappearAction.Clear();
  SetSelected(false);
  view.objectLayer = Settings().defaultLayerID;
  OnAppeared.Invoke(*this);
}

void Tile::StartMatching() {
  // This object layer keeps taps from reaching the tile, and ScheduledForRemoving makes Alive()
  // false, so a click that still arrives sends no EvTileClick.
  view.objectLayer = Settings().ignoreRaycastLayerID;
  SetHighlightBlocked(false);
  ScheduledForRemoving = true;
  Locked = false;
  SetFrozen(false);
  OnStartMatching.Invoke();
}

void Tile::Disappear() { Disappear(nullptr, Settings().disappearEffectTemplate); }

void Tile::DisappearAndDestroy(std::function<void()> onDestroy) {
  DisappearAndDestroy(std::move(onDestroy), Settings().disappearEffectTemplate);
}

void Tile::DisappearAndDestroyByGavel(std::function<void()> onDestroy) {
  DisappearAndDestroy(std::move(onDestroy), Settings().disappearByGavelEffectTemplate);
}

void Tile::Disappear(std::function<void()> onDisappear,
                     const platform::TemplateRef& effectTemplate) {
  // The matched look doubles as the guard that lets a disappearance start only once. Appear lifts
  // it.
  if (Matched()) return;
  // Cancels a pending strike, whose delayed disappearance is no longer needed.
  DisposeTimer();
  view.objectLayer = Settings().ignoreRaycastLayerID;
  SetHighlightBlocked(false);
  ScheduledForRemoving = false;
  Locked = false;
  SetFrozen(false);
  SetMatched(true);
  // Added before the effect starts, because without choreographies or without a prepared effect
  // OnDisapear runs within this call and would miss a later callback.
  if (onDisappear) OnDisappearAction.Add(std::move(onDisappear));
  if (SkipChoreographies()) {
    OnDisapear();
  } else {
    PlayEngineEffect(effectTemplate, true, [this, life = Life()] {
      // The effect can outlast the tile, so the life token is checked before the tile is touched.
      if (life.Alive()) OnDisapear();
    });
  }
}

void Tile::OnDisapear() {
  disappeared = true;
  // Destroyed before the callbacks run: whoever counts on a tile being gone (the
  // choreography lock) hears it only once it is.
  if (destroying) DestroyObject();
  OnDisappearAction.Invoke();
}

void Tile::DisappearAndDestroy(std::function<void()> onDestroy,
                               const platform::TemplateRef& effectTemplate) {
  if (destroying) return;
  // The disappearance is already over and nobody will invoke OnDisappearAction again, so the
  // object is destroyed and the callback run right here.
  if (disappeared) {
    DestroyObject();
    if (onDestroy) onDestroy();
    return;
  }
  // Must be set before Disappear, which may reach OnDisapear at once, and that destroys the object
  // only if this flag is on.
  destroying = true;
  if (!Matched()) {
    Disappear(std::move(onDestroy), effectTemplate);
  } else if (onDestroy) {
    // The tile is already disappearing: the callback joins the waiting ones, and the running
    // disappearance ends in destruction because of the flag.
    OnDisappearAction.Add(std::move(onDestroy));
  }
}

void Tile::DestroyObject() {
  if (objectDestroyed_) return;
  // Set before the engine object is destroyed, so the OnDestroy that follows returns early and
  // OnDestroyed is invoked once.
  objectDestroyed_ = true;
  SafeDestroyTrajectory();
  DisposeTimer();
  if (TransformOrNull()) {
    if (IsAlive()) platform::Destroy(&GetGameObject());
  } else {
    MarkDead();
  }
  OnDestroyed.Invoke(*this);
}

void Tile::OnDisable() {
  FieldObject::OnDisable();
  // A disabled tile drops its pending strike, so the delayed disappearance does not fire on it.
  DisposeTimer();
}

// Covers an object destroyed by the engine without DestroyObject, such as with its parent;
// listeners of OnDestroyed still hear of it.
void Tile::OnDestroy() {
  if (objectDestroyed_) return;
  objectDestroyed_ = true;
  OnDestroyed.Invoke(*this);
}

std::string ToString(const Tile& tile) {
  const auto& option = tile.tileOption;
  // A tile without a symbol is printed with the None suit and whatever picture its view holds.
  const std::string suit = ToString(option ? option->suitType : TileSuitType::None);
  if (tile.IsLetter()) return suit + " " + tile.view.letterOption.text;
  return suit + " " + tile.view.symbolSprite.sprite;
}

}  // namespace tc
