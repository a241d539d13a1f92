/*
 * Plain data for authored rules: an ExpressionDesc pairs the text of an expression with the tagged
 * descriptors it names. A descriptor's type selects the elementary condition, and the fields that
 * kind does not use have no effect. Enum numbers are written out, so adding or retiring an entry
 * does not shift the others.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TutorialEvents.h"
#include "runtime/ConditionBase.h"
#include "runtime/ConsumableType.h"
#include "ui/UIGroup.h"
#include "ui/WindowID.h"

namespace tc {

// The elementary kinds a descriptor can ask for; 14, 17 and 23 are retired numbers.
enum class ConditionType : int32_t {
  LevelCompleted = 0,
  StoryPointCompleted = 1,
  StoryObjectStepActivated = 2,
  LastUnlockedLevel = 3,
  StoryObjectStepActive = 4,
  StoryPointActive = 5,
  WindowOpened = 6,
  // The one kind that reads eventId.
  EventTrigger = 7,
  ConsumableSpent = 8,
  AnchorsAvailable = 9,
  UIVisibile = 10,
  CurrentLevel = 11,
  AnchorTap = 12,
  TileOpened = 13,
  CheatEnabled = 15,
  HasOpenedMysteryBox = 16,
  PowerUpCooldownComplete = 18,
  CurrentCase = 19,
  IsPayingUser = 20,
  ChallengeTrailsIntroShown = 21,
  FeatureUnlocked = 22,
  PreLevelScreenWithTimerOpened = 24,
  TutorialShown = 25,
  OutOfMovesState = 26,
  RefillLivesStarted = 27,
  ConditionStarsPerCaseCountReached = 28,
};

// Happenings an event-trigger descriptor can wait for; 12 to 15 have no event behind them.
enum class EventTriggerId : int32_t {
  None = 0,
  TileMatchingStarted = 1,
  TilesMatchingCompleted = 2,
  ScreenOrAnchorTap = 3,
  ComboIncreased = 4,
  PinTouch = 5,
  MysteryBoxOpened = 6,
  ScreenTap = 7,
  FieldActivated = 8,
  LevelFailed = 9,
  OutOfMoves = 10,
  PreLevelDialogWithKeyOpened = 11,
  FlowerTileOpened = 12,
  FreezeTileOpened = 13,
  TimerBonusTileOpened = 14,
  RabbitTileOpened = 15,
  BlockedTileClick = 16,
  ShopBundleOpened = 17,
};

// One tagged elementary condition of an expression; each kind reads only its own fields.
class ConditionDesc {
 public:
  // Compared whole and case-sensitively with the tokens of the expression, so a usable tag holds
  // no blank and no operator character.
  std::string conditionTag = "A";
  ConditionType type = ConditionType::LevelCompleted;
  ElementId id;
  LevelId levelId;
  int32_t storyObjectIndex = 0;
  int32_t storyObjectStep = 0;
  WindowID windowId = WindowID::None;
  // AnchorsAvailable and TileOpened need every listed anchor, AnchorTap just one of them.
  std::vector<TutorialAnchorId> anchorsId;
  EventTriggerId eventId = EventTriggerId::None;
  UIGroup uiID = UIGroup::None;
  ConsumableType consumableType{};
  CheatId cheatId = CheatId::None;
  CaseId caseId{};
  TutorialId tutorialId{};
  // Stars wanted by ConditionStarsPerCaseCountReached; reaching exactly this number is enough.
  int32_t count = 0;
};

struct ExpressionDesc {
  std::vector<ConditionDesc> conditions;
  // Equals the default conditionTag, so one descriptor with its default tag already forms a
  // complete rule.
  std::string expression = "A";
};

}  // namespace tc
