#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/TileOption.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/Canvas.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

class ConsumableHelper;
class FieldSettings;
struct EvSetTileSetType;
struct EvTileMainAnimCompleted;

namespace platform {
class SkeletonData;
class SkeletonGraphic;
}  // namespace platform

// How the tile-set tab offers one tile set.
struct TileSetDescription {
  ConsumableType type = ConsumableType::None;
  std::string icon;
  std::string title;        // text id
  std::string description;  // text id
  // Offered only once every piece is held.
  bool showInShopOnlyWhenCollected = false;

  void Serialize(platform::Archive& a) {
    a.Field("type", type).Field("icon", icon).Field("title", title);
    a.Field("description", description);
    a.Field("showInShopOnlyWhenCollected", showInShopOnlyWhenCollected);
  }
};

// The device remembers which tile-set previews were uncovered once: "<set>IsFaded", absent
// until then, 0 after.
struct TileSetUncoveredMark {
  static std::string Key(ConsumableType type);
  static bool Exists(ConsumableType type);
  // Stores 0 and saves when the mark is absent.
  static void Store(ConsumableType type);
};

// The tile sets and tab backgrounds, by the place of a set's name among TileSet01 ...
// TileSetEaster.
class TileSetsListOfObjects : public platform::Component {
 public:
  static constexpr const char* kTileSets[] = {
      "TileSet01", "TileSet02", "TileSet03", "TileSet04", "TileSet05", "TileSet06",
      "TileSetChristmas", "TileSetValentine", "TileSetKZQ", "TileSetEaster"};

  // Tile-set files under the data folder ("tilesets/classic"), or sets in place.
  std::vector<TileSetDesc> listOfTileSetsObjects;
  std::vector<std::string> listOfTileSetsBackgrounds;

  const TileSetDesc* GetTileSetByType(std::string_view typeName) const;
  std::optional<std::string> GetTileSetBackgroundByType(std::string_view typeName) const;

  void Serialize(platform::Archive& a) override;
};

// Answers tile-set look-ups from the field's settings.
class FieldSettingsDataManager : public platform::Component {
 public:
  const FieldSettings* fieldSettings = nullptr;

  const TileSetDesc* GetTileSetByType(ConsumableType type) const;
  // A random suit of the set, a random picture of it, its first sprite; empty when the set has
  // none.
  static Sprite GetRandomTileSprite(const TileSetDesc& set);
};

// A tile of a set as the shop shows it: the field's sprites on a canvas, lying face down until
// its uncover animation turns it. It takes no part in play.
class initTile : public platform::Graphic {  // NOLINT(readability-identifier-naming)
 public:
  std::string napeToFaceAnimation = "nape_to_face";
  std::string animatorControllerHidden;
  // Where the uncover animation sits, in canvas units from the tile's centre.
  platform::Vector2 uncoverOffset{-0.12f, 0.12f};
  platform::Color ink{0.17f, 0.13f, 0.1f, 1.f};
  // Bound to the tile's AudioActions.PlayAudioEvent: the flip's sound.
  platform::ActionEvent playFlipSound;

  void Init(const TileSetDesc* set);
  void SetSymbolSprite(const Sprite& sprite) { symbolSprite_ = sprite; }
  void ShakeMainTileShop(bool on);
  // The main tile: turns once, then reports EvTileMainAnimCompleted.
  void PlayUncoverAnimation();
  // A description tile: turns once and returns its uncover animation; only the first of a
  // chain (no previous one) reports its end.
  platform::SkeletonGraphic* PlayUncoverAnimation(platform::SkeletonGraphic* previousOrNull);

  const TileSetDesc* TileSet() const { return tileSet_; }
  const Sprite& SymbolSprite() const { return symbolSprite_; }
  bool FaceShown() const;
  bool Hidden() const { return hidden_; }
  bool Shaking() const { return shake_; }
  bool UncoverAnimWasPlayed() const { return uncoverAnimWasPlayed_; }
  platform::SkeletonGraphic* UncoverAnimation() const;
  // Puts this tile's back, face and symbol on an uncover animation.
  void DressUncover(platform::SkeletonGraphic& animation) const;
  // The skeleton of the set's uncover (back to face) animation; null without one.
  static std::shared_ptr<const platform::SkeletonData> UncoverSkeleton(const TileSetDesc& set);

  void Draw(platform::DrawSink& sink, const platform::PixelRect& rect, platform::Color tint,
            float pixelScale) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  // A finished uncover leaves the over-UI layer for its window's, so that a window opened
  // later covers the turned tile.
  void Update() override;

 private:
  void SetAnimatorBool(const char* name, bool value);
  void UseHiddenController();
  platform::SkeletonGraphic* UncoverCore();
  void ListenForCompletion(platform::SkeletonGraphic& animation);

  const TileSetDesc* tileSet_ = nullptr;
  Sprite backgroundFace_;
  Sprite backgroundNape_;
  Sprite shadow_;
  Sprite symbolSprite_;
  bool backShown_ = true;
  bool frontShown_ = false;
  bool hidden_ = false;
  bool appeared_ = false;
  bool shake_ = false;
  bool uncoverAnimWasPlayed_ = false;
  platform::Vector3 startPosition_;
  float startRotation_ = 0.f;
  platform::WeakRef<platform::GameObject> uncover_;
};

// One tile set's button on the strip: its picture, whether it is in use, and greyed until its
// preview was uncovered once.
class TileToggle : public platform::Component {
 public:
  platform::ObjectRef tileImage;
  platform::ObjectRef checkBox;
  platform::ObjectRef indicator;
  platform::ObjectRef backgroundImage;
  platform::ObjectRef tileImageBig;
  platform::ObjectRef checkBoxBig;
  platform::ObjectRef backgroundBig;
  ConsumableType tileType = ConsumableType::None;
  std::string fadeHexColor = "#5C5C5C";
  std::string normalHexColor = "#FFFFFF";

  void Init(const std::string& icon, ConsumableType type);
  void CheckBoxManagement(bool on);
  void FadeToggleElementsManagement(bool fade);
  void IncreaseSize();
  void DecreaseSize();
  // The toggle's action.
  void OpenTileSet();

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnTileMainAnimCompleted(EvTileMainAnimCompleted& e);
  void SetScales(platform::Vector3 image, platform::Vector3 box, platform::Vector3 back);

  platform::Vector3 imageScale_{1.f, 1.f, 1.f};
  platform::Vector3 checkBoxScale_{1.f, 1.f, 1.f};
  platform::Vector3 backgroundScale_{1.f, 1.f, 1.f};
};

// The large element of the chosen tile set: its previews, texts, progress, price and buttons.
class TileSetsShopElement : public platform::Component {
 public:
  StringEvent tileSetTitle;
  StringEvent tileSetDesc;
  StringEvent tileSetPrice;
  ObjectsArrayEvent tileSetProgressTextArgs;
  FloatEvent tileSetProgress;
  BoolEvent currentTileSet;
  BoolEvent availableTileSet;
  BoolEvent unavailableTileSet;
  platform::ObjectRef tileSetImage;
  platform::ObjectRef descriptionContainer;
  platform::ObjectRef TileMain;  // NOLINT(readability-identifier-naming)
  platform::TemplateRef descriptionTileTemplate;
  platform::ObjectRef tileSetBackground;
  platform::ObjectRef visualEffectObject;
  platform::ObjectRef fieldSettingsObject;
  int32_t numberOfTileSetsInDescription = 8;

  void Init(const TileSetDescription& description, bool current, ConsumableHelper& helper,
            const TileSetDesc* set, const std::optional<std::string>& background);
  void OnUnlockButtonClick();
  void OnSelectButtonClick();
  platform::GameObject* GetTileMain() const { return TileMain.Resolve(*this); }

  const TileSetDescription& Description() const { return tileSet_; }
  const TileSetStats& Stats() const { return stats_; }
  bool Current() const { return current_; }
  const std::vector<platform::WeakRef<platform::GameObject>>& DescriptionTiles() const {
    return listOfTileSetsInDescription_;
  }
  bool FlipAnimationStarted() const { return flipAnimationStarted_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnConsumableChanged(const EvConsumableChanged& e);
  void OnSetTileSetType(const EvSetTileSetType& e);
  void OnTileMainAnimCompleted(EvTileMainAnimCompleted& e);
  void RefreshStats();
  void UpdateView();
  void ShowVisualEffect();
  void PlayNextDescriptionFlip();

  TileSetDescription tileSet_;
  const TileSetDesc* tileSetDescObject_ = nullptr;
  bool current_ = false;
  TileSetStats stats_;
  ConsumableHelper* consumableHelper_ = nullptr;
  FieldSettingsDataManager* fieldSettingsDataManager_ = nullptr;
  std::vector<platform::WeakRef<platform::GameObject>> listOfTileSetsInDescription_;
  std::vector<platform::WeakRef<platform::SkeletonGraphic>> descriptionAnimations_;
  bool flipAnimationStarted_ = false;
  size_t indexOfTileInDescriptionList_ = 0;
  platform::WeakRef<platform::SkeletonGraphic> currentDescriptionAnimation_;
};

void RegisterTileSetShop();

}  // namespace tc
