#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/level/LevelStats.h"
#include "gameplay/profile/SpecialOfferId.h"
#include "runtime/ConsumableType.h"
#include "runtime/EnumUtils.h"
#include "runtime/RewardDesc.h"

namespace tc {

inline constexpr ConsumableType kTileSet01 = static_cast<ConsumableType>(9);

// The tutorials; 15 is a retired number.
enum class TutorialId : int32_t {
  None = 0,
  Keys = 1,
  BlockedTile = 2,
  FlowerTile = 3,
  FreezeTile = 4,
  RabbitTile = 5,
  TimerBonusTile = 6,
  RewardBox = 7,
  HiddenTile = 8,
  ChristmasExpress = 9,
  ComboBoost = 10,
  TimeBoost = 11,
  Highlight = 12,
  Gavel = 13,
  Shuffle = 14,
  RegularChallengeTrailsEvent = 16,
  ValentineEvent = 17,
  Welcome = 18,
  Pin = 19,
  LockedTile = 20,
  Timer = 21,
  Combo = 22,
  DetectiveTiles = 23,
  ShopButton = 24,
  MiniDealShopBundle = 25,
  CaseButton = 26,
  ShopBundleTabButton = 27,
};

inline constexpr EnumName<TutorialId> kTutorialIdNames[] = {
    {TutorialId::None, "None"},
    {TutorialId::Keys, "Keys"},
    {TutorialId::BlockedTile, "BlockedTile"},
    {TutorialId::FlowerTile, "FlowerTile"},
    {TutorialId::FreezeTile, "FreezeTile"},
    {TutorialId::RabbitTile, "RabbitTile"},
    {TutorialId::TimerBonusTile, "TimerBonusTile"},
    {TutorialId::RewardBox, "RewardBox"},
    {TutorialId::HiddenTile, "HiddenTile"},
    {TutorialId::ChristmasExpress, "ChristmasExpress"},
    {TutorialId::ComboBoost, "ComboBoost"},
    {TutorialId::TimeBoost, "TimeBoost"},
    {TutorialId::Highlight, "Highlight"},
    {TutorialId::Gavel, "Gavel"},
    {TutorialId::Shuffle, "Shuffle"},
    {TutorialId::RegularChallengeTrailsEvent, "RegularChallengeTrailsEvent"},
    {TutorialId::ValentineEvent, "ValentineEvent"},
    {TutorialId::Welcome, "Welcome"},
    {TutorialId::Pin, "Pin"},
    {TutorialId::LockedTile, "LockedTile"},
    {TutorialId::Timer, "Timer"},
    {TutorialId::Combo, "Combo"},
    {TutorialId::DetectiveTiles, "DetectiveTiles"},
    {TutorialId::ShopButton, "ShopButton"},
    {TutorialId::MiniDealShopBundle, "MiniDealShopBundle"},
    {TutorialId::CaseButton, "CaseButton"},
    {TutorialId::ShopBundleTabButton, "ShopBundleTabButton"},
};
constexpr EnumTable<TutorialId> EnumTableOf(TutorialId) { return {"TutorialId", kTutorialIdNames}; }

// The game's achievements; each is tied to one of the platform game services'.
enum class AchievementId : int32_t {
  None = 0,
  CompleteTUTCase = 1,
  Earn8000ScoreKZQ25 = 2,
  CollectAllStarsKZQCh01 = 3,
  Earn3StarsOnLevel = 4,
  OpenMysteryBoxes = 5,
};
inline constexpr EnumName<AchievementId> kAchievementIdNames[] = {
    {AchievementId::None, "None"},
    {AchievementId::CompleteTUTCase, "CompleteTUTCase"},
    {AchievementId::Earn8000ScoreKZQ25, "Earn8000ScoreKZQ25"},
    {AchievementId::CollectAllStarsKZQCh01, "CollectAllStarsKZQCh01"},
    {AchievementId::Earn3StarsOnLevel, "Earn3StarsOnLevel"},
    {AchievementId::OpenMysteryBoxes, "OpenMysteryBoxes"},
};
constexpr EnumTable<AchievementId> EnumTableOf(AchievementId) {
  return {"AchievementId", kAchievementIdNames};
}

enum class LocalPushNotificationType : int32_t {
  LivesFullyRefilled = 1,
  TutorialNotFinished = 2,
  TimeLeftSinceLastSession = 3,
};
inline constexpr EnumName<LocalPushNotificationType> kLocalPushNotificationTypeNames[] = {
    {LocalPushNotificationType::LivesFullyRefilled, "LivesFullyRefilled"},
    {LocalPushNotificationType::TutorialNotFinished, "TutorialNotFinished"},
    {LocalPushNotificationType::TimeLeftSinceLastSession, "TimeLeftSinceLastSession"},
};
constexpr EnumTable<LocalPushNotificationType> EnumTableOf(LocalPushNotificationType) {
  return {"LocalPushNotificationType", kLocalPushNotificationTypeNames};
}

// How far the case-selection screen has shown a case's unlocking.
enum class ViewedCaseState : int32_t {
  Locked = 0,
  UnlockNotificationWindow = 1,
  Unlocked = 2,
  Solved = 3,
};
inline constexpr EnumName<ViewedCaseState> kViewedCaseStateNames[] = {
    {ViewedCaseState::Locked, "Locked"},
    {ViewedCaseState::UnlockNotificationWindow, "UnlockNotificationWindow"},
    {ViewedCaseState::Unlocked, "Unlocked"},
    {ViewedCaseState::Solved, "Solved"},
};
constexpr EnumTable<ViewedCaseState> EnumTableOf(ViewedCaseState) {
  return {"ViewedCaseState", kViewedCaseStateNames};
}

// One case's results and story line.
struct CaseStats {
  CaseId id = CaseId::None;
  std::vector<LevelStats> levelStats;
  StoryLineState storyLineState{LevelId(CaseId::RUV, 0), StoryPointType::None, 0, 0, false};
  ViewedCaseState lastStateViewedByUser = ViewedCaseState::Locked;
  bool newCaseNotificationShown = false;

  CaseStats() = default;
  explicit CaseStats(CaseId caseId) : id(caseId) {}

  // A copy; a level without a result reads as empty and the list does not grow.
  LevelStats GetLevelStats(int32_t levelIndex) const;
  // Appends empty results until the list holds the index.
  void ValidateLevelStats(int32_t levelIndex);
  // Keeps the best result; false (nothing changed) for an index outside 0 .. maxLevels - 1.
  bool UpdateLevelStats(int32_t levelIndex, const LevelStats& value, int32_t maxLevels);
  bool UpdateRewardReceived(int32_t levelIndex, LevelRewardType type, int32_t maxLevels);
  int32_t GetEarnedStars() const;
  // Entries with stars, not indices.
  int32_t MaxAvailableLevel() const;
  void ResetProgress() { levelStats.clear(); }

  friend bool operator==(const CaseStats&, const CaseStats&) = default;
};

struct TutorialStats {
  TutorialId id{};
  int32_t showsCount = 0;
  friend bool operator==(const TutorialStats&, const TutorialStats&) = default;
};

struct AchievementStats {
  AchievementId id{};
  int32_t counter = 0;
  bool completed = false;
  friend bool operator==(const AchievementStats&, const AchievementStats&) = default;
};

struct ChallengeTrailsEventStats {
  CaseId id = CaseId::None;
  int32_t rewardGrantedIndex = 0;
  bool introDialogWasShown = false;
  bool wasRead = false;
  int64_t startTime = 0;  // seconds
  int32_t gameplayTimeLeft = 0;  // seconds
  friend bool operator==(const ChallengeTrailsEventStats&, const ChallengeTrailsEventStats&) = default;
};

struct SpecialOfferStats {
  SpecialOfferId id{};
  bool wasShown = false;
  bool purchased = false;
  int64_t activationTimeInMS = 0;
  int32_t triggerIndex = 0;
  friend bool operator==(const SpecialOfferStats&, const SpecialOfferStats&) = default;
};

struct LocalPushNotificationStats {
  LocalPushNotificationType type = LocalPushNotificationType::LivesFullyRefilled;
  int64_t time = 0;
  friend bool operator==(const LocalPushNotificationStats&, const LocalPushNotificationStats&) = default;
};

// Best score per level text ("RUV-003"), in the order the levels were added.
class ScoreDictionary {
 public:
  // Adds a missing level; raises a lower score, never lowers one.
  void UpdateScore(const std::string& levelId, int32_t score);
  const std::vector<std::pair<std::string, int32_t>>& Entries() const { return entries_; }
  const int32_t* Find(std::string_view levelId) const;
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, int32_t>> entries_;
};

// What the friends leaderboard publishes: {"ScoreDictionary": {level: score}}.
class PublicGameState {
 public:
  ScoreDictionary& GetScoreDictionary() { return scoreDictionary_; }
  void SetScoreDictionary(ScoreDictionary d) { scoreDictionary_ = std::move(d); }
  std::string ToJson() const;
  // Throws RecordError when the text is not such an object.
  static PublicGameState FromJson(std::string_view text);

 private:
  ScoreDictionary scoreDictionary_;
};

// A text that is not a saved record.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The player's saved record: everything earned or seen that is not a balance. Setters mark
// the record changed by the rules of each member; the get-or-create look-ups hand out the
// stored entries themselves.
class PrivateGameState {
 public:
  using GiftMap = std::vector<std::pair<std::string, int64_t>>;  // in the order added

  PrivateGameState();

  // The compact JSON text: keys in declared order, "IsDirty" last and as stored.
  std::string ToJson() const;
  // Reads a text key by key in text order; throws RecordError when it is not a record.
  static PrivateGameState FromJson(std::string_view text);

  // How many levels a case has (its levels list never grows beyond); unlimited by default.
  void SetLevelsCountOf(std::function<int32_t(CaseId)> levelsCountOf) {
    levelsCountOf_ = std::move(levelsCountOf);
  }

  // --- members ---
  const std::vector<CaseStats>& GetCaseStatsList() const { return caseStats_; }
  void SetCaseStatsList(std::vector<CaseStats> list);
  const std::string* SegmentName() const { return segmentName_ ? &*segmentName_ : nullptr; }
  void SetSegmentName(const std::optional<std::string>& name);
  const std::string* LastCompletedMilestone() const {
    return lastCompletedMilestone_ ? &*lastCompletedMilestone_ : nullptr;
  }
  void SetLastCompletedMilestone(const std::optional<std::string>& name);
  const tc::UserSkill& GetUserSkill() const { return userSkill_; }
  void SetUserSkill(const tc::UserSkill& skill);
  int64_t LifeTimerSavedTime() const { return lifeTimerSavedTime_; }
  void SetLifeTimerSavedTime(int64_t v) { SetIfNew(lifeTimerSavedTime_, v); }
  int64_t TimeChallangeTrailSavedTime() const { return timeChallangeTrailSavedTime_; }
  void SetTimeChallangeTrailSavedTime(int64_t v) { SetIfNew(timeChallangeTrailSavedTime_, v); }
  bool FacebookRewardRecieved() const { return facebookRewardRecieved_; }
  void SetFacebookRewardRecieved(bool v) { SetIfNew(facebookRewardRecieved_, v); }
  const GiftMap& DatesOfFacebookHeartGifts() const { return gifts_; }
  void SetGift(const std::string& userid, int64_t timeStamp);
  bool UnlimitedLives() const { return unlimitedLives_; }
  void SetUnlimitedLives(bool v) { SetIfNew(unlimitedLives_, v); }
  CaseId LastPlayedCaseId() const { return lastPlayedCaseId_; }
  void SetLastPlayedCaseId(CaseId v) { SetIfNew(lastPlayedCaseId_, v); }
  int32_t LastPlayedChapterId() const { return lastPlayedChapterId_; }
  void SetLastPlayedChapterId(int32_t v) { SetIfNew(lastPlayedChapterId_, v); }
  bool IsInLevel() const { return isInLevel_; }
  void SetIsInLevel(bool v) { SetIfNew(isInLevel_, v); }
  bool IsPayingUser() const { return isPayingUser_; }
  void SetIsPayingUser(bool v) { SetIfNew(isPayingUser_, v); }
  int32_t AppRating() const { return appRating_; }
  void SetAppRating(int32_t v) { SetIfNew(appRating_, v); }
  ConsumableType CurrentTileSetType() const { return currentTileSetType_; }
  void SetCurrentTileSetType(ConsumableType v) { SetIfNew(currentTileSetType_, v); }
  bool IsDirty() const { return isDirty_; }
  void SetIsDirty(bool v) { isDirty_ = v; }
  void MarkDirty() { isDirty_ = true; }

  // --- get-or-create look-ups (the stored entry; creating marks the record changed) ---
  CaseStats& GetCaseStats(CaseId id);
  TutorialStats& GetTutorialStats(TutorialId id);
  AchievementStats& GetAchievementStats(AchievementId id);
  SpecialOfferStats& GetSpecialOfferStats(SpecialOfferId id);
  LocalPushNotificationStats& GetLocalPushNotificationStats(LocalPushNotificationType type);
  // start > 0 matches (id, start) exactly; 0 prefers a run with start 0, else any run of the
  // case; < 0 any run of the case. A run not found is created with the asked start (0 for < 0).
  ChallengeTrailsEventStats& GetChallengeTrailsEventStats(CaseId id, int64_t startTime);
  // The same matching, without making a run; null when none matches.
  ChallengeTrailsEventStats* FindChallengeTrailsEventStats(CaseId id, int64_t startTime);
  // The latest start among the case's runs (0 without any): the run its results belong to.
  int64_t LatestChallengeTrailsStart(CaseId id) const;

  const std::vector<TutorialStats>& HintStats() const { return hintStats_; }
  const std::vector<AchievementStats>& GetAchievementStatsList() const { return achievementStats_; }
  const std::vector<ChallengeTrailsEventStats>& GetChallengeTrailsList() const { return trails_; }
  const std::vector<SpecialOfferStats>& GetSpecialOfferList() const { return offers_; }
  const std::vector<LocalPushNotificationStats>& GetNotificationList() const { return notifications_; }

  // --- operations ---
  LevelStats GetLevelStats(const LevelId& id);
  // Merges a result; false when the index is outside the case's levels (nothing changes).
  bool UpdateLevelStats(const LevelId& id, const LevelStats& stats);
  bool UpdateLevelRewarardReceived(const LevelId& id, LevelRewardType type);
  int32_t GetCaseEarnedStars(CaseId id) { return GetCaseStats(id).GetEarnedStars(); }
  int32_t MaxAvaialbleLevel(CaseId id) { return GetCaseStats(id).MaxAvailableLevel(); }
  void UpdateUserSkill(int32_t skill, int32_t levelStars, const LevelId& levelId);
  bool IsStoryPointShown(const LevelId& levelId, StoryPointType type);
  // True when the line moved; `repeatAllowed` answers whether a shown point may play again.
  bool ChangeStoryLineState(const StoryLineState& state, const std::function<bool()>& repeatAllowed);
  ScoreDictionary GetFullLevelScores() const;

  friend bool operator==(const PrivateGameState&, const PrivateGameState&);

 private:
  template <class T>
  void SetIfNew(T& member, const T& value) {
    if (member == value) return;
    member = value;
    isDirty_ = true;
  }
  int32_t LevelsCountOf(CaseId id) const;

  std::vector<CaseStats> caseStats_;
  std::optional<std::string> segmentName_;
  std::optional<std::string> lastCompletedMilestone_;
  tc::UserSkill userSkill_{5};
  int64_t lifeTimerSavedTime_ = 0;
  int64_t timeChallangeTrailSavedTime_ = 0;
  bool facebookRewardRecieved_ = false;
  GiftMap gifts_;
  bool unlimitedLives_ = false;
  CaseId lastPlayedCaseId_ = CaseId::TUT;
  int32_t lastPlayedChapterId_ = 0;
  bool isInLevel_ = false;
  bool isPayingUser_ = false;
  int32_t appRating_ = 0;
  ConsumableType currentTileSetType_ = kTileSet01;
  std::vector<TutorialStats> hintStats_;
  std::vector<AchievementStats> achievementStats_;
  std::vector<ChallengeTrailsEventStats> trails_;
  std::vector<SpecialOfferStats> offers_;
  std::vector<LocalPushNotificationStats> notifications_;
  bool isDirty_ = false;
  std::function<int32_t(CaseId)> levelsCountOf_;
};

}  // namespace tc
