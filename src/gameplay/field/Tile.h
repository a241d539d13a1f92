#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gameplay/field/AnimatorParameters.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/PairingInfo.h"
#include "runtime/StatusEvent.h"
#include "gameplay/field/TileOption.h"
#include "gameplay/field/TileTypes.h"
#include "platform/engine/Color.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"
#include "runtime/AudioEvent.h"
#include "runtime/ITileMover.h"
#include "runtime/Timer.h"
#include "runtime/TimerType.h"

namespace tc {

class ParticleEffectPlayer;
class TileSettings;

// One picture of the tile's view and whether it is shown.
struct SpriteView {
  Sprite sprite;
  bool enabled = false;
  platform::Color color = platform::Color::White();
  platform::Vector3 localPosition;
};

struct TextView {
  std::string text;
  bool enabled = false;
  platform::Color color = platform::Color::White();
};

// What the presentation side draws for a tile: the pictures of the face, the masks and
// overlays, the letter and counter texts, and the animator parameters that pick the looks
// (selected, hinted, matched, covered from above, highlighted while blocked, ...).
struct TileView {
  bool visible = true;
  SpriteView symbolSprite;
  SpriteView backgroundFace;
  SpriteView backgroundNape;
  SpriteView shadow;
  SpriteView overlayIcon;
  SpriteView overlaySprite;
  SpriteView redMask;
  SpriteView greyMask;
  SpriteView frozenSpot;
  TextView letterOption;
  TextView textCounter;
  AnimatorParameters animator;
  // The drawing layer ("Tiles", "OverHUD", "FX") and the object layer that decides whether
  // taps reach the tile.
  std::string sortingLayer = "Tiles";
  int32_t objectLayer = 0;
};

// The looks of a tile's view, interned once: read and set on every tile many times a frame.
struct TileLooks {
  using Id = AnimatorParameters::Id;
  Id appeared{"Appeared"};
  Id selected{"Selected"};
  Id matched{"Matched"};
  Id hidden{"Hidden"};
  Id highlightBlocked{"HighlightBlocked"};
  Id topBlocked{"TopBlocked"};
  Id bottom{"Bottom"};
  Id frozen{"Frozen"};
  Id hint{"Hint"};
  Id shake{"Shake"};
  Id bubbling{"Bubbling"};
  Id shakeNeighbor{"ShakeNeighbor"};
  static const TileLooks& Get() {
    static const TileLooks looks;
    return looks;
  }
};

// One mahjong tile on the field: 2 x 2 cells of one layer with a symbol, a special kind, its
// place in the generated solution and the flags the free-tile rule keeps.
class Tile : public FieldObject, public ITileMover {
 public:
  static constexpr SizeInt3 tileSize{2, 2, 1};
  static constexpr SizeInt3 tileEdgeSize{1, 2, 1};
  static constexpr SizeInt3 tileHorizontalEdgeSize{2, 1, 1};
  static constexpr platform::Vector3 tileEffectOffset{0.f, 0.f, -0.005f};
  static constexpr platform::Vector3 tileEngineEffectOffset{-0.72f, 0.89f, 0.f};

  // A tile's box: two cells each way, its right-bottom corner on the cell's point.
  static constexpr AxisBox defaultBounds{{-0.57f, 0.87f, 0.f}, {0.57f, 0.87f, 0.05f}};

  Tile() : FieldObject(this) { localBounds = defaultBounds; }
  Tile(const Tile&) = delete;
  Tile& operator=(const Tile&) = delete;

  // What the rule and the generator read for every candidate comes first, so a tile's hot
  // state shares its first cache lines; the view and the listeners follow.

  // The symbol shown; its typeId is the match key.
  std::shared_ptr<const TileOption> tileOption;
  tc::TileType tileType = tc::TileType::None;
  // The kind preset by the layout, read by the pairing generator.
  tc::TileType predefinedTileType = tc::TileType::None;
  tc::TileSuitType tileSuitType = tc::TileSuitType::None;
  const TileSetDesc* tileSet = nullptr;
  bool ScheduledForRemoving = false;
  PairingInfo pairingInfo;
  // A locked special tile not unlocked yet.
  bool Locked = false;
  // The tutorial anchor the tile carries; 0 for none.
  int32_t tutorialAnchorId = 0;

 private:
  bool blocked_ = false;
  bool topBlocked_ = false;
  bool topOverlapped_ = false;
  bool isEffectScheduled_ = false;
  bool moving_ = false;
  bool objectDestroyed_ = false;

 public:
  const TileSettings* tileSettings = nullptr;
  // The sounds of the special kinds, the same on every tile.
  AudioEvent soundLockedTileUnlock;
  AudioEvent soundTimeBonusTileEffect;
  AudioEvent soundFlowerTileEffect;
  AudioEvent soundFreezeTileEffect;
  AudioEvent soundRabbitTileEffect;
  TileView view;

  StatusEvent<bool> OnBlockedStatusChanged;
  StatusEvent<bool> OnTopBlockedStatusChanged;
  StatusEvent<bool> OnTopOverlappedStatusChanged;
  StatusEvent<bool> OnSelectedStatusChanged;
  StatusEvent<> OnStartMatching;
  StatusEvent<bool> OnMatchedStatusChanged;
  StatusEvent<bool> OnEffectStatusChanged;
  StatusEvent<Tile&> OnAppeared;
  StatusEvent<Tile&> OnShuffle;
  StatusEvent<> OnDisappearAction;
  // Once, when the tile's object is destroyed, however that came about.
  StatusEvent<Tile&> OnDestroyed;

  bool disappeared = false;
  bool destroying = false;
  // The pending delayed disappearance of a lightning or gavel strike.
  std::optional<Timer> timerOrNull;

  SizeInt3 Size() const override { return tileSize; }
  SizeInt3 EdgeSize() const override { return tileEdgeSize; }
  SizeInt3 HorizontalEdgeSize() const override { return tileHorizontalEdgeSize; }

  bool Alive() const { return IsOnField && !ScheduledForRemoving; }
  bool AvailableForMatch() const { return !blocked_ && !Locked; }
  // Without a symbol yet: -1, which no symbol has.
  int32_t TypeId() const { return tileOption ? tileOption->typeId : -1; }
  bool IsPuzzle() const { return tileSuitType == tc::TileSuitType::Puzzle; }
  bool IsLetter() const { return tileOption && tileOption->suitType == tc::TileSuitType::Letter; }

  // The free-tile flags; each setter acts only on a change.
  bool Blocked() const { return blocked_; }
  void SetBlocked(bool value);
  bool TopBlocked() const { return topBlocked_; }
  void SetTopBlocked(bool value);
  bool TopOverlapped() const { return topOverlapped_; }
  void SetTopOverlapped(bool value);
  bool IsEffectScheduled() const { return isEffectScheduled_; }
  void SetIsEffectScheduled(bool value);

  // Looks kept by the view's animator and read back from it.
  bool Appeared() const { return GetLook(TileLooks::Get().appeared); }
  void SetAppeared(bool value) { SetLook(TileLooks::Get().appeared, value); }
  bool Selected() const { return GetLook(TileLooks::Get().selected); }
  void SetSelected(bool value);
  bool Matched() const { return GetLook(TileLooks::Get().matched); }
  void SetMatched(bool value);
  bool Hidden() const { return GetLook(TileLooks::Get().hidden); }
  // Also told to the animator of the tile's object, whose hidden state plays the flips.
  void SetHidden(bool value);
  bool HighlightBlocked() const { return GetLook(TileLooks::Get().highlightBlocked); }
  void SetHighlightBlocked(bool value) { SetLook(TileLooks::Get().highlightBlocked, value); }
  bool Bottom() const { return GetLook(TileLooks::Get().bottom); }
  void SetBottom(bool value);
  bool Frozen() const { return GetLook(TileLooks::Get().frozen); }
  void SetFrozen(bool value) { SetLook(TileLooks::Get().frozen, value); }
  bool Hint() const { return GetLook(TileLooks::Get().hint); }
  void SetHint(bool value) { SetLook(TileLooks::Get().hint, value); }
  void Shake() { view.animator.SetTrigger(TileLooks::Get().shake); }
  // Also the tile animator's: its state shows the tile about to be smashed.
  void Bubbling();
  void ShakeNeighbor() { view.animator.SetTrigger(TileLooks::Get().shakeNeighbor); }
  // While the tile moves the covered look stays off; the move puts it back when it ends.
  bool Moving() const { return moving_; }
  void SetMoving(bool moving);

  // A tap: nothing on a fully covered tile; EvTileClick while on the field, and
  // EvBlockedTileClick as well for a blocked tile outside gavel mode.
  void OnPointerClick();

  void Init(const VectorInt3& cell) override;
  // Shows a symbol: its letter, or one of its pictures at random.
  void Init(std::shared_ptr<const TileOption> option, const TileSetDesc* tileSet);
  void InitBackground(const TileSetDesc* set);
  void SetFace();
  // Gives the tile its special kind and, on a tile with an engine object, the component of
  // that kind: a time bonus without a level timer stays a basic tile.
  void AddSpecialBehaviourComponent(tc::TileType type, bool hasTimer, int overrideTurnsCount);
  void InitSpecialBehaviour(const TileSetDesc* set);
  void ResetSpecialBehaviour() { tileType = tc::TileType::None; }
  void ToggleSpecialView(tc::TileType type, bool enabled);
  void ToggleView(bool enabled) { view.visible = enabled; }
  bool IsNeighborOf(const Tile& other) const;

  // Movement. A tile made without an engine object has nothing to animate: it lands at once.
  void MoveTo(bool skipChoreographies, platform::Vector3 mid, platform::Vector3 destination,
              platform::Vector3 targetScale, const TrajectoryParameters& parameters,
              std::function<void()> onMove) override;
  void MoveTo(TimerType timerType, platform::Vector3 mid, platform::Vector3 destination,
              platform::Vector3 targetScale, const TrajectoryParameters& parameters,
              int32_t startDelay, std::function<void()> onMove);
  LifeToken MoverLife() const override { return Life(); }
  void SetTrajectory(std::unique_ptr<TrajectoryBase> trajectory);
  void OnMove(const std::function<void()>& onMove);
  // The shuffle's move: the cell, the flags and the place in the solution change; the
  // transform and the grid are left to the caller.
  void MoveToCell(const VectorInt3& cell, bool blocked, bool topBlocked, bool topOverlapped,
                  const PairingInfo& info);
  void MoveToLayer(const std::string& sortingLayer);

  // Effects; a setting without a prepared effect plays nothing.
  platform::GameObject* PlaySkeletonEffect(const platform::TemplateRef& effectTemplate,
                                           bool selfDestroy, bool onTop);
  // The player of the effect; null when there is nothing to show.
  ParticleEffectPlayer* PlayEngineEffect(const platform::TemplateRef& effectTemplate,
                                         bool selfDestroy, std::function<void()> onCompleted);
  void AppearWithEffect();
  void LightningEffect();
  void GavelEffect(std::function<void()> onDestroy);

  // Removal: off the grid the tile starts matching, disappears once and is destroyed once;
  // the callbacks handed in run once, when the disappearance ends, in the order given.
  void Appear();
  void StartMatching();
  void Disappear();
  void Disappear(std::function<void()> onDisappear, const platform::TemplateRef& effectTemplate);
  void DisappearAndDestroy(std::function<void()> onDestroy);
  void DisappearAndDestroyByGavel(std::function<void()> onDestroy);
  void DisappearAndDestroy(std::function<void()> onDestroy,
                           const platform::TemplateRef& effectTemplate);
  // The end of a disappearance (spelled as the animation event calls it).
  void OnDisapear();
  void DisposeTimer() { timerOrNull.reset(); }

  // Destroys the tile's engine object, or retires a tile made without one; once.
  void DestroyObject();
  bool ObjectDestroyed() const { return objectDestroyed_; }

  // The tile's settings, or the defaults for a tile made without any.
  const TileSettings& Settings() const;

 void Serialize(platform::Archive& a) override;

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool GetLook(AnimatorParameters::Id look) const { return view.animator.GetBool(look); }
  void SetLook(AnimatorParameters::Id look, bool value) { view.animator.SetBool(look, value); }
};

// The suit name and the letter or picture shown.
std::string ToString(const Tile& tile);

}  // namespace tc
