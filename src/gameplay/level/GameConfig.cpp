/*
 * Reads and writes the game's settings as JSON and decides which copy of them is in force. Each
 * record lists its keys once in Serialize, used in both directions through Fields, which lets null
 * keep the default. GameConfigController holds a local record and, after a successful update, a
 * remote one; GetConfig picks between them by version on each call. Failures on the way in are
 * logged and leave the last good record, or the defaults, in place. The lookup methods search
 * short lists in order and report a miss by null or 0.
 */
#include "gameplay/level/GameConfig.h"

#include <string>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/TrackingEvents.h"

namespace tc {

namespace {

// The remote record comes from a writer that puts null for an absent record, list or text:
// such a key keeps the default, like an absent one.
class Fields {
 public:
  explicit Fields(platform::Archive& a) : a_(a) {}

  template <class T>
  Fields& operator()(std::string_view key, T& value) {
    // Only reading has a stored value to look at. An absent key gives a null pointer here, not a
    // JSON null, and goes on to Field as usual.
    if (a_.IsReading()) {
      const platform::Json* raw = a_.Raw(key);
      if (raw && raw->is_null()) return *this;
    }
    a_.Field(key, value);
    return *this;
  }

 private:
  platform::Archive& a_;
};

}  // namespace

void ChapterDesc::Serialize(platform::Archive& a) {
  // The key strings are the stored format. A key renamed here would no longer be found in existing
  // text, and its field would silently keep the default.
  Fields{a}("startLevelIndex", startLevelIndex)("levelsScene", levelsScene)(
      "useEmbeddedLevelsScene", useEmbeddedLevelsScene)("locationScene", locationScene)(
      "useEmbeddedLocationScene", useEmbeddedLocationScene);
}

void CaseDesc::Serialize(platform::Archive& a) {
  // The order of chapters carries meaning: FindChapterDesc takes a chapter's position in this list
  // as its index.
  Fields{a}("id", id)("type", type)("levelsCount", levelsCount)("totalStarsCount",
                                                                 totalStarsCount)(
      "comingSoon", comingSoon)("freePurchaseId", freePurchaseId)("isChallengeTrail",
                                                                  isChallengeTrail)("chapters",
                                                                                    chapters);
}

void AssetBundleDesc::Serialize(platform::Archive& a) {
  Fields{a}("bundleName", bundleName)("androidUrl", androidUrl)("iosUrl", iosUrl);
}

void ContentLoaderSettings::Serialize(platform::Archive& a) {
  Fields{a}("levelsLoadingLabel", levelsLoadingLabel)("locationLoadingLabel",
                                                      locationLoadingLabel)(
      "gameSceneName", gameSceneName)("challengeTrailsSceneName", challengeTrailsSceneName);
}

void FlowerTileConfig::Serialize(platform::Archive& a) {
  Fields{a}("activationTimeInSec", activationTimeInSec)("warningTimeInSec", warningTimeInSec)(
      "addedPairsCountOnActivation", addedPairsCountOnActivation);
}

void LockedTileConfig::Serialize(platform::Archive& a) {
  Fields{a}("minTurnsCount", minTurnsCount)("maxTurnsCount", maxTurnsCount);
}

void RabbitTileConfig::Serialize(platform::Archive& a) {
  Fields{a}("activationTimeInSec", activationTimeInSec)("warningTimeInSec", warningTimeInSec)(
      "affectedPairsCountOnMatch", affectedPairsCountOnMatch);
}

void FreezingTileConfig::Serialize(platform::Archive& a) {
  Fields{a}("activationTimeInSec", activationTimeInSec)("warningTimeInSec", warningTimeInSec);
}

void TimeBonusTileConfig::Serialize(platform::Archive& a) {
  Fields{a}("activationTimeInSec", activationTimeInSec)("warningTimeInSec", warningTimeInSec)(
      "timeBonus", timeBonus);
}

void TileScoreSettings::Serialize(platform::Archive& a) {
  Fields{a}("type", type)("scoreForMatch", scoreForMatch)("scoreForTileBonus", scoreForTileBonus);
}

void LocalPushNotificationGameConfig::Serialize(platform::Archive& a) {
  // The key is deleayInMin, in reading and writing alike; the text has to use that exact spelling
  // for the value to arrive.
  Fields{a}("type", type)("enabled", enabled)("deleayInMin", deleayInMin)(
      "frequencyInHrs", frequencyInHrs)("conditions", conditions)("expression", expression)(
      "title", title)("desc", desc);
}

void RateTheAppGameConfig::Serialize(platform::Archive& a) {
  Fields{a}("levels", levels)("minRate", minRate)("supportEmail", supportEmail)(
      "mailTopic", mailTopic)("androidUrl", androidUrl)("iosUrl", iosUrl);
}

void PowerUpsConfig::Serialize(platform::Archive& a) {
  Fields{a}("timeBoostAmount", timeBoostAmount)("comboBoostMultiplierAmount",
                                                comboBoostMultiplierAmount)(
      "gavelTimeStopDuration", gavelTimeStopDuration)("timeStopDuration", timeStopDuration)(
      "lightningTimeStopDuration", lightningTimeStopDuration)("shuffleTimeStopDuration",
                                                              shuffleTimeStopDuration)(
      "lightningPairsCount", lightningPairsCount)("hintDelay", hintDelay);
}

void RewardAdConfig::Serialize(platform::Archive& a) {
  Fields{a}("shopVideoCoinsForWatchingAd", shopVideoCoinsForWatchingAd)(
      "shopVideoMaxCount", shopVideoMaxCount)("shopVideoDelayInSeconds", shopVideoDelayInSeconds)(
      "powerupLightingVideoMaxCount", powerupLightingVideoMaxCount)(
      "powerupLightingVideoDelayInSeconds", powerupLightingVideoDelayInSeconds)(
      "powerupShuffleVideoMaxCount", powerupShuffleVideoMaxCount)(
      "powerupShuffleVideoDelayInSeconds", powerupShuffleVideoDelayInSeconds)(
      "powerupGravelVideoMaxCount", powerupGravelVideoMaxCount)(
      "powerupGravelVideoDelayInSeconds", powerupGravelVideoDelayInSeconds)(
      "powerupTimeStopVideoMaxCount", powerupTimeStopVideoMaxCount)(
      "powerupTimeStopVideoDelayInSeconds", powerupTimeStopVideoDelayInSeconds);
}

void ChallengeTrailsRewardDesc::Serialize(platform::Archive& a) {
  Fields{a}("stars", stars)("rewards", rewards)("showStoreButton", showStoreButton)(
      "isGoldenReward", isGoldenReward)("rewardDesc", rewardDesc);
}

void ChallengeTrailsEventDesc::Serialize(platform::Archive& a) {
  Fields{a}("id", id)("disabled", disabled)("startTimeInSeconds", startTimeInSeconds)(
      "endTimeInSeconds", endTimeInSeconds)("isTimedChallengeTrail", isTimedChallengeTrail)(
      "timeChallengeTrailTime", timeChallengeTrailTime)("listOfTCTLevels", listOfTCTLevels)(
      "rewards", rewards);
  // The check needs the tiers, the id and the start time already read, so it comes after the
  // fields. Writing skips it.
  if (!a.IsReading()) return;
  // The bar and the granting both walk the tiers in order; equal or falling thresholds
  // would give an undefined bar and tiers granted out of turn.
  for (size_t i = 1; i < rewards.size(); ++i) {
    // Thresholds must rise strictly: 10, 20, 20 fails at i = 2, where 20 is not more than 20. The
    // tier number in the message counts from zero, so that is the third entry. An event with no
    // tier or just one has nothing to compare and passes.
    if (TierStars(i) <= TierStars(i - 1)) {
      a.Fail("rewards", Format("event {0} starting {1}: tier {2} needs {3} stars, not more than "
                               "the {4} of the tier before",
                               id, startTimeInSeconds, static_cast<int32_t>(i), TierStars(i),
                               TierStars(i - 1)));
    }
  }
}

void ChallengeTrailsGameConfig::Serialize(platform::Archive& a) {
  Fields{a}("unlockDesc", unlockDesc)("events", events);
}

void FreePurchaseDesc::Serialize(platform::Archive& a) {
  Fields{a}("type", type)("target", target)("count", count)("milestoneDescription",
                                                             milestoneDescription);
}

void UnlockConfig::Serialize(platform::Archive& a) {
  Fields{a}("conditions", conditions)("expression", expression)("type", type)(
      "showUnlockWindow", showUnlockWindow);
}

void ExpressionConfig::Serialize(platform::Archive& a) {
  Fields{a}("conditions", conditions)("expression", expression);
}

void SpecialOfferGameConfig::Serialize(platform::Archive& a) {
  Fields{a}("id", id)("productId", productId)("durationInSec", durationInSec)(
      "activationConditions", activationConditions)("discount", discount)(
      "ingameWindowId", ingameWindowId)("startTimeInSec", startTimeInSec)(
      "endTimeInSec", endTimeInSec)("splashScreenType", splashScreenType);
}

void SharingDesc::Serialize(platform::Archive& a) {
  Fields{a}("type", type)("folderPrefix", folderPrefix)("defaultSharingTitleId",
                                                        defaultSharingTitleId)(
      "defaultSharingDescriptionId", defaultSharingDescriptionId)("androidRedirect",
                                                                  androidRedirect)(
      "iosRedirect", iosRedirect)("eventTrackingReason", eventTrackingReason);
}

void SharingSettings::Serialize(platform::Archive& a) {
  Fields{a}("baseSharePath", baseSharePath)("htmlNameIos", htmlNameIos)(
      "htmlNameAndroid", htmlNameAndroid)("picName", picName)("baseShareUrl", baseShareUrl)(
      "templatePath", templatePath)("socialSharingConfig", socialSharingConfig);
}

namespace {

// A special-tile record that fails its check would break every countdown of its kind: the
// built-in record stands in for it.
template <class Record>
void KeepUsable(const char* name, Record& record) {
  // Check returns the reason a record cannot be used, or an empty text when it can. One bad value
  // replaces the whole record, and the replacement is Record{}, the defaults of the type itself,
  // not what the built-in JSON file holds.
  const std::string why = record.Check();
  if (why.empty()) return;
  LogUtils::LogErrorFormat("GameConfig: {0} ({1}); the built-in record is used", name, why);
  record = Record{};
}

void KeepUsableSpecialTileRecords(GameConfig& config) {
  // A new special tile record has to be added here as well, and needs a Check method, or its
  // values go into play untested.
  KeepUsable("flowerTileConfig", config.flowerTileConfig);
  KeepUsable("lockedTileConfig", config.lockedTileConfig);
  KeepUsable("rabbitTileConfig", config.rabbitTileConfig);
  KeepUsable("freezingTileConfig", config.freezingTileConfig);
  KeepUsable("timeBonusTileConfig", config.timeBonusTileConfig);
}

}  // namespace

void GameConfig::Serialize(platform::Archive& a) {
  Fields{a}("version", version)("segmentName", segmentName)("facebookReward", facebookReward)(
      "refillTimerCoinsPrice", refillTimerCoinsPrice)("refillTimerSecondsCount",
                                                      refillTimerSecondsCount)(
      "maxLivesCount", maxLivesCount)("maxLivesGiftCount", maxLivesGiftCount)(
      "secondsUnallowedToMakeLifeGifts", secondsUnallowedToMakeLifeGifts)(
      "lifeGenerationPeriodInSeconds", lifeGenerationPeriodInSeconds)(
      "keyPriceInCoins", keyPriceInCoins)("autoOpenPreLevelDialog", autoOpenPreLevelDialog)(
      "flowerTileConfig", flowerTileConfig)("lockedTileConfig", lockedTileConfig)(
      "rabbitTileConfig", rabbitTileConfig)("freezingTileConfig", freezingTileConfig)(
      "timeBonusTileConfig", timeBonusTileConfig)("tileScoreSettings", tileScoreSettings)(
      "enableAdaptiveDifficulty", enableAdaptiveDifficulty)("localPushNotifications",
                                                            localPushNotifications)(
      "specialOffers", specialOffers)("lightningPairsCount", lightningPairsCount)(
      "rateTheApp", rateTheApp)("powerUps", powerUps)("challegeTrails", challegeTrails)(
      "isUpdateAvailable", isUpdateAvailable)("isUpdateRequired", isUpdateRequired)(
      "androidStoreUrl", androidStoreUrl)("iosStoreUrl", iosStoreUrl)("freePurchaseItems",
                                                                      freePurchaseItems)(
      "featureUnlockConditions", featureUnlockConditions)("cases", cases)("assetBundles",
                                                                         assetBundles)(
      "loaderSettings", loaderSettings)("sharingSettings", sharingSettings)("milestones",
                                                                            milestones)(
      "rewardAdConfig", rewardAdConfig);
  // Runs after all fields are in, for the built-in file and the remote text alike. Replacing a bad
  // tile record here lets the rest of the configuration stay in use instead of rejecting all of
  // it. Writing leaves the records as they are.
  if (a.IsReading()) KeepUsableSpecialTileRecords(*this);
}

int32_t GameConfig::GetTileScore(TileType tileType, bool tileBonus) const {
  for (const TileScoreSettings& s : tileScoreSettings) {
    // The first entry for a type wins, so a later duplicate has no effect. A type without an entry
    // scores 0 and logs an error on each request.
    if (s.type == tileType) return tileBonus ? s.scoreForTileBonus : s.scoreForMatch;
  }
  LogUtils::LogErrorFormat("Score not found for tile type {0}", tileType);
  return 0;
}

const CaseDesc* GameConfig::FindCaseDesc(CaseId id) const {
  for (const CaseDesc& c : cases) {
    // The result points into this record's own list. It must not be kept across a configuration
    // update, since the controller drops its old remote record when a new one is parsed.
    if (c.id == id) return &c;
  }
  return nullptr;
}

const ChapterDesc* GameConfig::FindChapterDesc(CaseId id, int32_t chapterIndex) const {
  const CaseDesc* c = FindCaseDesc(id);
  // An unknown case and an index out of range end the same way, with a tracked error and null. A
  // case with 3 chapters accepts 0 to 2; asking for 3 to learn whether there is a next chapter
  // would be tracked as an error.
  if (c && chapterIndex >= 0 && static_cast<size_t>(chapterIndex) < c->chapters.size()) {
    return &c->chapters[static_cast<size_t>(chapterIndex)];
  }
  EventManager::Broadcast(EvTrackError{
      "Chapter not found", Format("Chapter desc not found {0} {1}", id, chapterIndex), ""});
  return nullptr;
}

int32_t GameConfig::GetTotalStarCountForCase(CaseId id) const {
  if (const CaseDesc* c = FindCaseDesc(id)) return c->totalStarsCount;
  // The caller gets 0 both for an unknown case and for one whose total is 0; only the log tells
  // them apart. Check for 0 before dividing by it.
  LogTemplate::Warning("Case desc not found " + ToString(id));
  return 0;
}

const AssetBundleDesc* GameConfig::FindBundleDesc(std::string_view bundleName) const {
  for (const AssetBundleDesc& b : assetBundles) {
    if (b.bundleName == bundleName) return &b;
  }
  // A miss is silent here, unlike in FindChapterDesc, so reporting it is up to the caller.
  return nullptr;
}

GameConfigController::GameConfigController(GameConfig local) : gameConfig_(std::move(local)) {}

const GameConfig& GameConfigController::GetConfig() const {
  // On equal versions the remote record wins: with a local version of 7, a remote 7 is used and a
  // remote 6 is held but ignored. The choice is made on each call, so ask again after an update
  // instead of keeping the reference.
  if (remoteConfig_ && remoteConfig_->version >= gameConfig_.version) return *remoteConfig_;
  return gameConfig_;
}

void GameConfigController::OnConfigUpdated() {
  ApplyRemoteText(platform::Nimbrel::Instance().GetConfigValue(GameConfigName));
}

void GameConfigController::ApplyRemoteText(std::string_view text) {
  // An empty text counts as no configuration: it is logged, and a remote record from an earlier
  // update stays in force.
  if (text.empty()) {
    LogUtils::LogError("Game Config not found");
    return;
  }
  try {
    // Parsing starts from a fresh GameConfig, not from the local record. A key the remote text
    // leaves out therefore gets the default of the type, even where the built-in file sets another
    // value.
    auto parsed = std::make_shared<GameConfig>();
    platform::FromJson(platform::ParseJson(text, GameConfigName), *parsed, GameConfigName);
    // Assigned only once parsing has succeeded, so an exception above leaves the earlier remote
    // record untouched. From here on parsed is empty, which is why the log line reads the version
    // through remoteConfig_.
    remoteConfig_ = std::move(parsed);
    LogUtils::LogTraceGreenFormat("GameConfig.OnConfigUpdated updated succesfully. Version: {0}",
                                  remoteConfig_->version);
  } catch (const std::exception& e) {
    LogUtils::LogError(std::string("Game Config parsing error ") + e.what());
  }
}

GameConfig GameConfigController::LoadBuiltIn() {
  GameConfig config;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) {
    platform::Log::Error(std::string(kBuiltInPath) + ": no engine to read it from");
    // Each failure in this method ends in a usable record with default values, so callers need no
    // error path of their own.
    return config;
  }
  std::string error;
  const auto text = engine->ReadData(kBuiltInPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return config;
  }
  try {
    // Read into a separate object, so a text that fails halfway cannot leave config partly filled.
    GameConfig read;
    platform::FromJson(platform::ParseJson(*text, kBuiltInPath), read, kBuiltInPath);
    config = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  }
  return config;
}

namespace {
// Null means that no controller was put in place and Current falls back to the built-in one. The
// pointer does not own what it points to.
GameConfigController* installed = nullptr;
}  // namespace

GameConfigController& GameConfigController::Current() {
  if (installed) return *installed;
  // Built on the first call that finds nothing installed, then kept for the rest of the run. The
  // engine should exist by then: without it LoadBuiltIn returns plain defaults, and the file is
  // not tried again.
  static GameConfigController builtIn(LoadBuiltIn());
  return builtIn;
}

GameConfigController* GameConfigController::SetCurrent(GameConfigController* controller) {
  // The previous controller is handed back so that a caller can restore it later; passing null
  // returns to the built-in one. An installed controller must outlive its time here, because
  // Current dereferences the pointer.
  GameConfigController* previous = installed;
  installed = controller;
  return previous;
}

}  // namespace tc
