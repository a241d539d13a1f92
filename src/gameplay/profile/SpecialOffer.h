#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/SpecialOfferEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/ConditionBase.h"
#include "runtime/Timer.h"

namespace tc {

struct EvIapPurchased;

// One configured offer: walks its trigger chain, starts and ends its periods on the server
// clock, keeps its state in the saved record and shows its icon with the countdown on the map
// HUD while a period runs. Every time is a 64-bit count of milliseconds.
class SpecialOffer {
 public:
  SpecialOffer(std::shared_ptr<const platform::Template> iconTemplate, SpecialOfferGameConfig desc);
  ~SpecialOffer();
  SpecialOffer(const SpecialOffer&) = delete;
  SpecialOffer& operator=(const SpecialOffer&) = delete;

  // Drops the conditions, the icon, the countdown and the subscriptions; safe to repeat.
  void Dispose();

  const SpecialOfferGameConfig& Desc() const { return desc_; }
  bool IsGlobalOffer() const { return desc_.IsGlobalOffer(); }
  // The server clock.
  static int64_t CurrentTimeInMS();
  // Into the current period; 0 while none runs. A global offer counts from its start.
  int64_t ElapsedTimeInMS() const;
  bool IsPersonalOfferTimerValid() const;
  bool IsGlobalOfferTimerValid() const;
  // The period may run now: a global offer by its own two times, a personal one by its length.
  bool IsTimerValid() const;

  void ValidateConditions();

  platform::GameObject* IconOrNull() const { return icon_.Get(); }
  bool CountdownRuns() const { return timer_.has_value(); }
  int64_t TimeLeftMs() const;

 private:
  // The stored record of this offer (or a stand-in when no record answers). Never kept across
  // a broadcast: another offer's first request may move the stored list.
  SpecialOfferStats& Stats() const;
  // Stores a change of the record.
  void Store(const SpecialOfferStats& stats);
  void BuildConditions();
  void OnConditionChanged();
  void ValidateOutOfTimeTimer();
  void ValidateState();
  void ShowIcon();
  void StartCountdown();
  void RemoveIconAndCountdown();
  void OnTimerUpdate();
  void OnTimerComplete();
  void OnSpecialOfferPurchased(const EvIapPurchased& ev);
  void OnSyncActiveSpecialOffer(SyncActiveSpecialOffer& request);

  SpecialOfferGameConfig desc_;
  std::shared_ptr<const platform::Template> iconTemplate_;
  // One entry per trigger, in order; null for a trigger that builds no condition (empty or
  // broken), which never counts as completed.
  std::vector<std::unique_ptr<ConditionBase>> conditions_;
  platform::WeakRef<platform::GameObject> icon_;
  std::optional<Timer> timer_;
  mutable SpecialOfferStats fallback_;
  // The period whose countdown ran out.
  int64_t endedActivation_ = 0;
  bool disposed_ = false;
  bool validating_ = false;
  bool revalidate_ = false;
};

}  // namespace tc
