/*
 * Turns game events into calls to tracking services. The base controller subscribes in Awake and
 * drops the same subscriptions in OnDestroy; shared events go through the virtual SendCustomEvent,
 * while level and purchase events reach the subclass's own overrides. One subclass reports to the
 * publishing service, with some events also going to attribution, and the other to the engine's
 * analytics. The same level event therefore leaves with different names and fields depending on
 * the controller. The controllers keep no state of their own between events; each handler builds
 * its parameters from the event and, in places, from the config, the clock or a synchronous
 * broadcast.
 */
#include "services/AnalyticsControllers.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/TileTypes.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/StoryEvents.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/AnalyticsSinks.h"
#include "platform/engine/DeviceClock.h"
#include "runtime/EnumUtils.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/FacebookEvents.h"
#include "services/TrackingEvents.h"

namespace tc {

using nlohmann::json;
using platform::AttributionService;
using platform::EngineAnalytics;
using platform::NimbrelTracking;

// Expects localMs to be shifted to local time already: the offset is only printed as a suffix, not
// added. The fraction has seven digits, so 123 ms is multiplied by 10000 and printed as 1230000.
std::string PurchaseDateText(int64_t localMs, int64_t utcOffsetMs) {
  // Rounds down rather than toward zero, so the millisecond part stays within 0 to 999 before 1970
  // too: -1 gives second -1 and 999 ms.
  const int64_t seconds = localMs >= 0 ? localMs / 1000 : (localMs - 999) / 1000;
  const int64_t ms = localMs - seconds * 1000;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r, not localtime_r, because the value is local already; the device's zone would
  // otherwise be applied twice.
  gmtime_r(&t, &tm);
  // The sign is printed apart from the digits, so the minutes are taken from the absolute value:
  // -12600000 ms gives 210 minutes, printed as -03:30.
  const int64_t offMin = (utcOffsetMs < 0 ? -utcOffsetMs : utcOffsetMs) / 60000;
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02lld:%02lld",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<long long>(ms * 10000), utcOffsetMs < 0 ? '-' : '+',
                static_cast<long long>(offMin / 60), static_cast<long long>(offMin % 60));
  return out;
}

// ---- the base ----

void AnalyticsControllerBase::Awake() {
  // Every subscription here needs its twin in OnDestroy. A handler left subscribed would still be
  // bound to this component after it is gone.
  EventManager::Subscribe<&AnalyticsControllerBase::OnTrackPointInGame>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::HandleLevelStarted>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::HandleLevelCompleted>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::HandleIapPurchased>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::HandleIapFailed>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::OnTrackShareComplete>(this);
  EventManager::Subscribe<&AnalyticsControllerBase::OnTrackSendGift>(this);
}

void AnalyticsControllerBase::OnDestroy() {
  EventManager::Unsubscribe<&AnalyticsControllerBase::OnTrackPointInGame>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::HandleLevelStarted>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::HandleLevelCompleted>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::HandleIapPurchased>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::HandleIapFailed>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::OnTrackShareComplete>(this);
  EventManager::Unsubscribe<&AnalyticsControllerBase::OnTrackSendGift>(this);
}

// Reads the current config on each call, so a config that changes between two levels takes effect
// at the next report.
bool AnalyticsControllerBase::AdaptiveDifficulty() {
  return GameConfigController::Current().GetConfig().enableAdaptiveDifficulty;
}

void AnalyticsControllerBase::OnTrackPointInGame(const EvTrackPointInGame& ev) {
  platform::Log::Debug(ev.point.pointInGame + " " + Format("{0}", platform::Time::realtimeSinceStartup));
  // The elapsed time sent is the one the event carries, taken when it was raised; the debug line
  // above prints the time at handling.
  SendCustomEvent(ev.point.name,
                  {{"timeElap", ev.realtimeSinceStartup}, {"pointInGame", ev.point.pointInGame}});
}

void AnalyticsControllerBase::OnTrackShareComplete(const EvTrackShareComplete& ev) {
  SendCustomEvent("share", {{"platform", "facebook"}, {"reason", ev.reason}, {"location", ev.location}});
}

void AnalyticsControllerBase::OnTrackSendGift(const EvTrackSendGift& ev) {
  SendCustomEvent("sendGift", {{"platform", "facebook"}, {"location", ev.location}});
}

// ---- the publishing service and attribution ----

void NimbrelAnalyticsController::Awake() {
  // This override replaces the base's Awake, so without this call the shared, level and purchase
  // events would not be subscribed.
  AnalyticsControllerBase::Awake();
  EventManager::Subscribe<&NimbrelAnalyticsController::OnTrackMilestone>(this);
  EventManager::Subscribe<&NimbrelAnalyticsController::OnTrackUIElementClick>(this);
  EventManager::Subscribe<&NimbrelAnalyticsController::OnRateUIElementClick>(this);
  EventManager::Subscribe<&NimbrelAnalyticsController::OnSetTileSetType>(this);
  EventManager::Subscribe<&NimbrelAnalyticsController::OnFacebookInviteRequest>(this);
  EventManager::Subscribe<&NimbrelAnalyticsController::OnTutorialStepActivated>(this);
  // The handler is a static method, so it is subscribed without an object, and OnDestroy must
  // remove it in the same form.
  EventManager::Subscribe<&NimbrelAnalyticsController::OnChapterUnlocked>();
}

void NimbrelAnalyticsController::OnDestroy() {
  AnalyticsControllerBase::OnDestroy();
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnTrackMilestone>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnTrackUIElementClick>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnRateUIElementClick>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnSetTileSetType>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnFacebookInviteRequest>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnTutorialStepActivated>(this);
  EventManager::Unsubscribe<&NimbrelAnalyticsController::OnChapterUnlocked>();
}

// The parameters travel as one JSON value under the single key "data", so the service sees one
// custom parameter however many fields an event has.
void NimbrelAnalyticsController::SendCustomEvent(const std::string& name, const json& parameters) {
  NimbrelTracking::CustomEvent(name).AddCustomParameter("data", parameters).Track();
}

// Reports one milestone to both services. Tutorial steps and chapter unlocks come through here;
// EvTrackMilestone does not, and becomes a plain custom event instead.
void NimbrelAnalyticsController::TrackMilestone(const std::string& name) {
  NimbrelTracking::MilestoneAchieved(name).Track();
  AttributionService::TrackEvent("af_milestoneAchieved", {{"name", name}});
  AttributionService::LogCall("af_milestoneAchieved", "Sended");
}

std::string NimbrelAnalyticsController::ChapterUnlockedName(const EvChapterUnlocked& ev) {
  // Chapter ids count from 0 but are reported from 1, padded to two digits: id 0 becomes Ch01 and
  // id 9 becomes Ch10. The cast lets an enum-like id take part in the sum.
  return Format("chapterUnlocked_Case{0}Ch{1:D2}", ToString(ev.caseId),
                static_cast<int32_t>(ev.chapterId) + 1);
}

void NimbrelAnalyticsController::OnChapterUnlocked(const EvChapterUnlocked& ev) {
  TrackMilestone(ChapterUnlockedName(ev));
}

// Goes to the publishing service alone, as a custom event that also carries the description, which
// TrackMilestone has no room for.
void NimbrelAnalyticsController::OnTrackMilestone(const EvTrackMilestone& ev) {
  SendCustomEvent("milestoneAchieved",
                  {{"name", ev.milestoneName}, {"milestoneDescription", ev.milestoneDescription}});
}

void NimbrelAnalyticsController::OnTrackUIElementClick(const EvTrackUIElementClick& ev) {
  SendCustomEvent("uiElementClicked", {{"element", ev.uiElementName},
                                       {"location", ev.location},
                                       {"type", ev.type},
                                       {"screenName", ev.screenName}});
}

// Shares the event name "uiElementClicked" with OnTrackUIElementClick; the two differ in that this
// one sends a grade where the other sends a screen name.
void NimbrelAnalyticsController::OnRateUIElementClick(const EvRateUIElementClick& ev) {
  SendCustomEvent("uiElementClicked", {{"element", ev.uiElementName},
                                       {"location", ev.location},
                                       {"type", ev.type},
                                       {"grade", ev.grade ? json(*ev.grade) : json()}});
}

void NimbrelAnalyticsController::OnSetTileSetType(const EvSetTileSetType& ev) {
  SendCustomEvent("equip", {{"equippedItem", ToString(ev.tileSetTypeFrom)},
                            {"equippedTo", ToString(ev.tileSetType)}});
}

void NimbrelAnalyticsController::OnFacebookInviteRequest(const EvFacebookInviteRequest& ev) {
  SendCustomEvent("invite", {{"platform", "facebook"}, {"location", ev.info.Location()}});
}

void NimbrelAnalyticsController::OnTutorialStepActivated(const EvTutorialStepActivated& ev) {
  TrackMilestone(ev.trackingName);
}

void NimbrelAnalyticsController::OnLevelStarted(const EvLevelStarted& ev) {
  json parameters = {{"level", ToString(ev.id)}};
  SyncUnlimitedLives unlimited;
  // The broadcast hands back the question with its answer filled in, so whether unlimited lives
  // are on is known before the event is sent. The booster key is left out when they are off.
  if (EventManager::SyncBroadcast(unlimited).enabled) {
    parameters["activeBooster"] = json::array({"UnlimitedLivesInMinutes"});
  }
  SendCustomEvent("levelStart", parameters);
}

// Builds the report in steps: the fields that every result has, then those that depend on the
// timer, a failure or the config, and last the special tiles grouped by type. Optional keys are
// left out rather than sent empty.
void NimbrelAnalyticsController::OnLevelCompleted(const EvLevelCompleted& ev) {
  const LevelStats& stats = ev.stats;
  json p = {{"level", ToString(ev.id)},        {"score", stats.score},
            {"moves", stats.moves},            {"movesLeft", stats.movesLeft},
            {"stars", stats.stars},            {"avgCombos", ev.advancedLevelStats.avgCombo}};
  // Levels without a timer send no "timeLeft", so a missing key is not to be read as zero seconds
  // left.
  if (stats.hasTimer) p["timeLeft"] = stats.timeLeftInSec;
  if (stats.levelFailed) {
    // A failed level without a reason is still reported, only without "reason", and the log gets a
    // warning.
    if (ev.failReason == LevelFailReason::None) {
      platform::Log::Warning("Fail reason could not be None for level fail event");
    } else {
      p["reason"] = ToString(ev.failReason);
    }
  }
  if (AdaptiveDifficulty()) p["userSkill"] = std::to_string(stats.userSkill);
  json objects = json::array();
  // Keeps the types in the order of their first match, which fixes the order of "objectsUsed". A
  // linear search is enough for the few distinct types a level has.
  std::vector<TileType> order;
  for (const EvTileMatchStats& m : ev.advancedLevelStats.matchedSpecialTiles) {
    if (std::find(order.begin(), order.end(), m.type) == order.end()) order.push_back(m.type);
  }
  // One entry per type, with all its matches gathered. Matches of types A, B, A at 3000, 5000 and
  // 9000 give A with count 2 and timings 3 and 9, then B with count 1 and timing 5.
  for (TileType type : order) {
    json timings = json::array();
    int32_t count = 0;
    for (const EvTileMatchStats& m : ev.advancedLevelStats.matchedSpecialTiles) {
      if (m.type != type) continue;
      ++count;
      timings.push_back(m.elapsedTime / 1000);
    }
    json o = {{"objectType", "specialTile"}, {"objectId", ToString(type)}, {"objectCount", count}};
    if (!timings.empty()) o["objectTimings"] = timings;
    // Moved, as the entry is rebuilt on the next round; its timings array need not be copied.
    objects.push_back(std::move(o));
  }
  if (!objects.empty()) p["objectsUsed"] = objects;
  SendCustomEvent(stats.levelFailed ? "levelFailed" : "levelComplete", p);
  AttributionService::TrackEvent("level_completed");
  AttributionService::LogCall("af_levelCompleted", "Sended");
  // Marks the tutorial's end when its level with index 5 is won. Indices count from 0, so the
  // engine's controller reports this same level as 6. A failed attempt does not count.
  if (!stats.levelFailed && ev.id.caseId == CaseId::TUT && ev.id.index == 5) {
    AttributionService::TrackEvent("af_tutorialCompleted");
    AttributionService::LogCall("af_tutorialCompleted", "Sended");
  }
}

// The publishing service gets the purchase with its token through its own purchase call;
// attribution gets the same ids and token plus a local date.
void NimbrelAnalyticsController::OnIapPurchased(const EvIapPurchased& ev) {
  NimbrelTracking::IAPPurchased(ev.productId, ev.transactionId).AddToken(ev.token).Track();
  const auto& clock = platform::IDeviceClock::Current();
  // The clock is read once and the offset is asked for that very moment, so the date and its
  // offset agree even if the zone's offset changes around the purchase.
  const int64_t local = clock.LocalNowMs();
  AttributionService::TrackEvent("af_purchase", {{"skuId", ev.productId},
                                                 {"transactionId", ev.transactionId},
                                                 {"purchaseDate", PurchaseDateText(local, clock.UtcOffsetMs(local))},
                                                 {"token", ev.token}});
}

// Failures go to the publishing service alone; attribution hears only of completed purchases.
void NimbrelAnalyticsController::OnIapFailed(const EvIapFailed& ev) {
  NimbrelTracking::IAPFailed(ev.productId, ev.error).Track();
}

// ---- the engine's analytics ----

void EngineAnalyticsController::Awake() {
  // The base must subscribe too, or level events would not reach this controller's overrides.
  AnalyticsControllerBase::Awake();
  EventManager::Subscribe<&EngineAnalyticsController::OnTrackUserSegment>(this);
  EventManager::Subscribe<&EngineAnalyticsController::OnConsumableAdded>(this);
  EventManager::Subscribe<&EngineAnalyticsController::OnConsumableSpent>(this);
  EventManager::Subscribe<&EngineAnalyticsController::OnTrackMilestoneCompleted>(this);
}

void EngineAnalyticsController::OnDestroy() {
  AnalyticsControllerBase::OnDestroy();
  EventManager::Unsubscribe<&EngineAnalyticsController::OnTrackUserSegment>(this);
  EventManager::Unsubscribe<&EngineAnalyticsController::OnConsumableAdded>(this);
  EventManager::Unsubscribe<&EngineAnalyticsController::OnConsumableSpent>(this);
  EventManager::Unsubscribe<&EngineAnalyticsController::OnTrackMilestoneCompleted>(this);
}

// Passes the parameters on as they are, top-level keys included, where the publishing service's
// version nests them under "data".
void EngineAnalyticsController::SendCustomEvent(const std::string& name, const json& parameters) {
  EngineAnalytics::CustomEvent(name, parameters);
}

void EngineAnalyticsController::OnTrackMilestoneCompleted(const EvTrackMilestoneCompleted& ev) {
  SendCustomEvent("MilestoneCompleted", {{"name", ev.name}});
}

void EngineAnalyticsController::OnTrackUserSegment(const EvTrackUserSegment& ev) {
  // Built once so that the event and the trace line show the same data.
  const json data = {{"segmentName", ev.segmentName}};
  SendCustomEvent("UserSegment", data);
  LogUtils::LogTraceTealFormat("AnalyticsController.OnTrackUserSegment: {0} Data: {1}", "UserSegment",
                               data.dump());
}

void EngineAnalyticsController::OnConsumableAdded(const EvConsumableAdded& ev) {
  // Reason and location come from the info attached by whoever granted the item; OnConsumableSpent
  // sends the same four fields, so gains and spending can be compared.
  SendCustomEvent("ConsumableAdd", {{"type", ToString(ev.type)},
                                    {"count", ev.count},
                                    {"reason", ev.info.Reason()},
                                    {"location", ev.info.Location()}});
}

void EngineAnalyticsController::OnConsumableSpent(const EvConsumableSpent& ev) {
  SendCustomEvent("ConsumableSpent", {{"type", ToString(ev.type)},
                                      {"count", ev.count},
                                      {"reason", ev.info.Reason()},
                                      {"location", ev.info.Location()}});
}

void EngineAnalyticsController::OnLevelStarted(const EvLevelStarted& ev) {
  // Case and level are sent as separate fields, with the index counted from 1: index 0 is reported
  // as 1. The publishing service gets the whole id as one string instead.
  SendCustomEvent("LevelStarted", {{"case", ToString(ev.id.caseId)}, {"index", ev.id.index + 1}});
}

// Unlike the publishing service's report, this one always sends "timeLeft", with or without a
// timer, and has no failure reason or special tiles.
void EngineAnalyticsController::OnLevelCompleted(const EvLevelCompleted& ev) {
  const LevelStats& s = ev.stats;
  json p = {{"case", ToString(ev.id.caseId)}, {"index", ev.id.index + 1},
            {"stars", s.stars},               {"score", s.score},
            {"timeLeft", s.timeLeftInSec},    {"moves", s.moves},
            {"movesLeft", s.movesLeft},       {"avgCombos", ev.advancedLevelStats.avgCombo},
            {"success", !s.levelFailed},      {"attemptsCount", s.attemptsCount},
            {"winsCount", s.winsCount}};
  if (AdaptiveDifficulty()) p["userSkill"] = std::to_string(s.userSkill);
  // The outcome is told twice, by the event name and by "success", which is the reverse of
  // levelFailed; both come from the same flag and must stay in step.
  SendCustomEvent(s.levelFailed ? "LevelFailed" : "LevelCompleted", p);
}

}  // namespace tc
