/*
 * Carries out the story objects' steps and reports each one's completion. An activation acts at
 * once, waits for an event, or queues commands on the object's own executor; these paths end in
 * CompleteAndDestroy. Kinds that need other parts of the scene to act broadcast EvPromoteStoryLine
 * with the state they were given. Waiting code subscribes before it broadcasts, because the answer
 * may arrive during the broadcast itself.
 */
#include "gameplay/story/StoryObjects.h"

#include <memory>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "ui/CmdWindow.h"
#include "ui/Window.h"

namespace tc {

namespace {

CommandPtr Action(std::function<void()> f) { return std::make_unique<CmdInvokeAction<>>(std::move(f)); }

// The callback still uses the object after Destroy was called, so this relies on Destroy leaving
// it alive until the callback returns.
void CompleteAndDestroy(StoryObjectBase& object, const std::function<void()>& markComplete) {
  platform::Destroy(&object.GetGameObject());
  markComplete();
}

// What the case-selection request did: put the window on the stack, or find it there already.
struct SelectCaseRequest {
  // The flags are never both true. Both false means that the request put no window on the stack.
  bool alreadyOpen = false;
  bool openingStarted = false;
};

// Waits for the next window to finish opening. When the request it follows began to open
// nothing (case selection already open, or it cannot open) nothing will come: it completes at
// once. A window that began to open is still opening now: its end is the one waited for.
class CmdWaitNextWindowOpened : public ICommand {
 public:
  explicit CmdWaitNextWindowOpened(std::shared_ptr<const SelectCaseRequest> request) : request_(std::move(request)) {}
  ~CmdWaitNextWindowOpened() override { Unsubscribe(); }
  void Execute(Executor& executor) override {
    // Read here and not in the constructor, because the command queued before this one fills the
    // request only when it runs.
    if (!request_->openingStarted) {
      if (request_->alreadyOpen) {
        LogUtils::LogInfo("StoryObjectSelectCase: case selection is open already; going on");
      } else {
        StoryWarning("StoryObjectSelectCase: no window opened for case selection; going on");
      }
      // Set before the executor is told, so that Completed() already answers true when it checks.
      completed_ = true;
      executor.ValidateCompletion();
      return;
    }
    executorOrNull_ = &executor;
    EventManager::Subscribe<&CmdWaitNextWindowOpened::OnWindowOpened>(this);
    subscribed_ = true;
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {
    Unsubscribe();
    executorOrNull_ = nullptr;
  }

 private:
  // The event's window is not compared: whichever window opens next ends the wait.
  void OnWindowOpened(const EvWindowOpened&) {
    RetireScope scope;
    Unsubscribe();
    completed_ = true;
    // The pointer is cleared before the call, so this command cannot notify the executor twice,
    // even if the call leads back here.
    if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
  }
  void Unsubscribe() {
    if (subscribed_) EventManager::Unsubscribe<&CmdWaitNextWindowOpened::OnWindowOpened>(this);
    subscribed_ = false;
  }
  // Shared with the command that fills it, so it stays valid whichever of the two is destroyed
  // first.
  std::shared_ptr<const SelectCaseRequest> request_;
  Executor* executorOrNull_ = nullptr;
  bool subscribed_ = false;
  bool completed_ = false;
};

bool SelectCaseStacked() {
  SyncIsWindowOpened open;
  open.id = WindowID::SelectCase;
  return EventManager::SyncBroadcast(open).opened;
}

// Broadcasts the case-selection request and notes whether it put the window on the stack: the
// window begins to open there and announces it a frame later, when it starts.
class CmdToggleSelectCase : public ICommand {
 public:
  explicit CmdToggleSelectCase(std::shared_ptr<SelectCaseRequest> request) : request_(std::move(request)) {}
  void Execute(Executor& executor) override {
    request_->alreadyOpen = SelectCaseStacked();
    EventManager::Broadcast(EvToggleSelectCase{});
    // The stack is checked before and after the broadcast. Absent then present gives
    // openingStarted, and the next command waits; present before gives alreadyOpen, and it goes on
    // at once; absent both times leaves both false, and it goes on with a warning.
    request_->openingStarted = !request_->alreadyOpen && SelectCaseStacked();
    completed_ = true;
    executor.ValidateCompletion();
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  std::shared_ptr<SelectCaseRequest> request_;
  bool completed_ = false;
};

}  // namespace

// --- Dialog ---

const DialogConfig* StoryObjectDialog::Config() const {
  // Looked up on first need, so the const queries also work before Awake. A null result is not
  // kept: the next call looks again.
  if (!cfg_) cfg_ = GetComponent<DialogConfig>();
  return cfg_;
}

void StoryObjectDialog::Awake() { Config(); }

void StoryObjectDialog::OnEnable() { EventManager::Subscribe<&StoryObjectDialog::OnDialogShown>(this); }
void StoryObjectDialog::OnDisable() { EventManager::Unsubscribe<&StoryObjectDialog::OnDialogShown>(this); }

int32_t StoryObjectDialog::StepsCount() const {
  const DialogConfig* cfg = Config();
  return cfg ? static_cast<int32_t>(cfg->steps.size()) : 0;
}

CameraMarkerDesc StoryObjectDialog::InitialCameraPosition() const {
  const DialogConfig* cfg = Config();
  if (!cfg || !cfg->overrideCamera || cfg->steps.empty()) return {};
  const int32_t index = cfg->steps.front().cameraIndex;
  // The index comes from data and may point outside the list: with two markers, 0 and 1 are used,
  // while -1 and 2 give the default description.
  if (index < 0 || static_cast<size_t>(index) >= cfg->cameraMarkers.size()) return {};
  return cfg->cameraMarkers[static_cast<size_t>(index)];
}

void StoryObjectDialog::Activate(CmdShowStoryObject&, const StoryLineState& state) {
  const DialogConfig* cfg = Config();
  if (!cfg) {
    // With no config there is no dialog to wait for, so the object completes at once and does not
    // hold up the story line.
    StoryWarning("Dialog not found for story point {0} {1}", state.levelId, state.type);
    Complete();
    return;
  }
  // Set before the broadcast, so that a dialog reported as shown during it is not missed.
  waiting_ = true;
  EventManager::Broadcast(EvShowDialog{*cfg, state});
}

void StoryObjectDialog::OnDialogShown(const EvDialogShown& ev) {
  const DialogConfig* cfg = Config();
  // Dialogs with another id, and repeats after the first match, are ignored.
  if (!waiting_ || !cfg || !(ev.id == cfg->id)) return;
  waiting_ = false;
  Complete();
}

void StoryObjectDialog::Complete() {
  CompleteAndDestroy(*this, [this] { MarkComplete(); });
}

// --- Cut scene ---

void StoryObjectCutScene::Serialize(platform::Archive& a) {
  a.Field("stepsCount", stepsCount).Field("disableLocation", disableLocation);
}

void StoryObjectCutScene::Activate(CmdShowStoryObject&, const StoryLineState& state) {
  // Subscribed before the story line is promoted, so that a cut scene ending during that broadcast
  // is still noticed.
  EventManager::Subscribe<&StoryObjectCutScene::OnCutSceneComplete>(this);
  subscribed_ = true;
  if (disableLocation) EventManager::Broadcast(EvToggleLocation{false});
  EventManager::Broadcast(EvPromoteStoryLine{state});
}

void StoryObjectCutScene::OnCutSceneComplete(const EvCutSceneComplete&) {
  if (!subscribed_) return;
  // Pairs with the toggle in Activate, under the same condition, and comes before completion, so
  // the location is back on when the story moves on.
  if (disableLocation) EventManager::Broadcast(EvToggleLocation{true});
  EventManager::Unsubscribe<&StoryObjectCutScene::OnCutSceneComplete>(this);
  subscribed_ = false;
  LogUtils::LogInfo("Cut scene completed");
  CompleteAndDestroy(*this, [this] { MarkComplete(); });
}

// An object destroyed before its cut scene ends must leave the event manager, which would
// otherwise call a dead object.
void StoryObjectCutScene::OnDestroy() {
  if (subscribed_) EventManager::Unsubscribe<&StoryObjectCutScene::OnCutSceneComplete>(this);
  subscribed_ = false;
}

// --- Kinds with their own executor ---

void StoryObjectWithExecutor::OnDestroy() {
  // Whatever is still queued goes, and a destroyed object never completes its command.
  RetireScope scope;
  ForgetCommand();
  executor_.Dispose();
}

// The queued action holds a plain pointer to this object. OnDestroy disposes of the executor, so
// the action does not outlive it.
void StoryObjectWithExecutor::QueueCompletion() {
  executor_.AddCommand(Action([this] { CompleteAndDestroy(*this, [this] { MarkComplete(); }); }));
}

void StoryObjectTrigger::Activate(CmdShowStoryObject&, const StoryLineState& state) {
  RetireScope scope;
  // Starts at the step in the given state, so a story line can resume midway: step 1 of 3 queues
  // waits for steps 1 and 2. At step 3 nothing is waited for and only the completion is queued.
  for (int32_t s = state.storyObjectStep; s < stepsCount; ++s) {
    executor_.AddCommand(std::make_unique<CmdWaitStoryObjectsCompletion>(
        StoryLineState(state.levelId, state.type, state.storyObjectIndex, s, false)));
  }
  QueueCompletion();
}

void StoryObjectWindow::Activate(CmdShowStoryObject&, const StoryLineState& state) {
  RetireScope scope;
  // Queued ahead of the window, so the story line is promoted before the window is asked for.
  executor_.AddCommand(CmdEvent::Broadcast(EvPromoteStoryLine{state}));
  executor_.AddCommand(CmdWindow::Show(id, true));
  QueueCompletion();
}

void StoryObjectToggleUI::Activate(CmdShowStoryObject&, const StoryLineState& state) {
  RetireScope scope;
  executor_.AddCommand(CmdEvent::Broadcast(EvPromoteStoryLine{state}));
  // The two flags choose one of four commands: enable false with waitCompletion true, for example,
  // hides the group with its animation.
  if (enable) {
    executor_.AddCommand(waitCompletion ? CmdToggleUI::ShowUIWithAnimation(ui) : CmdToggleUI::ShowUI(ui));
  } else {
    executor_.AddCommand(waitCompletion ? CmdToggleUI::HideUIWithAnimation(ui) : CmdToggleUI::HideUI(ui));
  }
  QueueCompletion();
}

void StoryObjectSelectCase::Activate(CmdShowStoryObject&, const StoryLineState&) {
  RetireScope scope;
  // One request serves both commands, and their order matters: the first writes the flags that the
  // second reads.
  auto request = std::make_shared<SelectCaseRequest>();
  executor_.AddCommand(std::make_unique<CmdToggleSelectCase>(request));
  executor_.AddCommand(std::make_unique<CmdWaitNextWindowOpened>(request));
  QueueCompletion();
}

void StoryObjectGameFlag::Activate(CmdShowStoryObject&, const StoryLineState&) {
  // The flag can only be set to true here, and the object completes within the same call.
  EventManager::Broadcast(EvSetVariable<bool>{flag, true});
  CompleteAndDestroy(*this, [this] { MarkComplete(); });
}

void StoryObjectDeactivateFeature::Activate(CmdShowStoryObject&, const StoryLineState&) {
  EventManager::Broadcast(EvDeactivateLevelFeatures{});
  CompleteAndDestroy(*this, [this] { MarkComplete(); });
}

// --- Wait ---

CmdWaitStoryObjectsCompletion::~CmdWaitStoryObjectsCompletion() {
  if (subscribed_) EventManager::Unsubscribe<&CmdWaitStoryObjectsCompletion::OnStoryObjectTriggered>(this);
}

void CmdWaitStoryObjectsCompletion::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  EventManager::Subscribe<&CmdWaitStoryObjectsCompletion::OnStoryObjectTriggered>(this);
  subscribed_ = true;
  EventManager::Broadcast(EvPromoteStoryLine{state_});
  // Objects of the step may report their start during the broadcast. If none is pending after it,
  // nothing is left to wait for. The completed_ check covers those that started and finished
  // within it.
  if (pendingObjects_ == 0 && !completed_) Complete();
}

void CmdWaitStoryObjectsCompletion::Dispose() {
  if (subscribed_) EventManager::Unsubscribe<&CmdWaitStoryObjectsCompletion::OnStoryObjectTriggered>(this);
  subscribed_ = false;
  executorOrNull_ = nullptr;
}

void CmdWaitStoryObjectsCompletion::OnStoryObjectTriggered(const EvStoryObjectTriggered& ev) {
  const StoryLineState& s = ev.state;
  if (completed_ || !(s.levelId == state_.levelId) || s.type != state_.type ||
      s.storyObjectIndex != state_.storyObjectIndex || s.storyObjectStep != state_.storyObjectStep) {
    return;
  }
  // Two starts bring the count to 2, the first finish to 1, and the second to 0, which ends the
  // wait. A finish with no start before it gives -1, is raised to 0 and also ends the wait.
  pendingObjects_ += ev.completed ? -1 : 1;
  if (pendingObjects_ < 0) pendingObjects_ = 0;
  if (pendingObjects_ == 0) Complete();
}

// The subscription stays until Dispose or destruction; events arriving in between are dropped by
// the completed_ check.
void CmdWaitStoryObjectsCompletion::Complete() {
  RetireScope scope;
  completed_ = true;
  if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
}

void RegisterStoryObjects() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<DialogConfig>("DialogConfig");
  r.Register<StoryObjectDialog>("StoryObjectDialog");
  r.Register<StoryObjectCutScene>("StoryObjectCutScene");
  r.Register<StoryObjectTrigger>("StoryObjectTrigger");
  r.Register<StoryObjectWindow>("StoryObjectWindow");
  r.Register<StoryObjectToggleUI>("StoryObjectToggleUI");
  r.Register<StoryObjectSelectCase>("StoryObjectSelectCase");
  r.Register<StoryObjectGameFlag>("StoryObjectGameFlag");
  r.Register<StoryObjectDeactivateFeature>("StoryObjectDeactivateFeature");
}

}  // namespace tc
