#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/level/SkillEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "runtime/ConsumableType.h"
#include "runtime/RewardDesc.h"

namespace tc {

// --- Debug cheats: declared here, answered only by the cheats controller of debug builds ---

enum class CheatId : int32_t {
  None = 0,
  UnlockDoor = 1,
  RepeatStoryPoints = 2,
  UnlockLevels = 3,
  UnlockPowerUps = 4,
  InfiniteMysteryBoxes = 5,
  InfinitePowerUps = 7,
  ShowAllCharacters = 8,
  ShowPinsTails = 9,
  SkipTutorials = 10,
  Get1Star = 11,
  Get2Star = 12,
  Get3Star = 13,
};
inline constexpr EnumName<CheatId> kCheatIdNames[] = {
    {CheatId::None, "None"},
    {CheatId::UnlockDoor, "UnlockDoor"},
    {CheatId::RepeatStoryPoints, "RepeatStoryPoints"},
    {CheatId::UnlockLevels, "UnlockLevels"},
    {CheatId::UnlockPowerUps, "UnlockPowerUps"},
    {CheatId::InfiniteMysteryBoxes, "InfiniteMysteryBoxes"},
    {CheatId::InfinitePowerUps, "InfinitePowerUps"},
    {CheatId::ShowAllCharacters, "ShowAllCharacters"},
    {CheatId::ShowPinsTails, "ShowPinsTails"},
    {CheatId::SkipTutorials, "SkipTutorials"},
    {CheatId::Get1Star, "Get1Star"},
    {CheatId::Get2Star, "Get2Star"},
    {CheatId::Get3Star, "Get3Star"},
};
constexpr EnumTable<CheatId> EnumTableOf(CheatId) { return {"CheatId", kCheatIdNames}; }

// Sets one switch; every event counts, also one repeating the stored value.
struct EvUpdateCheat {
  CheatId id = CheatId::None;
  bool active = false;
};

// One step of the time pace: faster (true) or slower.
struct EvUpdateTimeScale {
  bool speedUp = false;
};

// Off unless somebody answers.
struct SyncCheatState : Request {
  CheatId id = CheatId::None;
  bool active = false;
};

struct EvCheatsChanged {};

// --- Consumables the saved record asks about ---

struct BundleDesc {
  int32_t bundleId = 0;
  int32_t price = 0;
  int32_t count = 0;
};

// A shop bundle by its label; no desc when the shop has none.
struct SyncBundleDesc : Request {
  std::string bundleName;
  int32_t shopType = 0;  // ShopType: Default 0
  ConsumableType priceType{};
  std::optional<BundleDesc> desc;
};

// --- Saving ---

// How far the saved record is written: `holding` is the write that holds every change made
// so far (the one in flight, or the next), `stored` the last one the service confirmed. A
// change is saved once `stored` reaches the `holding` read after it.
struct SyncRecordWrites : Request {
  uint64_t holding = 0;
  uint64_t stored = 0;
};

// What the player earns could not be saved, even after trying again: the message names the
// file and the fault. The game goes on trying with what it keeps in memory.
struct EvProgressNotSaved {
  std::string message;
};

// Balance changes sent to the service and not yet answered. The saved record waits for them,
// so that it never marks a reward whose grant the service then refused.
struct SyncBalanceChangesInFlight : Request {
  int32_t count = 0;
  std::vector<std::string> transactionIds;
};

// The service did not take a balance change (or it could not be sent): the record takes back
// the mark of what it would have granted (TransactionIds).
struct EvBalanceChangeRefused {
  ConsumableType type = static_cast<ConsumableType>(0);
  std::string transactionId;
};

// --- Levels, rewards and scores ---

struct EvRewardForLevelReceived {
  LevelId levelId;
  LevelRewardType type = LevelRewardType::None;
};

struct SyncFullLevelScores : Request {
  ScoreDictionary scoreDictionary;
};

// --- Story line ---

struct SyncStoryPointShown : Request {
  bool shown = false;
  LevelId id;
  StoryPointType type = StoryPointType::None;
};

struct SyncStoryLineState : Request {
  StoryLineState state;
};

struct EvPromoteStoryLine {
  StoryLineState state;
};

struct EvStoryLinePromoted {
  StoryLineState state;
};

// --- Lives, level state, tile set, skill ---

struct EvLifeTimerStarted {
  bool unlimitedLives = false;
  int64_t estimatedTime = 0;
};

struct SyncLifeTimerSavedTime : Request {
  int64_t savedTime = 0;
};

struct SyncUnlimitedLivesSavedState : Request {
  bool enabled = false;
};

struct EvIsInLevelStateChanged {
  bool isInLevel = false;
};

struct SyncIsInLevelSavedState : Request {
  bool isInLevel = false;
};

struct EvSetTileSetType {
  ConsumableType tileSetTypeFrom{};
  ConsumableType tileSetType{};
};


// --- Tutorials, achievements, trails, offers, notifications ---

struct EvTutorialCompleted {
  TutorialId id{};
};

struct EvTutorialStatsChanged {
  TutorialId id{};
};

// `stats` is the stored entry itself.
struct SyncTutorialStats : Request {
  TutorialId id{};
  TutorialStats* stats = nullptr;
};

struct EvUpdateAchievement {
  AchievementId id{};
  int32_t counter = 0;
  bool unlocked = false;
};

struct SyncAchievementStats : Request {
  AchievementId id{};
  AchievementStats* stats = nullptr;
};

// Unlock that achievement now, whatever its progress.
struct EvUnlockAchievement {
  AchievementId id{};
};

// Reveal every achievement on the platform.
struct EvCheatRevealAchievement {};

struct EvUpdateChallengeTrailsStats {
  ChallengeTrailsEventStats stats;
  bool needResetLevelStats = false;
};

struct ChallengeTrailsTimeStats {
  CaseId id = CaseId::None;
  int32_t gameplayTimeLeft = 0;
  int64_t startTimeInSeconds = 0;
};

struct EvUpdateChallengeTrailsStatsTime {
  ChallengeTrailsTimeStats stats;
  bool needResetTime = false;
};

struct EvChallengeTrailsStateChanged {};

// The stored run itself. With createIfMissing false a run that is not stored answers null
// instead of being made. caseLatestStartTime: the latest start among the case's runs.
struct SyncChallengeTrailsStats : Request {
  CaseId id = CaseId::None;
  int64_t startTime = 0;
  bool createIfMissing = true;
  ChallengeTrailsEventStats* stats = nullptr;
  int64_t caseLatestStartTime = 0;
};

struct EvUpdateSpecialOffer {
  SpecialOfferStats stats;
};

struct SyncSpecialOfferStats : Request {
  SpecialOfferId id{};
  SpecialOfferStats* stats = nullptr;
};

struct EvLocalPushNotificationTime {
  LocalPushNotificationType type = LocalPushNotificationType::LivesFullyRefilled;
  int64_t time = 0;
};

struct SyncLocalPushNotificationTime : Request {
  LocalPushNotificationType type = LocalPushNotificationType::LivesFullyRefilled;
  int64_t time = 0;
};

struct EvTCTTimerStarted {
  int64_t timeLeft = 0;
};

struct EvTCTTimerUpdate {
  int64_t timeLeft = 0;
};

struct SyncTCTTimerSavedTime : Request {
  int64_t timeLeft = 0;
};

// --- Purchases, social, rating, milestones, segment ---

// A completed store purchase (only its arrival matters to the saved record).
struct EvIapPurchased {
  std::string productId;
  std::string token;
  std::string transactionId;
  std::string purchaseDate;
  bool restore = false;
};

// Starts a store purchase of that product (one purchase at a time).
struct EvIapPurchase {
  std::string skuId;
};

// A store purchase failed; `error` is the store's reason name ("UserCancelled", ...).
struct EvIapFailed {
  std::string productId;
  std::string error;
};

struct SyncIsPayingUser : Request {
  bool isPayingUser = false;
};

struct EvFacebookRewardRecieved {};

struct SyncFacebookRewardRecieved : Request {
  bool rewardRecieved = false;
};

struct EvRateTheApp {
  int32_t appRating = 0;
};

struct SyncAppRating : Request {
  int32_t appRating = 0;
};

struct EvSaveTimeOfLifeGift {
  std::string userid;
  int64_t timeStamp = 0;
};

struct SyncLastTimestampOfLifeGift : Request {
  std::string userid;
  int64_t timeStamp = 0;
};

struct SyncLastCompletedMilestone : Request {
  std::string name;
};

// --- Case views ---

struct SyncCaseStatsLastViewedState : Request {
  CaseId caseId = CaseId::None;
  ViewedCaseState defaultCaseState = ViewedCaseState::Locked;
  ViewedCaseState lastStateViewedByUser = ViewedCaseState::Locked;

  // Never below the view's default.
  void SetLastStateViewedByUser(ViewedCaseState value) {
    lastStateViewedByUser = static_cast<int32_t>(value) > static_cast<int32_t>(defaultCaseState)
                                ? value
                                : defaultCaseState;
  }
};

struct SetCaseStatsLastViewedState {
  CaseId caseId = CaseId::None;
  ViewedCaseState lastStateViewedByUser = ViewedCaseState::Locked;
};

struct EvCaseStatsViewedStateChanged {};

struct SetViewedCaseNotification {
  CaseId caseId = CaseId::None;
};

struct SyncViewedCaseNotification : Request {
  CaseId caseId = CaseId::None;
  bool newCaseNotificationShown = false;
};

}  // namespace tc
