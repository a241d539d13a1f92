/*
 * Runs one special offer as a small state machine whose lasting state is its stats record: trigger
 * index, activation time, shown and purchased flags. Condition changes, the countdown's end and a
 * matching purchase all lead to ValidateState, which starts a period if it may and then shows or
 * removes the icon and countdown to match. Steps read the record afresh through Stats and write a
 * changed copy back through Store. The validating_ and revalidate_ flags turn a change arriving
 * during a ValidateConditions pass into another pass instead of a nested one.
 */
#include "gameplay/profile/SpecialOffer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/TimerUtils.h"

namespace tc {

SpecialOffer::SpecialOffer(std::shared_ptr<const platform::Template> iconTemplate,
                           SpecialOfferGameConfig desc)
    : desc_(std::move(desc)), iconTemplate_(std::move(iconTemplate)) {
  fallback_.id = desc_.id;
  EventManager::Subscribe<&SpecialOffer::OnSpecialOfferPurchased>(this);
  EventManager::Subscribe<&SpecialOffer::OnSyncActiveSpecialOffer>(this);
  BuildConditions();
  ValidateConditions();
}

SpecialOffer::~SpecialOffer() { Dispose(); }

void SpecialOffer::Dispose() {
  if (disposed_) return;
  // Set before the teardown, so that a condition reporting a change while it is disposed finds
  // ValidateConditions returning at once.
  disposed_ = true;
  for (auto& condition : conditions_) {
    if (condition) condition->Dispose();
  }
  conditions_.clear();
  if (auto* icon = icon_.Get()) platform::Destroy(icon);
  icon_.Reset();
  EventManager::Unsubscribe<&SpecialOffer::OnSpecialOfferPurchased>(this);
  EventManager::Unsubscribe<&SpecialOffer::OnSyncActiveSpecialOffer>(this);
  timer_.reset();
}

void SpecialOffer::BuildConditions() {
  // Building must not validate half a chain.
  validating_ = true;
  for (const ExpressionConfig& trigger : desc_.activationConditions) {
    std::unique_ptr<ConditionBase> condition;
    try {
      const std::vector<ConditionDesc> descs = ReadConditionDescs(trigger.conditions);
      condition = ConditionBuilder::Build(trigger.expression, descs,
                                          [this](bool) { OnConditionChanged(); })
                      .root;
    } catch (const std::exception& e) {
      LogUtils::LogErrorFormat("Special offer {0}: trigger {1} is not read: {2}", desc_.id,
                               static_cast<int32_t>(conditions_.size()), e.what());
    }
    // A null is pushed for a failed trigger too, because triggerIndex in the record is a position
    // in this list and must keep matching the configured order.
    conditions_.push_back(std::move(condition));
  }
  validating_ = false;
  // Changes noted while building can be dropped: the constructor validates the whole chain right
  // after this.
  revalidate_ = false;
}

SpecialOfferStats& SpecialOffer::Stats() const {
  SyncSpecialOfferStats request;
  request.id = desc_.id;
  EventManager::SyncBroadcast(request);
  return request.stats ? *request.stats : fallback_;
}

void SpecialOffer::Store(const SpecialOfferStats& stats) {
  // The fallback is updated first, so Stats returns the new values even when nobody answers its
  // request.
  fallback_ = stats;
  EventManager::Broadcast(EvUpdateSpecialOffer{stats});
}

int64_t SpecialOffer::CurrentTimeInMS() {
  SyncCurrentTime request;
  request.timerType = TimerType::ServerLogic;
  return EventManager::SyncBroadcast(request).time;
}

int64_t SpecialOffer::ElapsedTimeInMS() const {
  const SpecialOfferStats& stats = Stats();
  if (stats.activationTimeInMS <= 0) return 0;
  const int64_t now = CurrentTimeInMS();
  return desc_.startTimeInSec != 0 ? now - desc_.startTimeInSec * 1000 : now - stats.activationTimeInMS;
}

bool SpecialOffer::IsPersonalOfferTimerValid() const {
  // A period whose countdown has run out is over, whatever the server clock read in the
  // same step says (the real clock moves first).
  const int64_t activation = Stats().activationTimeInMS;
  if (activation > 0 && activation == endedActivation_) return false;
  // Before activation the elapsed time is 0, so a positive duration alone makes this true; that is
  // what lets ValidateState start a personal period. A duration of 3600 s is valid up to 3,599,999
  // ms.
  return desc_.durationInSec > 0 &&
         ElapsedTimeInMS() < static_cast<int64_t>(desc_.durationInSec) * 1000;
}

bool SpecialOffer::IsGlobalOfferTimerValid() const {
  const int64_t now = CurrentTimeInMS();
  // The start is included and the end is not, so a campaign ending at second 2000 is over at
  // exactly 2,000,000 ms.
  return desc_.startTimeInSec * 1000 <= now && now < desc_.endTimeInSec * 1000;
}

bool SpecialOffer::IsTimerValid() const {
  return IsGlobalOffer() ? IsGlobalOfferTimerValid() : IsPersonalOfferTimerValid();
}

int64_t SpecialOffer::TimeLeftMs() const {
  return timer_ ? std::max<int64_t>(0, timer_->EstimatedTime()) : 0;
}

void SpecialOffer::OnConditionChanged() {
  RetireScope scope;
  ValidateConditions();
}

void SpecialOffer::ValidateConditions() {
  if (disposed_) return;
  // A change announced while validating is looked at once this pass is done.
  if (validating_) {
    revalidate_ = true;
    return;
  }
  validating_ = true;
  do {
    revalidate_ = false;
    SpecialOfferStats stats = Stats();
    if (!stats.purchased) {
      // A completed trigger later in the chain restarts the offer there; the first and the
      // current one are never tested.
      for (int32_t i = static_cast<int32_t>(conditions_.size()) - 1; i > stats.triggerIndex; --i) {
        const auto& condition = conditions_[static_cast<size_t>(i)];
        if (!condition || !condition->Completed()) continue;
        // The running countdown belongs to the earlier trigger, and ValidateState starts a new one
        // only when timer_ is empty. An activation time of 0 marks the new trigger's period as not
        // started. With four triggers and index 1, trigger 3 is tested before 2, so if both are
        // completed the offer jumps straight to 3.
        timer_.reset();
        stats.triggerIndex = i;
        stats.activationTimeInMS = 0;
        stats.wasShown = false;
        Store(stats);
        break;
      }
    }
    // Runs before ValidateState, so that a step to the next trigger can start its period in the
    // same pass.
    ValidateOutOfTimeTimer();
    ValidateState();
  } while (revalidate_ && !disposed_);
  validating_ = false;
}

void SpecialOffer::ValidateOutOfTimeTimer() {
  SpecialOfferStats stats = Stats();
  if (stats.activationTimeInMS <= 0) return;
  const bool over = CurrentTimeInMS() - stats.activationTimeInMS >
                    static_cast<int64_t>(desc_.durationInSec) * 1000;
  const bool nextExists = stats.triggerIndex + 1 < static_cast<int32_t>(conditions_.size());
  // On the last trigger the record is left alone: its activation time stays above 0, which keeps
  // ValidateState from starting a personal period again.
  if (!over || !nextExists) return;
  stats.triggerIndex += 1;
  stats.activationTimeInMS = 0;
  stats.wasShown = false;
  Store(stats);
}

void SpecialOffer::ValidateState() {
  SpecialOfferStats stats = Stats();
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  const int64_t start = desc_.startTimeInSec * 1000;
  // A started global offer stores its configured start as activation time, so a changed start
  // shows as a mismatch. A record of 1,000,000 against a start of 2000 s (2,000,000 ms) is reset
  // here and may be started anew just below.
  if (IsGlobalOffer() && stats.activationTimeInMS != start) {
    // A new campaign, or one not started yet; a purchase stays.
    stats.triggerIndex = 0;
    stats.activationTimeInMS = 0;
    Store(stats);
  }
  // The current trigger's condition is not tested here, so trigger 0 starts without one being
  // completed. The index check keeps an offer with no triggers from ever starting.
  if (stats.activationTimeInMS == 0 &&
      stats.triggerIndex < static_cast<int32_t>(conditions_.size()) &&
      chapter.caseId == CaseId::KZQ && IsTimerValid()) {
    // The period of the current trigger starts as soon as the player is in the case.
    stats.activationTimeInMS = IsGlobalOffer() ? start : CurrentTimeInMS();
    stats.wasShown = false;
    Store(stats);
  }
  // Read again because Store broadcasts, and handlers may have changed the record since the copy
  // was taken.
  stats = Stats();
  if (!stats.purchased && stats.activationTimeInMS > 0 && IsTimerValid()) {
    // The icon comes first, since StartCountdown writes the first time text into it at once. Both
    // guards make repeated calls harmless to a running period.
    if (!icon_) ShowIcon();
    if (!timer_) StartCountdown();
    return;
  }
  RemoveIconAndCountdown();
}

void SpecialOffer::ShowIcon() {
  SyncSpecialOfferSlot request;
  EventManager::SyncBroadcast(request);
  // Without a slot icon_ stays empty, so the next ValidateState tries again; the countdown starts
  // regardless.
  if (!request.slot) {
    LogTemplate::Error("Special offer slot not found");
    return;
  }
  platform::GameObject* icon = platform::Instantiate(iconTemplate_, request.slot);
  if (!icon) return;
  icon_ = icon;
  if (auto* view = icon->GetComponent<ISpecialOfferIcon>()) view->Init(desc_);
}

void SpecialOffer::StartCountdown() {
  const auto onComplete = [this] { OnTimerComplete(); };
  const auto onUpdate = [this](TimerInfo&) { OnTimerUpdate(); };
  if (IsGlobalOffer()) {
    // A global offer counts only what is left until its end, with nothing elapsed. A personal one
    // passes its full length and the time already used: 600 s into 3600 s gives 3,600,000 and
    // 600,000.
    timer_.emplace(TimerType::ServerLogic, desc_.endTimeInSec * 1000 - CurrentTimeInMS(), 0,
                   onComplete, onUpdate);
  } else {
    timer_.emplace(TimerType::RealLogic, static_cast<int64_t>(desc_.durationInSec) * 1000,
                   ElapsedTimeInMS(), onComplete, onUpdate);
  }
  OnTimerUpdate();
}

void SpecialOffer::RemoveIconAndCountdown() {
  if (auto* icon = icon_.Get()) platform::Destroy(icon);
  icon_.Reset();
  timer_.reset();
}

void SpecialOffer::OnTimerUpdate() {
  platform::GameObject* icon = icon_.Get();
  if (!icon) return;
  const int64_t left = TimeLeftMs();
  const std::string text = TimerUtils::CreateHHMMSSTimer(left);
  if (auto* view = icon->GetComponent<ISpecialOfferIcon>()) view->UpdateTimer(text);
  EventManager::Broadcast(EvSpecialOfferTimerUpdated{desc_.id, left, text});
}

void SpecialOffer::OnTimerComplete() {
  RetireScope scope;
  if (timer_) {
    // The last tick reads 0 left, which closes an open offer window.
    OnTimerUpdate();
    timer_.reset();
    // Remembers which period ended, so IsPersonalOfferTimerValid refuses it even if the server
    // clock still lags. A later period has another activation time and is not affected.
    endedActivation_ = Stats().activationTimeInMS;
  }
  if (validating_) {
    revalidate_ = true;
    return;
  }
  validating_ = true;
  ValidateOutOfTimeTimer();
  ValidateState();
  validating_ = false;
}

void SpecialOffer::OnSpecialOfferPurchased(const EvIapPurchased& ev) {
  if (ev.productId != desc_.productId) return;
  SpecialOfferStats stats = Stats();
  stats.purchased = true;
  Store(stats);
  // With purchased now set, this takes the icon and countdown away.
  ValidateState();
}

void SpecialOffer::OnSyncActiveSpecialOffer(SyncActiveSpecialOffer& request) {
  if (request.id != desc_.id) return;
  request.desc = desc_;
  // Active means that a countdown exists, whether or not the icon could be shown.
  request.isActve = timer_.has_value();
}

}  // namespace tc
