/*
 * Flow commands that open or close windows and show or hide UI groups by broadcasting requests,
 * then report to the Executor that ran them. Execute keeps the executor, sends or asks, and either
 * completes at once or stays subscribed until an event settles the wait. Completion sets the flag
 * before calling ValidateCompletion, so Completed() already answers correctly if it is asked
 * inside that call. Dispose and the destructors both unsubscribe, so a command dropped in mid-wait
 * gets no further events.
 */
#include "ui/CmdWindow.h"

#include <algorithm>

#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/LogUtils.h"

namespace tc {

CmdWindow::CmdWindowBase::~CmdWindowBase() {
  EventManager::Unsubscribe<&CmdWindowBase::OnWindowDestroyed>(this);
}

void CmdWindow::CmdWindowBase::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  Window* window = GetWindow();
  // GetWindow has already sent the request, so the window is opened or closed even when nothing is
  // waited for. A window that is no longer alive completes here too, since its destruction event
  // may already have passed.
  if (!waitWindowDestroyed_ || !window || !window->IsAlive()) {
    Complete();
    return;
  }
  EventManager::Subscribe<&CmdWindowBase::OnWindowDestroyed>(this);
  windowOrNull_ = window;
}

void CmdWindow::CmdWindowBase::OnWindowDestroyed(const EvWindowDestroyed& ev) {
  if (!executorOrNull_ || !windowOrNull_ || ev.window != windowOrNull_) return;
  // Reporting may dispose this command; it is freed only after we return.
  RetireScope scope;
  // The subscription and the pointer go before Complete, because the command may be disposed
  // during that call; a repeated event would then stop at the first check.
  EventManager::Unsubscribe<&CmdWindowBase::OnWindowDestroyed>(this);
  windowOrNull_ = nullptr;
  Complete();
}

void CmdWindow::CmdWindowBase::Complete() {
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdWindow::CmdWindowBase::Dispose() {
  EventManager::Unsubscribe<&CmdWindowBase::OnWindowDestroyed>(this);
  executorOrNull_ = nullptr;
  windowOrNull_ = nullptr;
}

// The window is read from the request that SyncBroadcast hands back, so a handler must have filled
// it in before the broadcast returns.
Window* CmdWindow::CmdShowWindow::GetWindow() {
  SyncOpenWindow request;
  request.id = Id();
  return EventManager::SyncBroadcast(request).window;
}

Window* CmdWindow::CmdCloseWindow::GetWindow() {
  SyncCloseWindow request;
  request.id = Id();
  return EventManager::SyncBroadcast(request).window;
}

CommandPtr CmdWindow::Show(WindowID id, bool waitWindowDestroyed) {
  return std::make_unique<CmdShowWindow>(id, waitWindowDestroyed);
}

CommandPtr CmdWindow::Close(WindowID id, bool waitWindowDestroyed) {
  return std::make_unique<CmdCloseWindow>(id, waitWindowDestroyed);
}

CmdWaitAllWindowsClosed::~CmdWaitAllWindowsClosed() {
  EventManager::Unsubscribe<&CmdWaitAllWindowsClosed::OnWindowsQueueStateChanged>(this);
}

void CmdWaitAllWindowsClosed::Execute(Executor& executor) {
  // Subscribing before asking for the state leaves no gap in which a change could be missed.
  EventManager::Subscribe<&CmdWaitAllWindowsClosed::OnWindowsQueueStateChanged>(this);
  executorOrNull_ = &executor;
  SyncWindowsQueueState request;
  completed_ = EventManager::SyncBroadcast(request).isEmpty;
  if (completed_) executor.ValidateCompletion();
}

// The flag follows the latest event and can fall back to false: if the queue empties and a window
// opens before the flow moves on, the command is waiting again.
void CmdWaitAllWindowsClosed::OnWindowsQueueStateChanged(const EvWindowsQueueStateChanged& ev) {
  RetireScope scope;
  completed_ = ev.isEmpty;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdWaitAllWindowsClosed::Dispose() {
  EventManager::Unsubscribe<&CmdWaitAllWindowsClosed::OnWindowsQueueStateChanged>(this);
  executorOrNull_ = nullptr;
}

// The constructor is private, so std::make_unique cannot be used in these factories. The two flags
// are the wished visibility and whether to wait for the group to settle.
CommandPtr CmdToggleUI::ShowUI(UIGroup group) {
  return CommandPtr(new CmdToggleUI(group, true, false));
}
CommandPtr CmdToggleUI::ShowUIWithAnimation(UIGroup group) {
  return CommandPtr(new CmdToggleUI(group, true, true));
}
CommandPtr CmdToggleUI::HideUI(UIGroup group) {
  return CommandPtr(new CmdToggleUI(group, false, false));
}
CommandPtr CmdToggleUI::HideUIWithAnimation(UIGroup group) {
  return CommandPtr(new CmdToggleUI(group, false, true));
}

CmdToggleUI::~CmdToggleUI() {
  EventManager::Unsubscribe<&CmdToggleUI::OnUIVisibilityChanged>(this);
}

void CmdToggleUI::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  // Subscribed first: a controller that settles inside the broadcast is heard.
  if (waitAnimation_) EventManager::Subscribe<&CmdToggleUI::OnUIVisibilityChanged>(this);
  EvToggleUI ev;
  ev.visibilityGroup = group_;
  ev.visible = enabled_;
  EventManager::Broadcast(std::move(ev));
  if (completed_) return;  // a controller settled inside the broadcast
  if (waitAnimation_) {
    CheckCompletion();
  } else {
    completed_ = true;
    executor.ValidateCompletion();
  }
}

// Covers a group that already stands in the wished state and may send no event. Only the wished
// state completes here: straight after the broadcast the group may still be in its old state,
// which must not count as settled.
void CmdToggleUI::CheckCompletion() {
  SyncUIVisibilityState request;
  request.visibilityGroup = group_;
  EventManager::SyncBroadcast(request);
  completed_ = (enabled_ && request.allVisible) || (!enabled_ && request.allHidden);
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdToggleUI::OnUIVisibilityChanged(const EvUIVisilibityStateChanged& ev) {
  if (completed_ || std::find(ev.groups.begin(), ev.groups.end(), group_) == ev.groups.end()) {
    return;
  }
  RetireScope scope;
  SyncUIVisibilityState request;
  request.visibilityGroup = group_;
  EventManager::SyncBroadcast(request);
  const bool wished = enabled_ ? request.allVisible : request.allHidden;
  const bool contrary = enabled_ ? request.allHidden : request.allVisible;
  // With neither flag set the group is still mixed or moving, so the wait goes on. Example: a hide
  // that finds allVisible true and allHidden false has wished false and contrary true, so it warns
  // and completes.
  if (!wished && !contrary) return;
  // A contrary wish made the group settle the other way: the flow goes on rather than hang.
  if (!wished) {
    LogTemplate::WarningFormat("CmdToggleUI: {0} settled {1} while waiting for it to {2}", group_,
                               enabled_ ? "hidden" : "shown", enabled_ ? "show" : "hide");
  }
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdToggleUI::Dispose() {
  EventManager::Unsubscribe<&CmdToggleUI::OnUIVisibilityChanged>(this);
  executorOrNull_ = nullptr;
}

}  // namespace tc
