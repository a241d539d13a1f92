#pragma once

#include <cstdint>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelId.h"
#include "platform/engine/Vector.h"
#include "runtime/EnumUtils.h"

namespace tc {

class Tile;
namespace platform {
class GameObject;
class Transform;
}  // namespace platform

// Places a tutorial step can point at.
enum class TutorialAnchorId : int32_t {
  None = 0,
  Pin1 = 1,
  StarsBar = 20,
  KeysBar = 21,
  LifeBar = 22,
  CoinsBar = 23,
  TileStop = 24,
  KeysIcon = 25,
  ShopButton = 26,
  ShopBundleItem = 27,
  CaseButton = 28,
  ShopBundleTab = 29,
  ComboBar = 40,
  ScoreBar = 41,
  Timer = 42,
  PowerUpHint = 43,
  PowerUpShuffle = 44,
  PowerUpHighlight = 45,
  PowerUpLightning = 46,
  PowerUpTimeBoost = 47,
  PowerUpComboBoost = 48,
  PowerUpGavel = 49,
  PowerUpTimeStop = 50,
  Tile1_1 = 60,
  Tile1_2 = 61,
  Tile2_1 = 62,
  Tile2_2 = 63,
  Tile3_1 = 64,
  Tile3_2 = 65,
  MysteryBox1 = 80,
  MysteryBox2 = 81,
  MysteryBox3 = 82,
  RewardBox = 100,
  PreLevelWindowWithKey = 200,
  FlowerTile = 300,
  FreezingTile = 301,
  RabbitTile = 302,
  TimerBonusTile = 303,
  HiddenTile = 304,
  LockedTile = 305,
};
inline constexpr EnumName<TutorialAnchorId> kTutorialAnchorIdNames[] = {
    {TutorialAnchorId::None, "None"},
    {TutorialAnchorId::Pin1, "Pin1"},
    {TutorialAnchorId::StarsBar, "StarsBar"},
    {TutorialAnchorId::KeysBar, "KeysBar"},
    {TutorialAnchorId::LifeBar, "LifeBar"},
    {TutorialAnchorId::CoinsBar, "CoinsBar"},
    {TutorialAnchorId::TileStop, "TileStop"},
    {TutorialAnchorId::KeysIcon, "KeysIcon"},
    {TutorialAnchorId::ShopButton, "ShopButton"},
    {TutorialAnchorId::ShopBundleItem, "ShopBundleItem"},
    {TutorialAnchorId::CaseButton, "CaseButton"},
    {TutorialAnchorId::ShopBundleTab, "ShopBundleTab"},
    {TutorialAnchorId::ComboBar, "ComboBar"},
    {TutorialAnchorId::ScoreBar, "ScoreBar"},
    {TutorialAnchorId::Timer, "Timer"},
    {TutorialAnchorId::PowerUpHint, "PowerUpHint"},
    {TutorialAnchorId::PowerUpShuffle, "PowerUpShuffle"},
    {TutorialAnchorId::PowerUpHighlight, "PowerUpHighlight"},
    {TutorialAnchorId::PowerUpLightning, "PowerUpLightning"},
    {TutorialAnchorId::PowerUpTimeBoost, "PowerUpTimeBoost"},
    {TutorialAnchorId::PowerUpComboBoost, "PowerUpComboBoost"},
    {TutorialAnchorId::PowerUpGavel, "PowerUpGavel"},
    {TutorialAnchorId::PowerUpTimeStop, "PowerUpTimeStop"},
    {TutorialAnchorId::Tile1_1, "Tile1_1"},
    {TutorialAnchorId::Tile1_2, "Tile1_2"},
    {TutorialAnchorId::Tile2_1, "Tile2_1"},
    {TutorialAnchorId::Tile2_2, "Tile2_2"},
    {TutorialAnchorId::Tile3_1, "Tile3_1"},
    {TutorialAnchorId::Tile3_2, "Tile3_2"},
    {TutorialAnchorId::MysteryBox1, "MysteryBox1"},
    {TutorialAnchorId::MysteryBox2, "MysteryBox2"},
    {TutorialAnchorId::MysteryBox3, "MysteryBox3"},
    {TutorialAnchorId::RewardBox, "RewardBox"},
    {TutorialAnchorId::PreLevelWindowWithKey, "PreLevelWindowWithKey"},
    {TutorialAnchorId::FlowerTile, "FlowerTile"},
    {TutorialAnchorId::FreezingTile, "FreezingTile"},
    {TutorialAnchorId::RabbitTile, "RabbitTile"},
    {TutorialAnchorId::TimerBonusTile, "TimerBonusTile"},
    {TutorialAnchorId::HiddenTile, "HiddenTile"},
    {TutorialAnchorId::LockedTile, "LockedTile"},
};
constexpr EnumTable<TutorialAnchorId> EnumTableOf(TutorialAnchorId) {
  return {"TutorialAnchorId", kTutorialAnchorIdNames};
}

// A tile anchor's state; None matches an anchor in any state.
enum class TutorialAnchorState : int32_t {
  None = 0,
  TileOpened = 1,
  TileTopBlocked = 2,
  TileBlocked = 3,
  TileTopOverlapped = 4,
};

// The anchor with that id answers when the state matches; inactive and without a transform
// unless answered.
struct SyncTutorialAnchor : Request {
  bool active = false;
  TutorialAnchorId id = TutorialAnchorId::None;
  TutorialAnchorState state = TutorialAnchorState::None;
  platform::GameObject* rectTransformOrNull = nullptr;
  platform::Transform* transform = nullptr;
  platform::GameObject* boxCollider2dOrNull = nullptr;
  platform::GameObject* boxColliderOrNull = nullptr;
  platform::GameObject* touchTargerOrNull = nullptr;
  platform::GameObject* glowEffectOrNull = nullptr;
  platform::Vector3 expandBoundingArea;
  platform::Vector3 boundingAreaOffset;
};

// Every tile carrying the anchor adds itself.
struct SyncTilesWithAnchor : Request {
  TutorialAnchorId id = TutorialAnchorId::None;
  std::vector<const Tile*> tiles;
};

struct EvTutorialAnchorChanged {
  TutorialAnchorId id = TutorialAnchorId::None;
  bool active = false;
};

// A tap through the tutorial fader's hole over that anchor.
struct EvTutorialAnchorTap {
  TutorialAnchorId id = TutorialAnchorId::None;
};

// A tile carrying that anchor changed its state.
struct EvTileAnchorStateChanged {
  TutorialAnchorId id = TutorialAnchorId::None;
};

// A tutorial tap anywhere on the screen.
struct EvScreenTap {};

// A map pin was tapped.
struct EvPinTouched {};

// Whether the story object at that index of the story point is switched on; off unless
// answered.
struct SyncStoryObjectIsActive : Request {
  ElementId storyPoint;
  int32_t storyObjectIndex = 0;
  bool isActive = false;
};

}  // namespace tc
