#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/field/SpecialTileConfigs.h"
#include "gameplay/field/TileTypes.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/profile/SpecialOfferId.h"
#include "platform/engine/Archive.h"
#include "runtime/ConsumableType.h"
#include "runtime/ItemUnit.h"
#include "ui/WindowID.h"

namespace tc {

// One chapter of a case: its first level and the scenes that hold its levels and its map.
struct ChapterDesc {
  int32_t startLevelIndex = 0;
  std::string levelsScene;
  bool useEmbeddedLevelsScene = false;  // load the built-in scene even when a bundle exists
  std::string locationScene;
  bool useEmbeddedLocationScene = false;

  void Serialize(platform::Archive& a);
};

struct CaseDesc {
  CaseId id = CaseId::None;
  ConsumableType type{};  // owning it (with the feature not locked) unlocks the case
  int32_t levelsCount = 0;
  int32_t totalStarsCount = 0;
  bool comingSoon = false;
  ConsumableType freePurchaseId{};
  bool isChallengeTrail = false;  // played in loaderSettings.challengeTrailsSceneName
  std::vector<ChapterDesc> chapters;

  void Serialize(platform::Archive& a);
};

// A scene delivered as a remote bundle: `bundleName` is the lower-cased scene name.
struct AssetBundleDesc {
  std::string bundleName;
  std::string androidUrl;  // empty: no remote bundle on this platform
  std::string iosUrl;

  const std::string& CurrentPlatformUrl() const { return androidUrl; }

  void Serialize(platform::Archive& a);
};

struct ContentLoaderSettings {
  std::string levelsLoadingLabel;
  std::string locationLoadingLabel;
  std::string gameSceneName;
  std::string challengeTrailsSceneName;

  void Serialize(platform::Archive& a);
};

// One tile's price by its special kind: in an ordinary match and in the end-of-level bonus.
struct TileScoreSettings {
  TileType type = TileType::None;
  int32_t scoreForMatch = 50;
  int32_t scoreForTileBonus = 50;

  void Serialize(platform::Archive& a);
};

// The condition descriptors belong to the condition language; kept as written until it reads
// them.
struct LocalPushNotificationGameConfig {
  int32_t type = 0;
  bool enabled = false;
  int32_t deleayInMin = 0;
  int32_t frequencyInHrs = 0;
  platform::Json conditions = platform::Json::array();
  std::string expression;
  std::string title;
  std::string desc;

  void Serialize(platform::Archive& a);
};

struct RateTheAppGameConfig {
  std::vector<LevelId> levels;
  // Ratings below go to the support mail, the others to the store page.
  int32_t minRate = 5;
  std::string supportEmail = "support@tilecase.example";
  std::string mailTopic = "rate_the_app_mail_topic";
  std::string androidUrl = "https://play.google.com/store/apps/details?id=com.dazarazovo.qzr";
  std::string iosUrl = "https://apps.apple.com/app/id0000000000?action=write-review";

  void Serialize(platform::Archive& a);
};

struct PowerUpsConfig {
  int32_t timeBoostAmount = 60;
  int32_t comboBoostMultiplierAmount = 2;
  int32_t gavelTimeStopDuration = 3;
  int32_t timeStopDuration = 10;
  int32_t lightningTimeStopDuration = 3;
  int32_t shuffleTimeStopDuration = 3;
  int32_t lightningPairsCount = 5;
  int32_t hintDelay = 8;

  void Serialize(platform::Archive& a);
};

// At most MaxCount rewarded videos per offer in a period of DelayInSeconds that starts with
// the first video of the period.
struct RewardAdConfig {
  int32_t shopVideoCoinsForWatchingAd = 5;
  int32_t shopVideoMaxCount = 3;
  int32_t shopVideoDelayInSeconds = 86400;
  int32_t powerupLightingVideoMaxCount = 3;
  int32_t powerupLightingVideoDelayInSeconds = 86400;
  int32_t powerupShuffleVideoMaxCount = 3;
  int32_t powerupShuffleVideoDelayInSeconds = 86400;
  int32_t powerupGravelVideoMaxCount = 3;
  int32_t powerupGravelVideoDelayInSeconds = 86400;
  int32_t powerupTimeStopVideoMaxCount = 3;
  int32_t powerupTimeStopVideoDelayInSeconds = 86400;

  void Serialize(platform::Archive& a);
};

// One reward tier of a trail: the case's stars it needs and what it grants.
struct ChallengeTrailsRewardDesc {
  int32_t stars = 0;
  std::vector<ItemUnit> rewards;
  bool showStoreButton = false;
  bool isGoldenReward = false;
  std::string rewardDesc;

  void Serialize(platform::Archive& a);
};

// A time-limited trail event: one challenge-trail case between two server times (UTC
// seconds, the end second included).
struct ChallengeTrailsEventDesc {
  CaseId id = CaseId::None;
  bool disabled = false;
  int64_t startTimeInSeconds = 0;
  int64_t endTimeInSeconds = 0;
  bool isTimedChallengeTrail = false;
  int32_t timeChallengeTrailTime = 0;  // seconds of play for one run of a timed trail
  std::vector<int32_t> listOfTCTLevels;  // level numbers counted from 1, in play order
  std::vector<ChallengeTrailsRewardDesc> rewards;  // thresholds strictly ascending

  // The stars tier i needs. A timed trail's first tier opens with all its listed levels,
  // whatever the configuration wrote there.
  int32_t TierStars(size_t i) const {
    if (isTimedChallengeTrail && i == 0) return static_cast<int32_t>(listOfTCTLevels.size());
    return rewards[i].stars;
  }

  void Serialize(platform::Archive& a);
};

// The unlock expression stays as written (the profile reads its conditions); the events are
// typed, and reading refuses tiers that are not in ascending order.
struct ChallengeTrailsGameConfig {
  platform::Json unlockDesc;
  std::vector<ChallengeTrailsEventDesc> events;

  void Serialize(platform::Archive& a);
};

struct FreePurchaseDesc {
  ConsumableType type{};
  ConsumableType target{};
  int32_t count = 0;
  std::string milestoneDescription;

  void Serialize(platform::Archive& a);
};

// A feature and the expression that unlocks it; an empty expression means unlocked.
struct UnlockConfig {
  platform::Json conditions = platform::Json::array();
  std::string expression;
  ConsumableType type{};
  bool showUnlockWindow = false;

  void Serialize(platform::Archive& a);
};

enum class SocialSharingType : int32_t { None = 0, CaseSolved = 1, LevelScoreUp = 2, LevelPlaceUp = 3 };
inline constexpr EnumName<SocialSharingType> kSocialSharingTypeNames[] = {
    {SocialSharingType::None, "None"},
    {SocialSharingType::CaseSolved, "CaseSolved"},
    {SocialSharingType::LevelScoreUp, "LevelScoreUp"},
    {SocialSharingType::LevelPlaceUp, "LevelPlaceUp"},
};
constexpr EnumTable<SocialSharingType> EnumTableOf(SocialSharingType) {
  return {"SocialSharingType", kSocialSharingTypeNames};
}

// How one kind of share is addressed and reported.
struct SharingDesc {
  SocialSharingType type = SocialSharingType::None;
  std::string folderPrefix;
  std::string defaultSharingTitleId;
  std::string defaultSharingDescriptionId;
  std::string androidRedirect;
  std::string iosRedirect;
  // The analytics reason of the share; for a solved case a format whose {0} is the case.
  std::string eventTrackingReason;

  void Serialize(platform::Archive& a);
};

struct SharingSettings {
  std::string baseSharePath;
  std::string htmlNameIos;
  std::string htmlNameAndroid;
  std::string picName;
  std::string baseShareUrl;  // {0} the folder, {1} the locale code, {2} the page name
  std::string templatePath;
  std::vector<SharingDesc> socialSharingConfig;

  void Serialize(platform::Archive& a);

  // The first entry of that type; null when the type is not configured (nothing is shared).
  const SharingDesc* FindSharingCfg(SocialSharingType type) const;
  // The shared address of a configured type; the page name is the Android one on Android.
  std::string GetShareLink(SocialSharingType type, std::string_view localeIso, CaseId caseId,
                           bool android) const;
  std::string GetShareLink(SocialSharingType type, std::string_view localeIso, CaseId caseId) const;
  // The entry's folder prefix; a solved case adds the case's name in lower case.
  std::string GetFolderForSharing(SocialSharingType type, CaseId caseId) const;
};

// One condition expression with its descriptors, kept as written until the condition language
// reads them.
struct ExpressionConfig {
  platform::Json conditions = platform::Json::array();
  std::string expression;

  void Serialize(platform::Archive& a);
};

// A store product sold for a limited time. Global when either time is set: it runs between
// the two server-clock times; personal otherwise: each period lasts durationInSec from the
// moment it starts for the player. Each trigger of the chain starts a new period.
struct SpecialOfferGameConfig {
  SpecialOfferId id = SpecialOfferId::None;
  std::string productId;
  int32_t durationInSec = 0;
  std::vector<ExpressionConfig> activationConditions;
  int32_t discount = 0;
  WindowID ingameWindowId = WindowID::None;
  int64_t startTimeInSec = 0;
  int64_t endTimeInSec = 0;  // exclusive
  std::string splashScreenType;

  bool IsGlobalOffer() const { return startTimeInSec != 0 || endTimeInSec != 0; }

  void Serialize(platform::Archive& a);
};

// The tunable configuration: the built-in record authored with the game, and the remote one
// the publishing service delivers as "gameVariables". JSON keys are the field names
// (misspellings included); an absent key, or a null where a record or a list is expected,
// keeps the default below, so no record is ever missing.
struct GameConfig {
  int32_t version = 1;
  std::string segmentName;
  std::vector<ItemUnit> facebookReward;
  int32_t refillTimerCoinsPrice = 30;
  int32_t refillTimerSecondsCount = 30;
  int32_t maxLivesCount = 5;
  int32_t maxLivesGiftCount = 15;
  int64_t secondsUnallowedToMakeLifeGifts = 86400;
  int32_t lifeGenerationPeriodInSeconds = 300;
  int32_t keyPriceInCoins = 20;
  bool autoOpenPreLevelDialog = true;
  FlowerTileConfig flowerTileConfig;
  LockedTileConfig lockedTileConfig;
  RabbitTileConfig rabbitTileConfig;
  FreezingTileConfig freezingTileConfig;
  TimeBonusTileConfig timeBonusTileConfig;
  std::vector<TileScoreSettings> tileScoreSettings;
  bool enableAdaptiveDifficulty = false;
  std::vector<LocalPushNotificationGameConfig> localPushNotifications;
  std::vector<SpecialOfferGameConfig> specialOffers;
  int32_t lightningPairsCount = 5;  // carried; the lightning reads powerUps.lightningPairsCount
  RateTheAppGameConfig rateTheApp;
  PowerUpsConfig powerUps;
  ChallengeTrailsGameConfig challegeTrails;
  bool isUpdateAvailable = false;
  bool isUpdateRequired = false;
  std::string androidStoreUrl = "https://play.google.com/store/apps/details?id=com.dazarazovo.qzr";
  std::string iosStoreUrl = "https://apps.apple.com/app/id0000000000";
  std::vector<FreePurchaseDesc> freePurchaseItems;
  std::vector<UnlockConfig> featureUnlockConditions;
  std::vector<CaseDesc> cases;
  std::vector<AssetBundleDesc> assetBundles;
  ContentLoaderSettings loaderSettings;
  SharingSettings sharingSettings;
  std::vector<std::string> milestones;
  RewardAdConfig rewardAdConfig;

  void Serialize(platform::Archive& a);

  // The price of one tile of that kind: for the end-of-level bonus or an ordinary match.
  // 0, with the error logged, when no entry names the kind.
  int32_t GetTileScore(TileType tileType, bool tileBonus) const;
  // The first case with that id; null when none.
  const CaseDesc* FindCaseDesc(CaseId id) const;
  // Chapter `chapterIndex` of the first case with that id; null (with a tracked error) when
  // the case or the chapter is missing.
  const ChapterDesc* FindChapterDesc(CaseId id, int32_t chapterIndex) const;
  // Stars to be had in the case; 0 with a warning when the case is not listed.
  int32_t GetTotalStarCountForCase(CaseId id) const;
  // The first bundle entry named exactly so; null when none.
  const AssetBundleDesc* FindBundleDesc(std::string_view bundleName) const;
};

// Holds the built-in and the remote configuration and hands out the one in force.
class GameConfigController {
 public:
  static constexpr const char* kBuiltInPath = "config/game_config.json";
  static constexpr const char* GameConfigName = "gameVariables";

  explicit GameConfigController(GameConfig local = {});

  // The remote record when there is one whose version is not lower than the built-in one.
  const GameConfig& GetConfig() const;
  const GameConfig& LocalGameConfig() const { return gameConfig_; }
  const GameConfig* RemoteConfigOrNull() const { return remoteConfig_.get(); }

  // The publishing service says its configuration changed: reads "gameVariables" from it.
  void OnConfigUpdated();
  // The same with the text in hand. A missing or broken text keeps the last good record.
  void ApplyRemoteText(std::string_view text);
  // An authoring aid: nothing calls it while the game runs.
  void IncrementVersion() { ++gameConfig_.version; }

  // The built-in record from the current engine's data; its defaults (with the error logged)
  // when the file is missing or broken.
  static GameConfig LoadBuiltIn();

  // The holder the game uses; made from the built-in file on first use unless one is set.
  static GameConfigController& Current();
  // Installs a holder (null: back to the built-in one) and returns the previous.
  static GameConfigController* SetCurrent(GameConfigController* controller);

 private:
  GameConfig gameConfig_;
  std::shared_ptr<const GameConfig> remoteConfig_;
};

// Installs a holder for its lifetime (tests).
class ScopedGameConfig {
 public:
  explicit ScopedGameConfig(GameConfig local = {})
      : controller_(std::move(local)), previous_(GameConfigController::SetCurrent(&controller_)) {}
  ~ScopedGameConfig() { GameConfigController::SetCurrent(previous_); }
  ScopedGameConfig(const ScopedGameConfig&) = delete;
  ScopedGameConfig& operator=(const ScopedGameConfig&) = delete;
  GameConfigController& operator*() { return controller_; }
  GameConfigController* operator->() { return &controller_; }

 private:
  GameConfigController controller_;
  GameConfigController* previous_;
};

}  // namespace tc
