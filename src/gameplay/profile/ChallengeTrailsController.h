#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/engine/Component.h"
#include "runtime/ConditionBase.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/Timer.h"
#include "ui/Window.h"

namespace tc {

struct ChallengeTrailsEventStats;

// Decides which trail event is current on the server clock, keeps a timer to the next change,
// grants reached tiers once and answers the trail queries. The configuration is copied when it
// starts: the game scene is built after the service's gate, so that is the record in force.
class ChallengeTrailsController : public platform::Component {
 public:
  enum class State : int32_t { Wait = 0, Scheduled = 1, Active = 2 };

  // Where the view descriptions are read from; empty: none.
  std::string settingsPath = ChallengeTrailsSettings::kPath;
  ChallengeTrailsSettings desc;

  ~ChallengeTrailsController() override;
  void Serialize(platform::Archive& a) override;

  bool IsUnlocked() const;
  State CurrentState() const { return currentState_; }
  const ChallengeTrailsEventDesc* CurrentEventOrNull() const { return currentEventDesc_; }
  int32_t LevelIndexToUnlock() const { return levelIndexToUnlock_; }
  const ChallengeTrailsEventDesc* FindEventDescById(CaseId id, int64_t startTime) const;
  // Logs a missing description once per case.
  const ChallengeTrailsEventViewDesc* FindViewDesc(CaseId id);
  bool IsActiveEvent(int64_t now, const ChallengeTrailsEventDesc& event) const;
  static bool IsUpcomingEvent(int64_t now, const ChallengeTrailsEventDesc& event,
                              const ChallengeTrailsEventDesc* currentOrNull);

  void ValidateState();
  // Grants what the runs of started events reached; true when anything was granted.
  bool ValidateRewards();

  // Whole UTC seconds of the server clock.
  static int64_t Now();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSyncState(SyncChallengeTrailState& r);
  void OnSyncCurrent(SyncGetCurrentChallengeTrailsEventDesc& r);
  void OnSyncReward(SyncCTRewardForGranting& r);
  void OnSyncGrant(SyncGrantChallengeTrailsRewards& r);
  void BuildCondition();
  void Dispose();
  std::vector<const ChallengeTrailsEventDesc*> EnabledEvents() const;
  // Grants every reached tier from the run's index, stores the new index and returns what
  // was granted.
  std::vector<ItemUnit> GrantReachedTiers(const ChallengeTrailsEventDesc& event,
                                          ChallengeTrailsEventStats& stats, bool holdDisplay);

  ChallengeTrailsGameConfig config_;
  std::unique_ptr<ConditionBase> conditionOrNull_;
  std::unique_ptr<Timer> eventTimerOrNull_;
  State currentState_ = State::Wait;
  const ChallengeTrailsEventDesc* currentEventDesc_ = nullptr;
  int32_t levelIndexToUnlock_ = 0;
  bool configRead_ = false;
  std::set<CaseId> missingViewLogged_;
};

// Opens the current event's intro dialog once per run; queued at every map entry.
class CmdShowChallengeTrailsIntroDialog : public ICommand {
 public:
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override { executor_.Dispose(); }

 private:
  Executor executor_{"CmdShowChallengeTrailsIntroDialog"};
  Executor* outerOrNull_ = nullptr;
  bool completed_ = false;
};

// An event's intro dialog: marks the run's intro as shown as soon as it opens.
class ChallengeTrailsPromoDialog : public Window,
                                   public IWindowContext<ChaillengeTrailsPromoDialogContext> {
 public:
  StringEvent updateEventName;

  void Init(const ChaillengeTrailsPromoDialogContext& context) override { desc_ = context.desc; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  const ChallengeTrailsEventDesc* desc_ = nullptr;
};

void RegisterChallengeTrailsComponents();

}  // namespace tc
