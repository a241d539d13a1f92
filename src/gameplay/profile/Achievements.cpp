/*
 * Turns game events into progress on the platform's achievements. Awake binds a component to its
 * platform achievement; Init, run at start and on sign-in, loads the saved counter and then either
 * unlocks or lets the subclass look at stored results through UpdateState. Subclasses listen for
 * the game events that concern them and pass a new total to UpdateAchievement, which announces it
 * and reports it to the platform. Level results are asked for over the event bus when needed, so
 * the subclasses keep no copy of them.
 */
#include "gameplay/profile/Achievements.h"

#include <algorithm>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "runtime/EnumUtils.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

// The request is filled in place during SyncBroadcast, so the result can be read straight after
// it. If nobody answers, the stats keep the values the request was created with.
LevelStats StoredStats(const LevelId& id) {
  SyncLevelStats request;
  request.levelId = id;
  EventManager::SyncBroadcast(request);
  return request.levelStats;
}

}  // namespace

// The name of the enum value is the key on the platform side, so renaming a value changes which
// achievement it finds. The None id, a value without a name and a name the services do not have
// all give nullopt.
std::optional<platform::AchievementHandle> AchievementBase::SelectAchivementForCase(AchievementId id) {
  if (id == AchievementId::None) return std::nullopt;
  const auto name = EnumNameOf(id);
  if (!name) return std::nullopt;
  platform::IGameServices& services = platform::IGameServices::Current();
  if (!services.HasAchievement(*name)) return std::nullopt;
  return platform::AchievementHandle(services, std::string(*name));
}

void AchievementBase::Serialize(platform::Archive& a) { a.Field("id", id); }

void AchievementBase::Awake() {
  achievement_ = SelectAchivementForCase(id);
  if (!achievement_) {
    LogUtils::LogErrorFormat("SelectAchivementForCase: Unknow achievement id: {0}",
                             static_cast<int32_t>(id));
    // Without a platform achievement there is nothing to report to. The other methods still test
    // achievement_, which stays empty for such a component.
    platform::Destroy(this);
  }
}

void AchievementBase::OnEnable() {
  EventManager::Subscribe<&AchievementBase::OnRevealAchievements>(this);
  EventManager::Subscribe<&AchievementBase::OnUnlockAchievement>(this);
  // The receiver is added under this as its key, the same key OnDisable passes to Remove.
  platform::IGameServices::Current().OnSignInChanged.Add(
      this, [this](bool signedIn) { OnSignedInStateChanged(signedIn); }, Life());
}

void AchievementBase::OnDisable() {
  EventManager::Unsubscribe<&AchievementBase::OnRevealAchievements>(this);
  EventManager::Unsubscribe<&AchievementBase::OnUnlockAchievement>(this);
  platform::IGameServices::Current().OnSignInChanged.Remove(this);
}

void AchievementBase::Start() { Init(); }

// A saved record replaces the counter in memory; without one the current value stays. An
// achievement the platform already shows as unlocked needs no further work.
void AchievementBase::Init() {
  SyncAchievementStats stats;
  stats.id = id;
  EventManager::SyncBroadcast(stats);
  if (stats.stats) currentValue_ = stats.stats->counter;
  if (!achievement_ || achievement_->Unlocked()) return;
  // With a target of 1, a saved counter of 0 goes to UpdateState, while a saved 1 unlocks directly
  // without another progress event.
  if (currentValue_ < TargetValue()) {
    UpdateState();
  } else {
    achievement_->Unlock();
  }
}

// Takes the new total, not a step. The larger of old and new is kept, so a total of 300 after 500
// leaves the counter at 500. Once the platform achievement is unlocked, calls have no effect.
void AchievementBase::UpdateAchievement(int32_t newValue) {
  if (!achievement_ || achievement_->Unlocked()) return;
  currentValue_ = std::max(currentValue_, newValue);
  EventManager::Broadcast(EvUpdateAchievement{id, currentValue_, currentValue_ >= TargetValue()});
  achievement_->Increment(currentValue_, TargetValue());
  LogUtils::LogInfoFormat("{0}. Current {1}. Target {2}. Progress {3}", id, currentValue_,
                          TargetValue(), achievement_->Progress());
}

// Unlocks whatever the counter says and leaves currentValue_ as it is.
void AchievementBase::OnUnlockAchievement(const EvUnlockAchievement& ev) {
  if (ev.id != id || !achievement_) return;
  LogUtils::LogInfoFormat("Force unlock achievement {0}", ev.id);
  achievement_->Unlock();
}

void AchievementBase::OnRevealAchievements(const EvCheatRevealAchievement&) {
  if (achievement_) achievement_->Reveal();
}

void AchievementBase::OnSignedInStateChanged(bool signedIn) {
  if (signedIn) Init();
}

// --- Complete a level ---

void AchievementCompleteLevel::Serialize(platform::Archive& a) {
  AchievementBase::Serialize(a);
  a.Field("levelId", levelId);
}

// The override has to call the base, which holds the reveal, unlock and sign-in subscriptions;
// OnDisable mirrors it.
void AchievementCompleteLevel::OnEnable() {
  AchievementBase::OnEnable();
  EventManager::Subscribe<&AchievementCompleteLevel::OnLevelStatsChanged>(this);
}

void AchievementCompleteLevel::OnDisable() {
  AchievementBase::OnDisable();
  EventManager::Unsubscribe<&AchievementCompleteLevel::OnLevelStatsChanged>(this);
}

// One star or more counts as completing the level. The target is the base's 1, so the first such
// result reaches it, and UpdateAchievement ignores repeats after the unlock.
void AchievementCompleteLevel::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  if (ev.levelId == levelId && ev.stats.stars > 0) UpdateAchievement(currentValue_ + 1);
}

// Reached from Init while the counter is below the target; it picks up a completion that was
// stored before this component could hear of it.
void AchievementCompleteLevel::UpdateState() {
  if (StoredStats(levelId).stars > 0) UpdateAchievement(currentValue_ + 1);
}

// --- Three stars on any level ---

void AchievementEarn3StarsInLevel::OnEnable() {
  AchievementBase::OnEnable();
  EventManager::Subscribe<&AchievementEarn3StarsInLevel::OnLevelStatsChanged>(this);
}

void AchievementEarn3StarsInLevel::OnDisable() {
  AchievementBase::OnDisable();
  EventManager::Unsubscribe<&AchievementEarn3StarsInLevel::OnLevelStatsChanged>(this);
}

// The level is not compared, so the first three-star result anywhere reaches the base's target of
// 1.
void AchievementEarn3StarsInLevel::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  if (ev.stats.stars == 3 && IsAchievementActive()) UpdateAchievement(currentValue_ + 1);
}

// --- A score on a level ---

void AchievementEarnScoreOnLevel::Serialize(platform::Archive& a) {
  AchievementBase::Serialize(a);
  a.Field("levelId", levelId).Field("targetScore", targetScore);
}

void AchievementEarnScoreOnLevel::OnEnable() {
  AchievementBase::OnEnable();
  EventManager::Subscribe<&AchievementEarnScoreOnLevel::OnLevelStatsChanged>(this);
}

void AchievementEarnScoreOnLevel::OnDisable() {
  AchievementBase::OnDisable();
  EventManager::Unsubscribe<&AchievementEarnScoreOnLevel::OnLevelStatsChanged>(this);
}

// The counter here is the score itself, not a number of events. A replay scoring less than before
// cannot lower it, because UpdateAchievement keeps the maximum.
void AchievementEarnScoreOnLevel::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  if (ev.levelId == levelId) UpdateAchievement(ev.stats.score);
}

void AchievementEarnScoreOnLevel::UpdateState() {
  if (!IsAchievementActive()) return;
  const int32_t score = StoredStats(levelId).score;
  // A zero score means there is no result worth reporting, so no progress event is sent.
  if (score > 0) UpdateAchievement(score);
}

// --- Mystery boxes ---

void AchievementOpenMysteryBoxes::Serialize(platform::Archive& a) {
  AchievementBase::Serialize(a);
  a.Field("mysteryBoxCount", mysteryBoxCount);
}

void AchievementOpenMysteryBoxes::OnEnable() {
  AchievementBase::OnEnable();
  EventManager::Subscribe<&AchievementOpenMysteryBoxes::OnMysteryBoxOpened>(this);
}

void AchievementOpenMysteryBoxes::OnDisable() {
  AchievementBase::OnDisable();
  EventManager::Unsubscribe<&AchievementOpenMysteryBoxes::OnMysteryBoxOpened>(this);
}

// Adds one to the counter that Init loaded: with mysteryBoxCount at 10 and 9 saved, the next box
// reaches the target.
void AchievementOpenMysteryBoxes::OnMysteryBoxOpened(const EvMysteryBoxOpened&) {
  UpdateAchievement(currentValue_ + 1);
}

// --- Every star of a chapter ---

void AchievementsCollectAllStarsInChapter::Serialize(platform::Archive& a) {
  AchievementBase::Serialize(a);
  a.Field("caseId", caseId).Field("chapterId", chapterId);
}

void AchievementsCollectAllStarsInChapter::OnEnable() {
  AchievementBase::OnEnable();
  EventManager::Subscribe<&AchievementsCollectAllStarsInChapter::OnChapterInitialized>(this);
  EventManager::Subscribe<&AchievementsCollectAllStarsInChapter::OnLevelStatsChanged>(this);
}

void AchievementsCollectAllStarsInChapter::OnDisable() {
  AchievementBase::OnDisable();
  EventManager::Unsubscribe<&AchievementsCollectAllStarsInChapter::OnChapterInitialized>(this);
  EventManager::Unsubscribe<&AchievementsCollectAllStarsInChapter::OnLevelStatsChanged>(this);
}

void AchievementsCollectAllStarsInChapter::OnChapterInitialized(const EvChapterInitialized& ev) {
  // The level range comes from the current chapter, so the moment this chapter is initialized is a
  // chance to count its stars.
  if (ev.caseId == caseId && ev.chapterId == chapterId) UpdateState();
}

void AchievementsCollectAllStarsInChapter::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  // Only the case is compared here; UpdateState itself checks that the current chapter is the
  // right one.
  if (ev.levelId.caseId == caseId && ev.stats.stars > 0) UpdateState();
}

void AchievementsCollectAllStarsInChapter::UpdateState() {
  if (!IsAchievementActive()) return;
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  // The level range below belongs to the chapter that answered, so another chapter's range must
  // not be counted for this achievement.
  if (!chapter.success || chapter.caseId != caseId || chapter.chapterId != chapterId) return;
  int32_t earned = 0;
  for (int32_t i = chapter.minLevelIndex; i <= chapter.maxLevelIndex; ++i) {
    earned += StoredStats(LevelId(caseId, i)).stars;
  }
  // Both ends of the range are included. Levels 10 to 14 are five levels: (14 - 10) * 3 + 3 = 15
  // stars.
  const int32_t needed = (chapter.maxLevelIndex - chapter.minLevelIndex) * 3 + 3;
  LogUtils::LogInfoFormat("AchievementsCollectAllStarsInChapter. Earned stars count {0}. StarsNeeded {1}",
                          earned, needed);
  if (earned == needed) UpdateAchievement(currentValue_ + 1);
}

// PromoteAchievement is defined in the base but registered for each concrete type, so a new
// achievement type needs its own entry with the method.
void RegisterAchievementComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<AchievementCompleteLevel>("AchievementCompleteLevel")
      .Method<&AchievementBase::PromoteAchievement>("PromoteAchievement");
  registry.Register<AchievementEarn3StarsInLevel>("AchievementEarn3StarsInLevel")
      .Method<&AchievementBase::PromoteAchievement>("PromoteAchievement");
  registry.Register<AchievementEarnScoreOnLevel>("AchievementEarnScoreOnLevel")
      .Method<&AchievementBase::PromoteAchievement>("PromoteAchievement");
  registry.Register<AchievementOpenMysteryBoxes>("AchievementOpenMysteryBoxes")
      .Method<&AchievementBase::PromoteAchievement>("PromoteAchievement");
  registry.Register<AchievementsCollectAllStarsInChapter>("AchievementsCollectAllStarsInChapter")
      .Method<&AchievementBase::PromoteAchievement>("PromoteAchievement");
}

}  // namespace tc
