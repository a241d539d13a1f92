#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/profile/PrivateGameState.h"
#include "platform/engine/Component.h"
#include "platform/services/GameServices.h"

namespace tc {

struct EvCheatRevealAchievement;
struct EvUnlockAchievement;
struct EvLevelStatsChanged;
struct EvChapterInitialized;
struct EvMysteryBoxOpened;

// One achievement of the platform's game services: keeps its progress in the saved record
// and pushes progress and unlocks to the platform. At every start and every sign-in it
// reloads its counter and either unlocks (counter at the target) or re-checks the stored
// results, so progress made while signed out reaches the platform later.
class AchievementBase : public platform::Component {
 public:
  AchievementId id = AchievementId::None;

  // The platform achievement of that id (by its value name), or none.
  static std::optional<platform::AchievementHandle> SelectAchivementForCase(AchievementId id);

  void Init();
  void UpdateAchievement(int32_t newValue);
  void PromoteAchievement() { UpdateAchievement(currentValue_ + 1); }
  bool IsAchievementActive() const { return achievement_ && !achievement_->Unlocked(); }
  virtual int32_t TargetValue() const { return 1; }
  int32_t CurrentValue() const { return currentValue_; }
  const std::optional<platform::AchievementHandle>& Achievement() const { return achievement_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  virtual void UpdateState() {}

  int32_t currentValue_ = 0;
  std::optional<platform::AchievementHandle> achievement_;

 private:
  void OnRevealAchievements(const EvCheatRevealAchievement& ev);
  void OnUnlockAchievement(const EvUnlockAchievement& ev);
  void OnSignedInStateChanged(bool signedIn);
};

class AchievementCompleteLevel : public AchievementBase {
 public:
  LevelId levelId;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void UpdateState() override;

 private:
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
};

class AchievementEarn3StarsInLevel : public AchievementBase {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
};

class AchievementEarnScoreOnLevel : public AchievementBase {
 public:
  LevelId levelId;
  int32_t targetScore = 0;
  int32_t TargetValue() const override { return targetScore; }
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void UpdateState() override;

 private:
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
};

class AchievementOpenMysteryBoxes : public AchievementBase {
 public:
  int32_t mysteryBoxCount = 0;
  int32_t TargetValue() const override { return mysteryBoxCount; }
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnMysteryBoxOpened(const EvMysteryBoxOpened& ev);
};

class AchievementsCollectAllStarsInChapter : public AchievementBase {
 public:
  CaseId caseId = CaseId::None;
  int32_t chapterId = 0;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void UpdateState() override;

 private:
  void OnChapterInitialized(const EvChapterInitialized& ev);
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
};

void RegisterAchievementComponents();

}  // namespace tc
