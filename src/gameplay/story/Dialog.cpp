/*
 * Plays story dialogs one line at a time and reports when each is over. CmdShowDialog broadcasts
 * EvShowDialog; the controller queues the background, the music and one command that makes a view
 * and hands it a completion callback. The view walks through its lines on taps, and closing it
 * calls that callback, which lets the command's inner queue restore music and map and broadcast
 * EvDialogShown. The waiting CmdShowDialog recognises its dialog by id in that event and
 * completes. Each stage depends on the one before it to report back, so a lost callback or event
 * holds up what is queued behind it.
 */
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogTap.h"

#include <algorithm>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/Heroes.h"
#include "platform/engine/Engine.h"
#include "platform/present/Animator.h"
#include "platform/present/TapDriver.h"
#include "runtime/AudioEvents.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
#include "runtime/EnumUtils.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "services/TrackingEvents.h"
#include "ui/CmdWindow.h"

namespace tc {

namespace {

// Set by each Show, so the last view shown wins. The reference is weak: it does not keep a closed
// view alive, and callers have to expect null.
platform::WeakRef<DialogView>& LatestView() {
  static platform::WeakRef<DialogView> view;
  return view;
}

CommandPtr Action(std::function<void()> f) { return std::make_unique<CmdInvokeAction<>>(std::move(f)); }

}  // namespace

DialogView* CurrentDialogView() { return LatestView().Get(); }

// --- Data ---

void DialogState::Serialize(platform::Archive& a) {
  a.Field("textId", textId)
      .Field("heroId", heroId)
      .Field("align", align)
      .Field("switchAnimationInstantly", switchAnimationInstantly)
      .Field("pose", pose)
      .Field("emotion", emotion)
      .Field("showMaskForFace", showMaskForFace)
      .Field("showWatcher", showWatcher)
      .Field("cameraIndex", cameraIndex)
      .Field("cameraMotionEnabled", cameraMotionEnabled)
      .Field("cameraMotionDesc", cameraMotionDesc)
      .Field("cutSceneEvent", cutSceneEvent);
}

// Reading and writing share this code. The id has no field of its own: it is split into three
// locals before the archive sees them and is put together again only when reading.
void DialogDesc::Serialize(platform::Archive& a) {
  std::string caseName = id.CaseId() == CaseId::None ? std::string() : ToString(id.CaseId());
  int32_t chapter = id.ChapterId();
  int32_t index = id.Index();
  a.Field("caseId", caseName).Field("chapter", chapter).Field("dialogIndex", index);
  if (a.IsReading()) {
    id = DialogId();
    // A case name that does not parse leaves the case of a fresh DialogId in place. Chapter and
    // index are narrowed to 8 bits, so data has to keep them within 0 to 255; 256 would come back
    // as 0.
    if (const auto parsed = EnumUtils::TryParse<CaseId>(caseName)) id.SetCaseId(*parsed);
    id.SetChapterId(static_cast<uint8_t>(chapter));
    id.SetIndex(static_cast<uint8_t>(index));
  }
  a.Field("blurBack", blurBack)
      .Field("type", type)
      .Field("dontSwitchMusic", dontSwitchMusic)
      .Field("musicTheme", musicTheme)
      .Field("steps", steps)
      .Field("customBackground", customBackground)
      .Field("overrideCamera", overrideCamera)
      .Field("cameraMarkers", cameraMarkers)
      .Field("playDialogDisappearCamera", playDialogDisappearCamera)
      .Field("cameraOnDialogDisappear", cameraOnDialogDisappear)
      .Field("disableFaderOnStart", disableFaderOnStart)
      .Field("enableFaderOnComplete", enableFaderOnComplete);
}

// Reports the first problem only, with its path in the data. With two markers, a third line whose
// cameraIndex is 2 gives "steps[2].cameraIndex: 2 is outside cameraMarkers (2)". The index is
// checked only when it selects a marker directly; with blurBack, SetupCamera uses it to choose a
// picture instead.
std::string DialogDesc::Check() const {
  if (steps.empty()) return "steps: a dialog needs at least one line";
  for (size_t i = 0; i < steps.size(); ++i) {
    const DialogState& line = steps[i];
    const std::string at = "steps[" + std::to_string(i) + "]";
    if (line.textId.empty()) return at + ".textId: a line needs a text";
    if (overrideCamera && !blurBack &&
        (line.cameraIndex < 0 || static_cast<size_t>(line.cameraIndex) >= cameraMarkers.size())) {
      return at + ".cameraIndex: " + std::to_string(line.cameraIndex) + " is outside cameraMarkers (" +
             std::to_string(cameraMarkers.size()) + ")";
    }
  }
  return {};
}

// --- View ---

DialogView::DialogView() = default;
DialogView::~DialogView() = default;

void DialogView::Serialize(platform::Archive& a) {
  a.Field("heroSlotNarrative", heroSlotNarrative)
      .Field("heroSlotLeft", heroSlotLeft)
      .Field("heroSlotRight", heroSlotRight)
      .Field("watcherLeft", watcherLeft)
      .Field("watcherRight", watcherRight)
      .Field("textEffect", textEffect)
      .Field("uiContent", uiContent)
      .Field("soundButtonNext", soundButtonNext);
}

void DialogView::OnEnable() { EventManager::Subscribe<&DialogView::OnButtonUp>(this); }
void DialogView::OnDisable() { EventManager::Unsubscribe<&DialogView::OnButtonUp>(this); }

// The queued commands capture this view, so they are dropped with it. A completion callback still
// held here is discarded without being called; a normal close has already taken it out in
// OnAnimationComplete.
void DialogView::OnDestroy() {
  RetireScope scope;
  executor_.Dispose();
  actionOnCompleteOrNull_ = nullptr;
  currentState_ = State::Destroyed;
}

void DialogView::OnButtonUp(const EvButtonUp& ev) {
  if (ev.code == kBackKeyCode) OnDialogTap();
}

platform::Animator* DialogView::AnimatorOrNull() const { return GetComponent<platform::Animator>(); }

DialogTextFadeEffect* DialogView::TextEffect() const { return textEffect.Get<DialogTextFadeEffect>(*this); }

// Collects the speakers' views first, then queues the opening steps. heroes_ is appended to and
// not cleared, which fits one Show per view, the way the controller uses it.
void DialogView::Show(const DialogDesc& cfg, const StoryLineState& state, std::function<void()> onComplete) {
  LatestView() = this;
  cfg_ = cfg;
  actionOnCompleteOrNull_ = std::move(onComplete);
  state_ = state;
  currentStep_ = -1;
  currentState_ = State::Initial;

  std::vector<HeroId> ids;
  for (const DialogState& line : cfg_.steps) {
    // One view per speaker, however many lines they have: speakers A, B, A give two views, in
    // order of first appearance.
    if (std::find(ids.begin(), ids.end(), line.heroId) == ids.end()) ids.push_back(line.heroId);
  }
  switch (cfg_.type) {
    case DialogType::Normal:
    case DialogType::NarrativeBottom:
      for (HeroId id : ids) {
        SyncCharacterConfig request;
        request.type = cfg_.type;
        request.id = id;
        // The request is answered during the call: a subscriber fills in characterTemplate, which
        // is read right after. If it is still null, this speaker has no view and the dialog goes
        // on without them.
        EventManager::SyncBroadcast(request);
        platform::GameObject* made =
            request.characterTemplate ? platform::Instantiate(request.characterTemplate->Get(), &GetTransform()) : nullptr;
        HeroViewBase* view = made ? made->GetComponent<HeroViewBase>() : nullptr;
        if (!view) {
          if (made) platform::Destroy(made);
          StoryWarning("Hero view not found {0}", id);
          continue;
        }
        // Stays hidden until the speaker's first line, when Attach activates it and puts it in a
        // slot.
        made->SetActive(false);
        heroes_.emplace_back(view);
      }
      break;
    case DialogType::CutScene: {
      // Cut-scene heroes already exist in the scene, so they are looked up, not instantiated, and
      // only referenced from here.
      SyncHeroViewScene request;
      EventManager::SyncBroadcast(request);
      for (HeroId id : ids) {
        const auto it = std::find_if(request.heroes.begin(), request.heroes.end(),
                                     [id](const HeroViewScene* v) { return v->id == id; });
        if (it == request.heroes.end()) {
          StoryWarning("Hero view not found {0}", id);
          continue;
        }
        heroes_.emplace_back(*it);
      }
      break;
    }
    default:
      StoryWarning("Unexpected dialog type {0}", static_cast<int32_t>(cfg_.type));
      break;
  }

  RetireScope scope;
  executor_.AddCommand(Action([this] { LogUtils::LogTraceMaroon("Show dialog " + ToString(cfg_.id)); }));
  // The first line's camera, plate and hero are set up before "Hidden" is cleared, so the view
  // does not open empty. Promote comes last and starts the line itself.
  executor_.AddCommand(Action([this] { InitView(); }));
  executor_.AddCommand(Action([this] {
    if (platform::Animator* a = AnimatorOrNull()) a->SetBool("Hidden", false);
  }));
  executor_.AddCommand(Action([this] { Promote(); }));
}

// Heroes whose object is gone are passed over, so null means either never found or since
// destroyed. Callers must handle it.
HeroViewBase* DialogView::FindHero(HeroId id) const {
  for (const auto& ref : heroes_) {
    if (HeroViewBase* v = ref.Get(); v && v->id == id) return v;
  }
  StoryWarning("Hero view not found {0}", id);
  return nullptr;
}

void DialogView::SetupCamera(int32_t step, bool playMotion) {
  const DialogState& line = cfg_.steps[static_cast<size_t>(step)];
  if (cfg_.blurBack) {
    EventManager::Broadcast(EvSwitchDialogBackground{line.cameraIndex, {}});
  } else if (cfg_.overrideCamera &&
             (step == 0 || cfg_.steps[static_cast<size_t>(step - 1)].cameraIndex != line.cameraIndex)) {
    if (line.cameraIndex >= 0 && static_cast<size_t>(line.cameraIndex) < cfg_.cameraMarkers.size()) {
      EventManager::Broadcast(EvSetLocationScrollToMarker{cfg_.cameraMarkers[static_cast<size_t>(line.cameraIndex)]});
    } else {
      StoryWarning("Invalid camera index {0}", line.cameraIndex);
    }
  }
  if (playMotion && line.cameraMotionEnabled) executor_.AddCommand(std::make_unique<CmdPlayCameraMotion>(line.cameraMotionDesc));
}

void DialogView::InitView() {
  // A dialog without lines still ends properly: the Promote queued after this goes from -1 to 0,
  // finds that equal to the line count and closes the view.
  if (cfg_.steps.empty()) return;
  SetupCamera(0, false);
  if (platform::GameObject* slot = heroSlotNarrative.Resolve(*this)) slot->SetActive(cfg_.type == DialogType::NarrativeBottom);
  const DialogState& line = cfg_.steps.front();
  HeroViewBase* view = FindHero(line.heroId);
  if (!view) {
    LogUtils::LogError(Format("Hero view not found {0}", line.heroId));
    UpdateNamePlates(line, nullptr);
    return;
  }
  UpdateNamePlates(line, view);
  if (cfg_.type != DialogType::CutScene) {
    Attach(*view);
    UpdateWatchers(line);
    view->UpdateEmotion(line.emotion, false, line.showMaskForFace);
  }
}

// A cut scene leaves slot null, so its hero is activated but keeps its place in the scene. The
// other types move the hero under the view's slot.
void DialogView::Attach(HeroViewBase& view) {
  view.GetGameObject().SetActive(true);
  platform::GameObject* slot = nullptr;
  if (cfg_.type == DialogType::NarrativeBottom) {
    slot = heroSlotNarrative.Resolve(*this);
  } else if (cfg_.type == DialogType::Normal) {
    const DialogState& line = cfg_.steps[static_cast<size_t>(std::max(0, currentStep_))];
    slot = (line.align == HeroAnimationAlign::Left ? heroSlotLeft : heroSlotRight).Resolve(*this);
  }
  if (slot) view.GetTransform().SetParent(&slot->GetTransform(), false);
}

// Every plate gets an update, so the one from the previous line is switched off when the side
// changes. Narrative dialogs and lines without a hero view show no plate.
void DialogView::UpdateNamePlates(const DialogState& line, HeroViewBase* view) {
  const bool typeShowsPlate = cfg_.type == DialogType::Normal || cfg_.type == DialogType::CutScene;
  for (HeroModel& plate : uiContent) {
    const bool show = view && typeShowsPlate && plate.id == line.align;
    if (show) plate.setupName.Invoke(view->HeroName());
    plate.active.Invoke(show);
  }
}

// The watcher appears on the side opposite the speaker: a right-aligned line uses the left one.
// Both objects must resolve, or neither is touched.
void DialogView::UpdateWatchers(const DialogState& line) {
  platform::GameObject* left = watcherLeft.Resolve(*this);
  platform::GameObject* right = watcherRight.Resolve(*this);
  if (!left || !right) return;
  left->SetActive(line.showWatcher && line.align == HeroAnimationAlign::Right);
  right->SetActive(line.showWatcher && line.align == HeroAnimationAlign::Left);
}

// Moves to the next line or, past the last one, closes. With two lines the step goes -1, 0, 1, 2,
// and 2 closes; any further call returns at once, so the view is not closed a second time from
// here.
void DialogView::Promote() {
  const int32_t count = static_cast<int32_t>(cfg_.steps.size());
  if (currentStep_ >= count) return;
  ++currentStep_;
  if (currentStep_ == count) {
    Close();
    return;
  }
  const size_t at = static_cast<size_t>(currentStep_);
  const DialogState& line = cfg_.steps[at];
  EventManager::Broadcast(
      EvPromoteStoryLine{StoryLineState(state_.levelId, state_.type, state_.storyObjectIndex, currentStep_, false)});
  EventManager::Broadcast(EvCutSceneEvent{line.cutSceneEvent});
  SetupCamera(currentStep_, true);
  // Must be set before PlayEffect, which may run its callback right away, for instance when the
  // text is unchanged. The callback only turns Appear into Idle; set afterwards, Appear would
  // stick with no callback left to end it.
  currentState_ = State::Appear;
  HeroViewBase* view = FindHero(line.heroId);
  bool transition = true;
  // When the speaker changes, the previous hero is hidden and the new one gets transition = false.
  // The first line, a repeated speaker and cut scenes keep it true.
  if (cfg_.type != DialogType::CutScene && currentStep_ > 0 && cfg_.steps[at - 1].heroId != line.heroId) {
    if (HeroViewBase* previous = FindHero(cfg_.steps[at - 1].heroId)) previous->Hide();
    transition = false;
  }
  if (view) Attach(*view);
  UpdateNamePlates(line, view);
  UpdateWatchers(line);
  // The text effect keeps the callback until the fade ends, so it holds the view weakly and does
  // nothing if the view has gone by then.
  platform::WeakRef<DialogView> self(this);
  if (DialogTextFadeEffect* effect = TextEffect()) {
    effect->PlayEffect(line.textId, [self] {
      if (DialogView* v = self.Get(); v && v->currentState_ == State::Appear) v->currentState_ = State::Idle;
    });
  } else {
    currentState_ = State::Idle;
  }
  if (view) view->ScheduleAnimation(line.pose, line.switchAnimationInstantly, line.emotion, transition, line.showMaskForFace);
}

// During the fade a tap only releases the pending callback, which makes the view Idle; it takes
// another tap to go on. In the other states taps do nothing.
void DialogView::OnDialogTap() {
  if (currentState_ == State::Idle) {
    Promote();
    if (!soundButtonNext.clip.Empty()) soundButtonNext.Play();
  } else if (currentState_ == State::Appear) {
    if (DialogTextFadeEffect* effect = TextEffect()) effect->OnTapScreen();
  }
}

void DialogView::OnSkipDialog() {
  if (currentState_ != State::Idle) return;
  // Set before the broadcasts below, so a tap or a second skip that arrives during them finds the
  // view no longer Idle.
  currentState_ = State::Complete;
  const std::string point = state_.ToStoryPointString();
  EventManager::Broadcast(EvTrackUIElementClick{
      "skipDialogButton", EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::DialogScreen) + " " + point,
      "inGameScreen", "storyScreen " + point});
  // A cut scene may wait for an event of a line that is skipped: the events still go out, in
  // order, or the scene and the story point behind it never go on.
  for (size_t i = static_cast<size_t>(currentStep_) + 1; i < cfg_.steps.size(); ++i) {
    if (cfg_.steps[i].cutSceneEvent != CutSceneEvent::None) EventManager::Broadcast(EvCutSceneEvent{cfg_.steps[i].cutSceneEvent});
  }
  Close();
}

// The state changes at once, since OnAnimationComplete acts only in Complete, while the hiding
// waits its turn in the queue. With a "Hidden" parameter, the view then waits for
// OnAnimationComplete to be called.
void DialogView::Close() {
  currentState_ = State::Complete;
  RetireScope scope;
  platform::WeakRef<DialogView> self(this);
  executor_.AddCommand(Action([self] {
    DialogView* v = self.Get();
    if (!v) return;
    if (platform::Animator* a = v->AnimatorOrNull(); a && a->HasParameter("Hidden")) {
      a->SetBool("Hidden", true);
    } else {
      // Nothing animates the hide: the view is done now.
      v->OnAnimationComplete();
      platform::Destroy(&v->GetGameObject());
    }
  }));
  if (cfg_.enableFaderOnComplete) executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
}

// Ends the dialog once. Calls in any state but Complete are ignored, and the callback is moved out
// before it runs, so a repeated call finds neither the state nor the callback.
void DialogView::OnAnimationComplete() {
  if (currentState_ != State::Complete) return;
  currentState_ = State::Destroyed;
  if (auto callback = std::exchange(actionOnCompleteOrNull_, nullptr)) callback();
}

// --- Controller ---

namespace {

// Makes the view and runs everything that belongs to its dialog as one step of the
// controller's queue, so a dialog asked for meanwhile waits behind all of it.
class CmdRunDialogView : public ICommand {
 public:
  // Takes its own copies, because it may run long after the EvShowDialog that carried them has
  // been handled.
  CmdRunDialogView(DialogController& owner, platform::TemplateRef viewTemplate, DialogDesc cfg, StoryLineState state,
                   std::function<void(DialogView*)> onView)
      : owner_(&owner),
        template_(std::move(viewTemplate)),
        cfg_(std::move(cfg)),
        state_(state),
        onView_(std::move(onView)) {}

  // Only fills the inner queue; the command completes when the last inner step runs, not when this
  // returns. That keeps the outer queue waiting for the whole dialog.
  void Execute(Executor& executor) override {
    outer_ = &executor;
    DialogController* owner = owner_.Get();
    platform::GameObject* made = owner ? platform::Instantiate(template_.Get(), &owner->GetTransform()) : nullptr;
    DialogView* view = made ? made->GetComponent<DialogView>() : nullptr;
    if (!view) {
      LogUtils::LogError("DialogController: the dialog view template " + template_.Path() + " has no DialogView");
      if (made) platform::Destroy(made);
    }
    onView_(view);
    // Must match the condition in OnShowDialog that turns the map off, or the map would stay off
    // after the dialog, or be turned on without need.
    const bool backdrop = !cfg_.customBackground.empty() || cfg_.blurBack;
    if (cfg_.disableFaderOnStart) inner_.AddCommand(CmdToggleUI::HideUI(UIGroup::ScreenFader));
    // Without a view only the showing is left out. The steps below still run, so EvDialogShown
    // goes out and whoever waits for it can continue.
    if (view) {
      platform::WeakRef<DialogView> ref(view);
      // The inner queue stops here until done is called. Show stores it, and OnAnimationComplete
      // calls it once the view has closed; if the view is already gone, done runs at once.
      inner_.AddCommand(std::make_unique<CmdInvokeActionWithCallback<int>>(
          [ref, cfg = cfg_, state = state_](int, std::function<void()> done) {
            if (DialogView* v = ref.Get()) {
              v->Show(cfg, state, std::move(done));
            } else {
              done();
            }
          },
          0));
    }
    if (cfg_.playDialogDisappearCamera) inner_.AddCommand(std::make_unique<CmdPlayCameraMotion>(cfg_.cameraOnDialogDisappear));
    if (!cfg_.dontSwitchMusic) inner_.AddCommand(CmdEvent::Broadcast(EvSwitchMusicTheme{MusicTheme::None, false}));
    if (backdrop) {
      inner_.AddCommand(CmdEvent::Broadcast(EvHideDialogBackground{}));
      inner_.AddCommand(CmdEvent::Broadcast(EvToggleLocation{true}));
    }
    inner_.AddCommand(CmdEvent::Broadcast(EvDialogShown{cfg_.id}));
    inner_.AddCommand(Action([this] {
      completed_ = true;
      // The outer executor does not poll here, it is told. Taking the pointer out first means it
      // is told once at most.
      if (Executor* e = std::exchange(outer_, nullptr)) e->ValidateCompletion();
    }));
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {
    // Cleared first, so nothing that runs while the inner queue is being disposed can report
    // completion to the outer executor.
    outer_ = nullptr;
    RetireScope scope;
    inner_.Dispose();
  }

 private:
  platform::WeakRef<DialogController> owner_;
  platform::TemplateRef template_;
  DialogDesc cfg_;
  StoryLineState state_;
  std::function<void(DialogView*)> onView_;
  Executor inner_{"DialogController.View"};
  Executor* outer_ = nullptr;
  bool completed_ = false;
};

}  // namespace

DialogController::DialogController() = default;
DialogController::~DialogController() = default;

void DialogController::OnEnable() { EventManager::Subscribe<&DialogController::OnShowDialog>(this); }
void DialogController::OnDisable() { EventManager::Unsubscribe<&DialogController::OnShowDialog>(this); }

void DialogController::OnDestroy() {
  RetireScope scope;
  executor_.Dispose();
}

// Order matters: the pictures are taken of the map, so they are queued before EvToggleLocation
// turns it off. Everything goes into one queue, so a second request waits for the first dialog to
// finish.
void DialogController::OnShowDialog(const EvShowDialog& ev) {
  const DialogDesc& cfg = ev.cfg;
  RetireScope scope;
  if (cfg.blurBack) executor_.AddCommand(CmdEvent::Broadcast(EvCreateDialogBackgrounds{true, cfg.cameraMarkers}));
  if (!cfg.customBackground.empty()) {
    // Index -1 matches no picture, which makes DialogBackground fall through to the custom sprite.
    executor_.AddCommand(CmdEvent::Broadcast(EvSwitchDialogBackground{-1, cfg.customBackground}));
  }
  if (!cfg.customBackground.empty() || cfg.blurBack) executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocation{false}));
  if (!cfg.dontSwitchMusic) executor_.AddCommand(CmdEvent::Broadcast(EvSwitchMusicTheme{cfg.musicTheme, false}));
  executor_.AddCommand(std::make_unique<CmdRunDialogView>(*this, viewTemplate, cfg, ev.state,
                                                          [this](DialogView* v) { view_ = v; }));
}

// --- Command ---

CmdShowDialog::CmdShowDialog(DialogDesc cfg) : cfg_(std::move(cfg)) {}

// Covers a command destroyed without Dispose; subscribed_ keeps the two from unsubscribing twice.
CmdShowDialog::~CmdShowDialog() {
  if (subscribed_) EventManager::Unsubscribe<&CmdShowDialog::OnDialogShown>(this);
}

void CmdShowDialog::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  // Subscribes before asking, so the answer is not missed even if it comes during the broadcast
  // below.
  EventManager::Subscribe<&CmdShowDialog::OnDialogShown>(this);
  subscribed_ = true;
  SyncStoryLineState stored;
  EventManager::SyncBroadcast(stored);
  EventManager::Broadcast(EvShowDialog{cfg_, stored.state});
}

void CmdShowDialog::Dispose() {
  if (subscribed_) EventManager::Unsubscribe<&CmdShowDialog::OnDialogShown>(this);
  subscribed_ = false;
  executorOrNull_ = nullptr;
}

// Matches by id alone, so commands waiting at the same time need different dialog ids; with equal
// ids, the first dialog shown would complete them all.
void CmdShowDialog::OnDialogShown(const EvDialogShown& ev) {
  if (completed_ || !(ev.id == cfg_.id)) return;
  RetireScope scope;
  completed_ = true;
  if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
}

}  // namespace tc

namespace tc {

// Returns false when there is no dialog view; otherwise the result is that of the tap. A view
// without a text effect is tapped on its own object.
bool TapCurrentDialog(platform::Engine& engine) {
  DialogView* view = CurrentDialogView();
  if (!view) return false;
  // Where a reader's finger lands: on the line being read.
  const DialogTextFadeEffect* text = view->TextEffect();
  return static_cast<bool>(
      platform::TapDriver(engine).Tap(text ? &text->GetGameObject() : &view->GetGameObject()));
}

}  // namespace tc
