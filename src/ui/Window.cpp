/*
 * Takes a window from creation through opening and closing to destruction. With an animator, the
 * state behaviours at the end call OnOpened and Close and destroy the object; without one, Update
 * takes those steps itself. The opened and closed flags are kept in members and mirrored to
 * animator parameters, and where a parameter exists its value counts. The various ways to close
 * all lead to Close, which lets only the first call through. Progress is announced over the event
 * bus, and PlayerInputChecker ties taps to the input lock.
 */
#include "ui/Window.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/Choreography.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalCache.h"

namespace tc {

namespace {
// Parameter names shared with the animator controllers. A controller may lack some of them:
// reading then falls back to the member and writing does nothing.
constexpr const char* kOpened = "Opened";
constexpr const char* kClosed = "Closed";
constexpr const char* kClosedByX = "ClosedByX";
constexpr const char* kOpenFromLeft = "OpenFromLeft";
constexpr const char* kCloseToLeft = "CloseToLeft";
// Long enough for any opening or closing clip to end in one step.
constexpr float kFastForwardSeconds = 60.f;

// The shared window animator, for templates that name none.
constexpr const char* kDefaultController = "window";
}  // namespace

void Window::Serialize(platform::Archive& a) {
  a.Field("canBeClosedByButtonBack", canBeClosedByButtonBack)
      .Field("soundOpen", soundOpen)
      .Field("soundClose", soundClose)
      .Field("requireFader", requireFader)
      .Field("id", id)
      .Field("forwardActionsOnClose", forwardActionsOnClose)
      .Field("backwardActionsOnClose", backwardActionsOnClose)
      .Field("locationTopHUDAction", locationTopHUDAction)
      .Field("overridenTopHudLayer", overridenTopHudLayer)
      .Field("hideOptions", hideOptions)
      .Field("locationLeftHUDAction", locationLeftHUDAction)
      .Field("locationBottomHUDAction", locationBottomHUDAction)
      .Field("overridenBottomHudLayer", overridenBottomHudLayer)
      .Field("gameTopHUDAction", gameTopHUDAction)
      .Field("gameBottomHUDAction", gameBottomHUDAction);
}

// An animator that already has a controller is kept, and one without gets the shared controller.
// With no animator at all, one is added only if the shared controller's data exists; otherwise the
// window runs on Update's plain path.
void Window::Awake() {
  platform::Animator* animator = GetComponent<platform::Animator>();
  if (!animator) {
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    if (engine && engine->DataExists(std::string("animators/") + kDefaultController + ".json")) {
      animator = GetGameObject().AddComponent<platform::Animator>();
      animator->SetController(platform::AnimatorController::Load(kDefaultController));
    }
  } else if (!animator->Controller()) {
    animator->SetController(platform::AnimatorController::Load(kDefaultController));
  }
  animator_ = animator;
  raycaster_ = GetComponent<platform::GraphicRaycaster>();
  canvas_ = GetComponent<platform::Canvas>();
  // Kept so that SortingOrder can still answer once the canvas is gone.
  if (auto* canvas = canvas_.Get()) sortingOrder_ = canvas->SortingOrder();
  SetRaycaster(false);
  // The first frame already shows the start of the opening, not the finished window.
  if (animator) animator->Advance(0.f);
}

void Window::OnEnable() { EventManager::Subscribe<&Window::OnCloseAllWindows>(this); }

void Window::OnDisable() { EventManager::Unsubscribe<&Window::OnCloseAllWindows>(this); }

void Window::Start() {
  if (!soundOpen.clip.Empty()) soundOpen.Play();
  EventManager::Broadcast(EvWindowOpeningStarted{id});
}

void Window::Update() {
  // An object marked for destruction may still be updated in the same frame; it must not open or
  // close again.
  if (GetGameObject().IsDestroyed()) return;
  if (platform::Animator* animator = animator_.Get()) {
    // A fast run opens and closes its windows at once: nobody watches them.
    if (SkipChoreographies()) animator->Advance(kFastForwardSeconds);
    // Nothing may follow the Advance above that uses this window: a long step can play the closing
    // state to its end, which destroys the object.
    return;
  }
  // No animator: open on the first frame, go on the frame after the close.
  if (closed_) {
    // Closed is tested first, so a window closed before its first update is destroyed without ever
    // being reported open.
    platform::Destroy(&GetGameObject());
  } else if (!opened_) {
    OnOpened();
  }
}

void Window::OnDestroy() {
  // The actions are dropped before the news goes out, so a listener that closes the window in
  // response cannot set them off.
  forwardActionsOnClose.RemoveAllListeners();
  backwardActionsOnClose.RemoveAllListeners();
  // The engine's destruction step is no executor: a wait this news completes, and whatever
  // its flow clears, is freed only once every listener has heard it.
  RetireScope scope;
  EventManager::Broadcast(EvWindowDestroyed{this});
}

// The parameter wins over the member because the animator's transitions act on it. For a
// controller without "Opened", the answer is opened_.
bool Window::Flag(const char* name, bool fallback) const {
  const platform::Animator* animator = animator_.Get();
  if (animator && animator->HasParameter(name)) return animator->GetBool(name);
  return fallback;
}

void Window::SetFlag(const char* name, bool value) {
  platform::Animator* animator = animator_.Get();
  if (animator && animator->HasParameter(name)) animator->SetBool(name, value);
}

bool Window::Opened() const { return Flag(kOpened, opened_); }
bool Window::Closed() const { return Flag(kClosed, closed_); }

int32_t Window::SortingOrder() const {
  const platform::Canvas* canvas = canvas_.Get();
  return canvas ? canvas->SortingOrder() : sortingOrder_;
}

void Window::SetSortingOrder(int32_t order) {
  // Remembered even with no canvas, so that a later SortingOrder returns what was set.
  sortingOrder_ = order;
  if (auto* canvas = canvas_.Get()) canvas->SetSortingOrder(order);
}

int32_t Window::SortingLayerId() const {
  const platform::Canvas* canvas = canvas_.Get();
  return canvas ? canvas->SortingLayerID() : 0;
}

void Window::SetRaycaster(bool on) {
  if (auto* raycaster = raycaster_.Get()) raycaster->SetRaycasterEnabled(on);
}

void Window::OnOpened() {
  // A window closed while it opened must not take taps again nor release those waiting for
  // it to open.
  if (Closed() || Opened()) return;
  // A checker on the same object decides instead, so a window that opens while player input is
  // locked stays deaf to taps.
  if (auto* checker = GetComponent<PlayerInputChecker>()) {
    checker->Validate();
  } else {
    SetRaycaster(true);
  }
  // Set before the broadcast, so listeners that ask already find the window open and a second call
  // stops at the guard.
  opened_ = true;
  SetFlag(kOpened, true);
  EventManager::Broadcast(EvWindowOpened{id});
}

void Window::Close() {
  if (Closed()) return;
  // Marked closed before the broadcast: a listener that closes the window again returns at the
  // guard, which keeps the announcement to one.
  closed_ = true;
  SetFlag(kClosed, true);
  EventManager::Broadcast(EvWindowClosed{this});
  // Comes after the broadcast, so a listener that unlocks input, and so switches the raycaster on
  // through PlayerInputChecker, cannot leave it on.
  SetRaycaster(false);
  if (!soundClose.clip.Empty()) soundClose.Play();
}

void Window::Close(Direction direction) {
  platform::Log::Debug("Dir " + std::string(ToString(direction)));
  // Must precede Close, so that the direction is already known when the Closed parameter lets the
  // animator leave for its closing clip.
  if (direction == Direction::Left) SetFlag(kCloseToLeft, true);
  Close();
}

void Window::SetOpenDirection(Direction direction) {
  if (direction == Direction::Left) SetFlag(kOpenFromLeft, true);
}

void Window::CloseWithForwardActions() {
  if (Closed()) return;
  Close();
  // Asked again because Close is virtual and a derived window may decline. A second tap during the
  // closing animation already returns at the first test, so the actions run once.
  if (Closed()) forwardActionsOnClose.Invoke();
}

void Window::CloseWithBackwardActions() {
  if (Closed()) return;
  Close();
  if (Closed()) backwardActionsOnClose.Invoke();
}

void Window::CloseWithBackwardActionsByX() {
  if (Closed()) return;
  // Set before Close, so both the animator and the listeners of EvWindowClosed can tell this way
  // of closing from the others.
  SetFlag(kClosedByX, true);
  Close();
  if (Closed()) backwardActionsOnClose.Invoke();
}

// --- PlayerInputChecker ---

void PlayerInputChecker::Awake() { raycaster_ = GetComponent<platform::GraphicRaycaster>(); }

void PlayerInputChecker::OnEnable() {
  EventManager::Subscribe<&PlayerInputChecker::OnModeChanged>(this);
  // Changes of the lock made while this was disabled went unheard, so the current state is asked
  // for on every enable.
  Validate();
}

void PlayerInputChecker::OnDisable() {
  EventManager::Unsubscribe<&PlayerInputChecker::OnModeChanged>(this);
}

void PlayerInputChecker::Validate() {
  SyncModeState state;
  state.mode = Mode::PlayerInputLocked;
  // The lock is asked for over the bus each time; no copy is kept here that could grow stale.
  const bool locked = EventManager::SyncBroadcast(state).enabled;
  if (auto* raycaster = raycaster_.Get()) raycaster->SetRaycasterEnabled(!locked);
}

void PlayerInputChecker::OnModeChanged(const EvModeChanged& ev) {
  // Other modes have no bearing on taps. For the lock, enabled = true means locked, hence the
  // negation below.
  if (ev.mode != Mode::PlayerInputLocked) return;
  if (auto* raycaster = raycaster_.Get()) raycaster->SetRaycasterEnabled(!ev.enabled);
}

// --- State behaviours ---

void WindowOpenState::OnStateUpdate(platform::Animator& animator,
                                    const platform::AnimatorStateInfo& info, int) {
  // A normalized time of 1 means the clip has played through once: half a second into a one-second
  // clip it is 0.5. A running transition on layer 0 delays the report until it ends.
  if (info.normalizedTime >= 1.f && !animator.IsInTransition(0) && !reported) Report(animator);
}

void WindowOpenState::OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo&,
                                  int) {
  // A state left early must report too, or those waiting for the window would wait on. If it was
  // left because the window closed, OnOpened ignores the call.
  if (!reported) Report(animator);
}

void WindowOpenState::Report(platform::Animator& animator) {
  // Set first, so that leaving the state as a result of OnOpened does not report a second time.
  reported = true;
  if (auto* window = animator.GetComponentInParent<Window>(true)) window->OnOpened();
}

void CloseWindowOnComplete::OnStateUpdate(platform::Animator& animator,
                                          const platform::AnimatorStateInfo& info, int) {
  if (reported || info.normalizedTime < 1.f) return;
  reported = true;
  // Close runs listeners that may destroy the object; the token tells whether the animator can
  // still be used afterwards.
  const LifeToken life = animator.Life();
  // Usually the window is closed already and this does nothing. If the state was reached another
  // way, the closing is still announced before the object goes.
  if (auto* window = animator.GetComponent<Window>()) window->Close();
  if (life.Alive()) platform::Destroy(&animator.GetGameObject());
}

}  // namespace tc
