/*
 * Turns level events into the score, combo, star and time displays. The event-driven views
 * subscribe in OnEnable and unsubscribe in OnDisable, and several also ask for the current state
 * when enabled, so they are right before the next event comes. A score change goes from
 * ScoreDataProvider into IntEasingEffect, which spreads it over time and reports the values in
 * between to its listeners, among them the score text and the star bar where they refer to it.
 * Listeners are held by id and capture their view, so a view must remove its own when it is
 * disabled.
 */
#include "gameplay/level/LevelViews.h"

#include <algorithm>
#include <cmath>

#include "gameplay/level/GameConfig.h"
#include "platform/present/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "runtime/GlobalTimer.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/TimerInfo.h"

namespace tc {

// --- IntEasingEffect ---

void IntEasingEffect::Serialize(platform::Archive& a) {
  a.Field("easeTime", easeTime).Field("easeType", easeType);
}

void IntEasingEffect::OnDisable() {
  // Drops the running timers and jumps to the final value without telling the listeners.
  deltas_.clear();
  base_ = shown_ = target_;
}

void IntEasingEffect::Reset(int32_t value) {
  deltas_.clear();
  base_ = target_ = shown_ = value;
  // The loop runs over a copy, so a listener may add or remove listeners while it is called.
  // Listeners hear of a reset even when the value is unchanged.
  for (const auto& [id, fn] : std::vector(changed_)) fn(value, false);
}

void IntEasingEffect::SetValue(int32_t target) {
  // Measured from the target, not from the value shown: on the way from 100 to 150, a new target
  // of 180 adds a second change of 30 that runs beside the first. The 64-bit type holds the
  // difference of any two 32-bit values.
  const int64_t amount = static_cast<int64_t>(target) - target_;
  if (amount == 0) return;
  target_ = target;
  // Without easing the change goes into the base at once, and changes still running keep their
  // course.
  if (easeTime <= 0) {
    base_ += static_cast<int32_t>(amount);
    Report();
    return;
  }
  Delta& delta = deltas_.emplace_back();
  delta.amount = amount;
  // The callbacks know their change by its address, so `deltas_` must be a container whose
  // elements stay put when others are added or removed.
  Delta* self = &delta;
  delta.timer.emplace(
      TimerType::EngineGraphic, easeTime,
      [this, self] {
        RetireScope scope;
        // The amount is read before the removal, which destroys the change `self` points to along
        // with its timer. The total stays the same: base 100 with a finished change of 50 becomes
        // base 150 with none.
        base_ = static_cast<int32_t>(base_ + self->amount);
        deltas_.remove_if([self](const Delta& d) { return &d == self; });
        Report();
      },
      [this](TimerInfo&) { Step(); });
}

void IntEasingEffect::Step() { Report(); }

void IntEasingEffect::Report() {
  const auto ease = EasingFunction::GetEasingFunction(easeType);
  // The value shown is the base plus the eased part of each running change: base 100, 50 at half
  // progress and 30 just begun give 125 with linear easing. Without an easing function progress is
  // used as it is, and a change without a timer counts in full.
  double shown = base_;
  for (const Delta& d : deltas_) {
    const float p = d.timer ? d.timer->Progress() : 1.f;
    shown += static_cast<double>(d.amount) * (ease ? ease(0.f, 1.f, p) : p);
  }
  shown_ = static_cast<int32_t>(std::lround(shown));
  // False once the last change has finished, so listeners get a closing call with the exact
  // target.
  const bool animating = !deltas_.empty();
  for (const auto& [id, fn] : std::vector(changed_)) fn(shown_, animating);
}

int IntEasingEffect::AddChanged(Changed fn) {
  // Ids count upward and are not given out again after a removal; removing an id that is not in
  // the list does nothing.
  changed_.emplace_back(++lastId_, std::move(fn));
  return lastId_;
}

void IntEasingEffect::RemoveChanged(int id) {
  std::erase_if(changed_, [id](const auto& entry) { return entry.first == id; });
}

// --- VisibilityActivator ---

void VisibilityActivator::Serialize(platform::Archive& a) { a.Field("target", target); }

void VisibilityActivator::SetVisibility(float visibility) {
  platform::GameObject* object = target.Resolve(*this);
  // Anything above 0 counts as visible. SetActive is called just when the state differs, so
  // repeated calls with similar values cost nothing.
  if (object && object->ActiveSelf() != (visibility > 0.f)) object->SetActive(visibility > 0.f);
}

// --- ScoreEffect ---

void ScoreEffect::Serialize(platform::Archive& a) {
  a.Field("lifetimeMs", lifetimeMs).Field("riseSpeed", riseSpeed);
}

void ScoreEffect::Update() {
  const float dt = platform::Time::deltaTime;
  age_ += dt;
  platform::Transform& t = GetTransform();
  platform::Vector3 p = t.LocalPosition();
  p.y += riseSpeed * dt;
  t.SetLocalPosition(p);
  // At least one millisecond, so a lifetime of 0 or less cannot cause a division by zero.
  const float life = static_cast<float>(std::max(lifetimeMs, 1)) / 1000.f;
  const float left = std::clamp(1.f - age_ / life, 0.f, 1.f);
  for (auto* text : GetGameObject().GetComponentsInChildren<platform::TextMesh>()) {
    // Opaque for the first half of its life, then fading: with a life of 1 second, the alpha is 1
    // at 0.5 seconds and 0.5 at 0.75.
    text->color.a = std::min(1.f, left * 2.f);
  }
  if (age_ >= life) platform::Destroy(&GetGameObject());
}

// --- TextTemplate ---

void TextTemplate::Serialize(platform::Archive& a) { a.Field("onText", onText); }

void TextTemplate::SetTextValue(const std::string& text) {
  last_ = text;
  // The canvas text first; a map label in the world is a text mesh.
  if (auto* label = GetComponent<platform::Text>()) {
    label->SetText(text);
  } else if (auto* mesh = GetComponent<platform::TextMesh>()) {
    mesh->SetText(text);
  }
  // Invoked even when the object has neither kind of text, so the value can also be passed on to
  // other components.
  onText.Invoke(text);
}

// --- ComboView ---

void ComboView::Serialize(platform::Archive& a) {
  a.Field("timeIsUpProgress", timeIsUpProgress)
      .Field("comboMultiplierChanged", comboMultiplierChanged)
      .Field("comboMultiplierIncreased", comboMultiplierIncreased)
      .Field("comboMultiplierDecreased", comboMultiplierDecreased)
      .Field("comboTimerReseted", comboTimerReseted)
      .Field("comboTimeIsUp", comboTimeIsUp)
      .Field("comboProgressChanged", comboProgressChanged);
}

void ComboView::OnEnable() {
  EventManager::Subscribe<&ComboView::OnComboChanged>(this);
  EventManager::Subscribe<&ComboView::OnComboProgressChanged>(this);
  // Shows the current multiplier and progress at once, without the increased or decreased events
  // that belong to a real change.
  SyncComboState state;
  EventManager::SyncBroadcast(state);
  comboMultiplierChanged.Invoke(std::to_string(state.muiltplier));
  comboProgressChanged.Invoke(state.progress);
}

void ComboView::OnDisable() {
  EventManager::Unsubscribe<&ComboView::OnComboChanged>(this);
  EventManager::Unsubscribe<&ComboView::OnComboProgressChanged>(this);
}

void ComboView::OnComboChanged(const EvComboChanged& ev) {
  comboMultiplierChanged.Invoke(std::to_string(ev.comboMultiplier));
  // A timer reset is passed on just when the multiplier stayed the same; with a change, the
  // increase or decrease event stands for both.
  if (ev.changed) {
    if (ev.increased) {
      comboMultiplierIncreased.Invoke();
    } else {
      comboMultiplierDecreased.Invoke();
    }
  } else if (ev.timerReset) {
    comboTimerReseted.Invoke();
  }
}

void ComboView::OnComboProgressChanged(const EvComboProgressChanged& ev) {
  comboProgressChanged.Invoke(ev.progress);
  // Invoked for every progress event below the mark, not once on crossing it, so its listeners
  // must bear repeats.
  if (ev.progress < timeIsUpProgress) comboTimeIsUp.Invoke();
}

// --- ScoreDataProvider ---

void ScoreDataProvider::Serialize(platform::Archive& a) {
  TextTemplate::Serialize(a);
  a.Field("easingEffect", easingEffect).Field("animator", animator);
}

void ScoreDataProvider::OnEnable() {
  EventManager::Subscribe<&ScoreDataProvider::OnScoreChanged>(this);
  SyncScoreState state;
  EventManager::SyncBroadcast(state);
  if (auto* easing = easingEffect.Get<IntEasingEffect>(*this)) {
    // Reset comes before the listener is added, so enabling the view does not run Refresh and set
    // off the animator; the text is set directly below.
    easing->Reset(state.score);
    changedId_ = easing->AddChanged([this](int32_t value, bool animating) { Refresh(value, animating); });
  }
  SetTextValue(std::to_string(state.score));
}

void ScoreDataProvider::OnDisable() {
  EventManager::Unsubscribe<&ScoreDataProvider::OnScoreChanged>(this);
  // The listener captures `this`, and the easing effect may sit on another object that stays
  // enabled.
  if (auto* easing = easingEffect.Get<IntEasingEffect>(*this)) easing->RemoveChanged(changedId_);
  changedId_ = 0;
}

void ScoreDataProvider::OnScoreChanged(const EvScoreChanged& ev) {
  auto* easing = easingEffect.Get<IntEasingEffect>(*this);
  if (ev.score == 0 || !easing) {
    // A new level starts from nothing at once.
    SetTextValue(std::to_string(ev.score));
    if (easing) easing->Reset(ev.score);
    return;
  }
  easing->SetValue(ev.score);
}

void ScoreDataProvider::Refresh(int32_t value, bool /*animating*/) {
  SetTextValue(std::to_string(value));
  // Fires for each value the easing reports, so the effect is triggered again throughout a running
  // count.
  if (auto* a = animator.Get<platform::Animator>(*this)) a->SetTrigger("PlayEffect");
}

// --- StarEffect ---

void StarEffect::Serialize(platform::Archive& a) {
  a.Field("starIndex", starIndex).Field("animator", animator);
}

void StarEffect::OnEnable() {
  EventManager::Subscribe<&StarEffect::OnScoreChanged>(this);
  EventManager::Subscribe<&StarEffect::OnGameModeStatusChanged>(this);
}

void StarEffect::OnDisable() {
  EventManager::Unsubscribe<&StarEffect::OnScoreChanged>(this);
  EventManager::Unsubscribe<&StarEffect::OnGameModeStatusChanged>(this);
}

// A star with index 2 stays hidden at one star and shows at two or more.
void StarEffect::OnScoreChanged(const EvScoreChanged& ev) { Show(ev.starsCount >= starIndex); }

// Any change of game mode status hides the star; the next score event decides again.
void StarEffect::OnGameModeStatusChanged(const EvGameModeStatusChanged&) { Show(false); }

void StarEffect::Show(bool shown) {
  if (auto* a = animator.Get<platform::Animator>(*this)) a->SetBool("Show", shown);
}

// --- StarProgressBar ---

void StarProgressBar::Serialize(platform::Archive& a) {
  a.Field("visualProgressForStarsX3", visualProgressForStarsX3)
      .Field("visualProgressForStarsX5", visualProgressForStarsX5)
      .Field("bar", bar)
      .Field("is3StarsBar", is3StarsBar)
      .Field("is5StarsBar", is5StarsBar)
      .Field("headTransform", headTransform)
      .Field("animator", animator)
      .Field("easingEffect", easingEffect)
      .Field("OnValueChanged", OnValueChanged);
}

void StarProgressBar::OnEnable() {
  if (auto* easing = easingEffect.Get<IntEasingEffect>(*this)) {
    changedId_ = easing->AddChanged([this](int32_t score, bool animating) { OnScoreChanged(score, animating); });
  }
  SyncRequestProgressParams params;
  EventManager::SyncBroadcast(params);
  // The thresholds are copied once per enabling, so a level with other thresholds needs the bar
  // enabled again.
  scoresOrNull_.reset();
  if (params.scoreForEachStarsOrNull) scoresOrNull_ = *params.scoreForEachStarsOrNull;
  // With no thresholds, or a count other than 3 or 5, both events get false.
  is3StarsBar.Invoke(scoresOrNull_ && scoresOrNull_->size() == 3);
  is5StarsBar.Invoke(scoresOrNull_ && scoresOrNull_->size() == 5);
  EventManager::Subscribe<&StarProgressBar::OnSyncStarProgressBarHeadPosition>(this);
  SyncScoreState state;
  EventManager::SyncBroadcast(state);
  // Must follow the copying of the thresholds: without them Fill has no answer and the bar would
  // not be set.
  OnScoreChanged(state.score, false);
}

void StarProgressBar::OnDisable() {
  if (auto* easing = easingEffect.Get<IntEasingEffect>(*this)) easing->RemoveChanged(changedId_);
  changedId_ = 0;
  EventManager::Unsubscribe<&StarProgressBar::OnSyncStarProgressBarHeadPosition>(this);
}

void StarProgressBar::OnScoreChanged(int32_t score, bool animating) {
  UpdateView(static_cast<float>(score));
  if (auto* a = animator.Get<platform::Animator>(*this)) a->SetBool("Highlight", animating);
}

// Interpolates between the marks around the score. Thresholds 100, 200, 400 with marks 0.3, 0.6,
// 0.9 put a score of 150 halfway from 0.3 to 0.6, at 0.45.
std::optional<float> StarProgressBar::Fill(float score) const {
  if (!scoresOrNull_ || scoresOrNull_->empty()) return std::nullopt;
  const std::vector<int32_t>& thresholds = *scoresOrNull_;
  const std::vector<float>& marks =
      thresholds.size() == 3 ? visualProgressForStarsX3 : visualProgressForStarsX5;
  // Finds the first threshold not below the score, so a score of exactly 100 still belongs to the
  // first stretch and lands on its mark.
  size_t i = 0;
  while (i < thresholds.size() && !(score <= static_cast<float>(thresholds[i]))) ++i;
  const float previousThreshold = i == 0 ? 0.f : static_cast<float>(thresholds[i - 1]);
  const float previousMark = i == 0 ? 0.f : (i - 1 < marks.size() ? marks[i - 1] : 1.f);
  const float nextMark = i < marks.size() ? marks[i] : 1.f;
  // Past the last threshold the bar goes on towards 1 over a stretch as long as that threshold:
  // with 400 at mark 0.9, a score of 600 gives 0.95.
  const float nextThreshold =
      i < thresholds.size() ? static_cast<float>(thresholds[i]) : previousThreshold * 2.f;
  // Guards the division: a first threshold of 0 with a score of 0 leaves no stretch to measure.
  if (!(nextThreshold > previousThreshold)) return std::nullopt;
  return std::min(previousMark + (nextMark - previousMark) * (score - previousThreshold) /
                                     (nextThreshold - previousThreshold),
                  1.f);
}

void StarProgressBar::UpdateView(float score) {
  const auto fill = Fill(score);
  // Without an answer the bar keeps its last fill.
  if (!fill) return;
  OnValueChanged.Invoke(*fill);
  if (auto* image = bar.Get<platform::Image>(*this)) image->SetFillAmount(*fill);
}

void StarProgressBar::OnSyncStarProgressBarHeadPosition(SyncStarProgressBarHeadPosition& request) {
  // Without a head object the request goes back as it came.
  if (platform::GameObject* head = headTransform.Resolve(*this)) {
    request.headPosition = head->GetTransform().Position();
  }
}

// --- StarsCounter ---

void StarsCounter::Serialize(platform::Archive& a) {
  a.Field("starsProgressInCase", starsProgressInCase);
}

void StarsCounter::OnEnable() {
  EventManager::Subscribe<&StarsCounter::OnLevelStatsChanged>(this);
  Refresh();
}

void StarsCounter::OnDisable() { EventManager::Unsubscribe<&StarsCounter::OnLevelStatsChanged>(this); }

void StarsCounter::Refresh() {
  // The chapter is asked for first, because its case decides whose stars the second request
  // counts.
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  SyncCaseStarsStats earned;
  earned.caseId = chapter.caseId;
  EventManager::SyncBroadcast(earned);
  // A level played from its file has no case to count the stars of.
  const int32_t total =
      chapter.caseId == CaseId::LevelEditor
          ? 0
          : GameConfigController::Current().GetConfig().GetTotalStarCountForCase(chapter.caseId);
  starsProgressInCase.Invoke(std::to_string(earned.starsCount) + "/" + std::to_string(total));
}

void StarsCounter::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  // A result without stars cannot raise the count, so the refresh is skipped.
  if (ev.stats.stars >= 1) Refresh();
}

// --- LevelTimerView ---

void LevelTimerView::Serialize(platform::Archive& a) {
  a.Field("secondsLeftForNotify", secondsLeftForNotify)
      .Field("secondsLeftForTimeIsUp", secondsLeftForTimeIsUp)
      .Field("timerText", timerText)
      .Field("timerProgress", timerProgress)
      .Field("timerIncreased", timerIncreased)
      .Field("timerNotify", timerNotify)
      .Field("timeIsUp", timeIsUp)
      .Field("timerSpeed", timerSpeed);
}

std::string LevelTimerView::TimeText(int64_t timeLeftMs) {
  // Rounds up, so the clock reads 0:00 only when no time is left: 1 ms shows 0:01 and 59001 ms
  // shows 1:00. Negative times show 0:00.
  const int64_t seconds = std::max<int64_t>(0, (timeLeftMs + 999) / 1000);
  return Format("{0}:{1:D2}", seconds / 60, seconds % 60);
}

void LevelTimerView::OnEnable() {
  EventManager::Subscribe<&LevelTimerView::OnLevelTimeChanged>(this);
  EventManager::Subscribe<&LevelTimerView::OnSyncLevelTimer>(this);
  EventManager::Subscribe<&LevelTimerView::OnToggleGameTimer>(this);
  SyncLevelTime time;
  // If the request does not succeed, the view stays as it is until the first time event.
  if (EventManager::SyncBroadcast(time).success) {
    UpdateView(time.timeLeftInMS, time.timeToCompleteInMS);
  }
}

void LevelTimerView::OnDisable() {
  EventManager::Unsubscribe<&LevelTimerView::OnLevelTimeChanged>(this);
  EventManager::Unsubscribe<&LevelTimerView::OnSyncLevelTimer>(this);
  EventManager::Unsubscribe<&LevelTimerView::OnToggleGameTimer>(this);
}

void LevelTimerView::OnLevelTimeChanged(const EvLevelTimeChanged& ev) {
  UpdateView(ev.timeLeft, ev.timeToComplete);
  if (ev.timeIncreased) timerIncreased.Invoke();
}

void LevelTimerView::OnToggleGameTimer(const EvToggleGameTimer& ev) {
  // Started again, the next update sets the speed.
  if (!ev.enabled) timerSpeed.Invoke(0.f);
}

void LevelTimerView::UpdateView(int64_t timeLeft, int64_t timeToComplete) {
  timerText.Invoke(TimeText(timeLeft));
  // Without a time limit, speed and progress are not reported at all.
  if (timeToComplete > 0) {
    const auto limit = static_cast<double>(timeToComplete);
    // The share of the limit that passes in one second: about 0.0167 for 60000 ms.
    timerSpeed.Invoke(static_cast<float>(1000.0 / limit));
    // Progress is the time used, not the time left: 45000 ms left of 60000 gives 0.25.
    timerProgress.Invoke(static_cast<float>(
        std::clamp((limit - static_cast<double>(timeLeft)) / limit, 0.0, 1.0)));
  }
  // Sent at every update with the current answer. The mark itself is not yet up: at 10 seconds,
  // 10000 ms gives false and 9999 gives true.
  timeIsUp.Invoke(timeLeft < static_cast<int64_t>(secondsLeftForTimeIsUp) * 1000);
  for (const int32_t s : secondsLeftForNotify) {
    const int64_t at = static_cast<int64_t>(s) * 1000;
    // Notifies when the mark lies between the previous time and the new one: 10500 ms then 9980
    // passes 10000. After added time the new value is the larger, so no mark can match.
    if (lastTimeLeft >= at && at >= timeLeft) timerNotify.Invoke();
  }
  lastTimeLeft = timeLeft;
}

// Hands out a pointer to this view's own transform, to be used no longer than the view exists.
void LevelTimerView::OnSyncLevelTimer(SyncLevelTimer& request) { request.view = &GetTransform(); }

}  // namespace tc
