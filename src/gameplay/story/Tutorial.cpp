/*
 * Turns a chapter's tutorial data into a tree of commands and runs it. On start the controller
 * drops tutorials whose skip rule already holds and puts a sequence of due showings for each of
 * the others into one parallel group, so several can wait at once for the same view. A showing
 * goes from Initial through Wait to Active and then queues its steps on an executor of its own;
 * each step hands its description to the view and waits for its deactivation rule. Condition
 * callbacks lead back into ValidateState, and finished commands report upwards through
 * ValidateCompletion. Teardown disposes the executors first, so that an interrupted showing gives
 * back the view and the back key.
 */
#include "gameplay/story/Tutorial.h"

#include <algorithm>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "gameplay/story/TutorialView.h"
#include "platform/engine/Engine.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdSequence.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

void ReadConditions(platform::Archive& a, const char* key, std::vector<ConditionDesc>& out) {
  // Conditions are parsed on reading and skipped on writing. A missing key leaves the list
  // untouched, which for a fresh description means empty.
  if (!a.IsReading()) return;
  const platform::Json* raw = a.Raw(key);
  if (!raw) return;
  try {
    // A parse error becomes an archive failure under this key, so the report names the field it
    // came from.
    out = ReadConditionDescs(*raw);
  } catch (const std::exception& e) {
    a.Fail(key, e.what());
  }
}

// Stands in for a rule that could not be built: it never holds.
class ConditionNever : public ConditionBase {
 public:
  bool Completed() const override { return false; }
};

}  // namespace

void TutorialAnchorDesc::Serialize(platform::Archive& a) {
  a.Field("anchor", anchor)
      .Field("arrowDir", arrowDir)
      .Field("showGlow", showGlow)
      .Field("maskType", maskType)
      .Field("state", state);
}

void TutorialStepDesc::Serialize(platform::Archive& a) {
  a.Field("delayOnStartInMS", delayOnStartInMS)
      .Field("align", align)
      .Field("textId", textId)
      .Field("emotion", emotion)
      .Field("parametersSource", parametersSource)
      .Field("anchors", anchors)
      .Field("showFader", showFader)
      .Field("switchExpression", switchExpression)
      .Field("deactivationExpression", deactivationExpression)
      .Field("sortingLayerName", sortingLayerName)
      .Field("sortingOrder", sortingOrder);
  ReadConditions(a, "switchConditions", switchConditions);
  ReadConditions(a, "deactivationConditions", deactivationConditions);
}

void TutorialDesc::Serialize(platform::Archive& a) {
  a.Field("id", id)
      .Field("repeatsCount", repeatsCount)
      .Field("skipExpression", skipExpression)
      .Field("activationExpression", activationExpression)
      .Field("steps", steps);
  ReadConditions(a, "skipConditions", skipConditions);
  ReadConditions(a, "activationConditions", activationConditions);
}

TutorialSettings TutorialSettings::Read(const platform::Json& j) {
  TutorialSettings settings;
  platform::FromJson(j, settings, "TutorialSettings");
  return settings;
}

std::string TutorialTrackingName(TutorialId id, int32_t step) {
  return Format("tutorial_{0}_step_{1}", id, step);
}

// Clamped at zero, since the result is used as a loop count: repeatsCount 3 with showsCount 1
// gives 2, while 1 with 3 gives max(0, -2) = 0.
int32_t TutorialShowingsDue(const TutorialDesc& desc, int32_t showsCount) {
  return std::max(0, desc.repeatsCount - showsCount);
}

std::unique_ptr<ConditionBase> BuildTutorialCondition(const std::string& expression,
                                                      const std::vector<ConditionDesc>& conditions,
                                                      ConditionBase::ChangeCallback callback,
                                                      const char* what) {
  ExpressionBuild built = ConditionBuilder::Build(expression, conditions, std::move(callback));
  if (built.status == ExpressionBuild::Status::Built) return std::move(built.root);
  // Null stands for having no rule. Activation and deactivation take it as already holding and
  // skip takes it as not holding, so callers test the pointer before the condition.
  if (built.status == ExpressionBuild::Status::Empty) return nullptr;
  LogTemplate::WarningFormat("Tutorial {0} expression \"{1}\" gives no condition; it never holds",
                             what, expression);
  return std::make_unique<ConditionNever>();
}

// ---- CmdShowTutorial ----

CmdShowTutorial::CmdShowTutorial(TutorialDesc desc, TutorialView* view)
    : desc_(std::move(desc)), view_(view) {}

// Covers a command destroyed without an explicit Dispose; after an earlier one, disposed_ makes
// this call return at once.
CmdShowTutorial::~CmdShowTutorial() { Dispose(); }

void CmdShowTutorial::Execute(Executor& executor) {
  // Stored before the first validation, because a skip rule that already holds completes the
  // command inside this call and BecomeComplete reports through the pointer.
  executor_ = &executor;
  if (!desc_.skipExpression.empty()) {
    skipConditionOrNull_ = BuildTutorialCondition(desc_.skipExpression, desc_.skipConditions,
                                                  [this](bool) { ValidateState(); }, "skip");
  }
  ValidateState();
}

// Repeats the state switch until a pass changes nothing, so one call can carry a showing through
// several states. With no expressions and a free view, the first pass goes from Initial to Wait,
// the second from Wait to Active, and the third changes nothing and ends the loop.
void CmdShowTutorial::ValidateState() {
  // The validating_ flag drops calls that come from a condition's callback while the loop runs, so
  // one transition cannot start inside another.
  if (disposed_ || validating_) return;
  validating_ = true;
  for (bool changed = true; changed && !disposed_;) {
    changed = false;
    const State before = state_;
    switch (state_) {
      case State::Initial:
        if (skipConditionOrNull_ && skipConditionOrNull_->Completed()) {
          BecomeComplete();
          break;
        }
        LogUtils::LogTraceTealFormat("Tutorial step {0} initialized ", desc_.id);
        if (activationConditionOrNull_) activationConditionOrNull_->Dispose();
        // Built after the skip test, so a tutorial skipped on its first pass creates no activation
        // condition.
        activationConditionOrNull_ =
            BuildTutorialCondition(desc_.activationExpression, desc_.activationConditions,
                                   [this](bool) { ValidateState(); }, "activation");
        state_ = State::Wait;
        break;
      case State::Wait: {
        if (skipConditionOrNull_ && skipConditionOrNull_->Completed()) {
          BecomeComplete();
          break;
        }
        TutorialView* view = view_.Get();
        // A visible view belongs to another showing and holds this one back. A missing view does
        // not: the showing still becomes active and its steps run without drawing.
        if (Holds(activationConditionOrNull_) && !(view && view->Visible())) BecomeActive();
        break;
      }
      case State::Active:
      case State::Complete:
        break;
      default:
        LogTemplate::WarningFormat("Unknown state {0}", static_cast<int32_t>(state_));
        break;
    }
    // Complete is final, so reaching it asks for no further pass.
    changed = state_ != before && state_ != State::Complete;
  }
  validating_ = false;
}

// Queues the whole showing in one go: lock the back key, then for each step a started milestone,
// the step itself, a completed milestone and a log line, and at the end the completion event, the
// unlock and BecomeComplete.
void CmdShowTutorial::BecomeActive() {
  LogUtils::LogTraceTealFormat("Tutorial step {0} activated ", desc_.id);
  // Set before anything is queued; if the last command were to finish within this call, a later
  // assignment would overwrite its Complete.
  state_ = State::Active;
  if (activationConditionOrNull_) activationConditionOrNull_->Dispose();
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { SetBackKeyLocked(true); }));
  const int32_t n = static_cast<int32_t>(desc_.steps.size());
  for (int32_t i = 0; i < n; ++i) {
    // Tracking names count from 1 while the log line below prints i as it is, so the first step is
    // step_1 in tracking and step 0 in the log.
    const std::string name = TutorialTrackingName(desc_.id, i + 1);
    executorInternal_.AddCommand(
        flow::Milestone(Format("tutorial_{0}_{1}_started", desc_.id, i + 1)));
    // The view stays up between steps and is told to hide after the one where i == n - 1. With an
    // empty step list nothing is shown and the queue goes straight to the completion event.
    executorInternal_.AddCommand(std::make_unique<CmdShowTutorialStep>(
        view_.Get(), desc_.steps[static_cast<size_t>(i)], i == n - 1, name));
    executorInternal_.AddCommand(
        flow::Milestone(Format("tutorial_{0}_{1}_completed", desc_.id, i + 1)));
    executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([id = desc_.id, i] {
      LogUtils::LogTraceFormat(std::string_view("cyan"), "Tutorial {0} step {1} completed.", id, i);
    }));
  }
  executorInternal_.AddCommand(CmdEvent::Broadcast(EvTutorialCompleted{desc_.id}));
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { SetBackKeyLocked(false); }));
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { BecomeComplete(); }));
}

// Reached from a skip rule that holds or from the last queued command of an active showing.
void CmdShowTutorial::BecomeComplete() {
  state_ = State::Complete;
  if (skipConditionOrNull_) skipConditionOrNull_->Dispose();
  if (activationConditionOrNull_) activationConditionOrNull_->Dispose();
  if (completed_) return;
  // Raised before the executor looks, because Completed() reads this flag and would otherwise
  // still say unfinished.
  completed_ = true;
  if (executor_) executor_->ValidateCompletion();
}

// Broadcasts on a change alone, which keeps locks and unlocks paired: Dispose can ask for false
// after the queued unlock has run without sending a second release.
void CmdShowTutorial::SetBackKeyLocked(bool locked) {
  if (backKeyLocked_ == locked) return;
  backKeyLocked_ = locked;
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, locked});
}

void CmdShowTutorial::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Cleared before the rest is torn down, so nothing that happens during teardown can report a
  // completion.
  executor_ = nullptr;
  if (skipConditionOrNull_) skipConditionOrNull_->Dispose();
  if (activationConditionOrNull_) activationConditionOrNull_->Dispose();
  // Goes before the view is aborted, so that no queued step can show something on it afterwards.
  executorInternal_.Dispose();
  // Gone in the middle: what the showing took is given back here, not by its own later steps.
  if (state_ == State::Active) {
    // Restricted to the active state because the view is shared: a showing still in Wait would
    // close a tutorial that another one has up, and a completed one has already asked for a normal
    // hide.
    if (TutorialView* view = view_.Get()) view->Abort();
  }
  SetBackKeyLocked(false);
}

// ---- CmdShowTutorialStep ----

CmdShowTutorialStep::CmdShowTutorialStep(TutorialView* view, TutorialStepDesc step,
                                         bool hideViewOnComplete,
                                         std::string tutorialEventTrackingName)
    : view_(view),
      step_(std::move(step)),
      hideViewOnComplete_(hideViewOnComplete),
      tutorialEventTrackingName_(std::move(tutorialEventTrackingName)) {}

CmdShowTutorialStep::~CmdShowTutorialStep() { Dispose(); }

void CmdShowTutorialStep::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  deactivationConditionOrNull_ =
      BuildTutorialCondition(step_.deactivationExpression, step_.deactivationConditions,
                             [this](bool) { ValidateState(); }, "deactivation");
  // The announcement and Show come before the direct check below, so a step with no deactivation
  // rule is still announced and handed to the view before it completes.
  EventManager::Broadcast(EvTutorialStepActivated{tutorialEventTrackingName_});
  if (TutorialView* view = view_.Get()) view->Show(step_);
  ValidateState();
}

void CmdShowTutorialStep::ValidateState() {
  if (completed_ || !executorOrNull_) return;
  if (deactivationConditionOrNull_ && !deactivationConditionOrNull_->Completed()) return;
  // Set before the hide and the report, so a callback caused by either returns at the first test
  // instead of finishing the step twice.
  completed_ = true;
  if (hideViewOnComplete_) {
    if (TutorialView* view = view_.Get()) view->Hide();
  }
  Executor* executor = executorOrNull_;
  // Kept as the last statement: the executor may drop a completed command here, so no member is
  // read afterwards.
  executor->ValidateCompletion();
}

// Leaves the view alone, since the showing that owns the step decides whether to abort it. The
// cleared pointer makes late callbacks return early.
void CmdShowTutorialStep::Dispose() {
  executorOrNull_ = nullptr;
  if (deactivationConditionOrNull_) deactivationConditionOrNull_->Dispose();
}

// ---- TutorialController ----

TutorialController::~TutorialController() {
  RetireScope scope;
  executor_.Dispose();
}

void TutorialController::Serialize(platform::Archive& a) {
  a.Field("view", view).Field("viewTemplate", viewTemplate);
}

void TutorialController::OnEnable() {
  EventManager::Subscribe<&TutorialController::OnCheatsChanged>(this);
}

void TutorialController::OnDisable() {
  EventManager::Unsubscribe<&TutorialController::OnCheatsChanged>(this);
}

// The answer is written into the struct by a listener; if none responds, its initial value is
// returned.
bool TutorialController::SkipCheatOn() {
  SyncCheatState cheat;
  cheat.id = CheatId::SkipTutorials;
  return EventManager::SyncBroadcast(cheat).active;
}

void TutorialController::Start() {
  SyncEditorModeOptions tool;
  EventManager::SyncBroadcast(tool);
  SyncTutorialSettings request;
  EventManager::SyncBroadcast(request);
  if (tool.enabled || SkipCheatOn() || !request.settings) {
    // Destruction waits for the end of the frame, so the flag keeps a cheat change arriving before
    // then from tearing things down again.
    leaving_ = true;
    platform::Destroy(&GetGameObject());
    return;
  }
  TutorialSettings settings;
  // A read error is logged and removes the controller, so a partly read list is not run.
  try {
    settings = TutorialSettings::Read(*request.settings);
  } catch (const std::exception& e) {
    LogUtils::LogErrorFormat("TutorialController: the chapter's tutorials cannot be read: {0}",
                             e.what());
    leaving_ = true;
    platform::Destroy(&GetGameObject());
    return;
  }
  auto* tutorialView = view.Get<TutorialView>(*this);
  if (!tutorialView && !viewTemplate.Path().empty()) {
    if (auto made = viewTemplate.Get()) {
      // A view named in the data comes first and the template is the fallback. The made object is
      // remembered so that OnDestroy removes it, while a named view is left in place.
      madeView_ = platform::Instantiate(made);
      tutorialView = madeView_.Get() ? madeView_->GetComponent<TutorialView>() : nullptr;
    }
  }
  // Not fatal: the commands check the view before each use, so tutorials still activate, complete
  // and send their events.
  if (!tutorialView) LogTemplate::Warning("TutorialController: no tutorial view");
  auto group = std::make_unique<CmdParallel>();
  for (TutorialDesc& desc : settings.tutorials) {
    SyncTutorialStats stats;
    stats.id = desc.id;
    EventManager::SyncBroadcast(stats);
    // Without stats the number of earlier showings is unknown, so the tutorial is left out.
    if (!stats.stats) continue;
    const int32_t due = TutorialShowingsDue(desc, stats.stats->showsCount);
    if (!desc.skipExpression.empty()) {
      // A one-time check with no callback. Each showing builds its own skip condition later, to
      // catch a rule that begins to hold while it waits.
      std::unique_ptr<ConditionBase> skip =
          BuildTutorialCondition(desc.skipExpression, desc.skipConditions, nullptr, "skip");
      const bool holds = skip && skip->Completed();
      if (skip) skip->Dispose();
      if (holds) {
        // A skipped tutorial sends one completion for each showing still due: repeatsCount 3 with
        // showsCount 1 sends two.
        for (int32_t i = 0; i < due; ++i) EventManager::Broadcast(EvTutorialCompleted{desc.id});
        continue;
      }
    }
    auto showings = std::make_unique<CmdSequence>();
    // Each showing gets its own copy of the description and the same view. With nothing due the
    // sequence stays empty.
    for (int32_t i = 0; i < due; ++i) showings->Add<CmdShowTutorial>(desc, tutorialView);
    group->AddCommand(std::move(showings));
  }
  RetireScope scope;
  // Handed over after the loop, so no tutorial starts while the others are still being prepared.
  executor_.AddCommand(std::move(group));
}

void TutorialController::OnCheatsChanged(const EvCheatsChanged&) {
  // Switching the cheat off is ignored here, as is a change that arrives when the controller is
  // already on its way out.
  if (leaving_ || !SkipCheatOn()) return;
  leaving_ = true;
  // At once, not at the end of the frame: the running step lets go of the screen now.
  RetireScope scope;
  executor_.Dispose();
  platform::Destroy(&GetGameObject());
}

void TutorialController::OnDestroy() {
  RetireScope scope;
  // Disposed while the made view still exists, so an active showing can abort it properly.
  executor_.Dispose();
  if (platform::GameObject* made = madeView_.Get()) platform::Destroy(made);
}

}  // namespace tc
