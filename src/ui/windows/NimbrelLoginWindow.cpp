/*
 * Shows one panel of the account window at a time and carries the player's answer back to the
 * caller. The setters that take a callback store it before showing their panel; the matching
 * button action takes it out and runs it, so a second tap finds nothing to run. The loader is
 * tracked apart from the panels: it can lie over any of them, and showing a panel other than
 * awaitState takes it down.
 */
#include "ui/windows/NimbrelLoginWindow.h"

#include "platform/engine/Archive.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "services/AvatarLoading.h"

namespace tc {

namespace {

// The order must match the Panel enum, since an index here is cast to a Panel and compared with
// one: index 2 is mergeRetryState in both. A new panel needs its name here, its enum value and a
// larger kPanels.
const char* const kPanelNames[] = {"awaitState",      "mergeState",
                                   "mergeRetryState", "sureWantToLoseLocalProfileState",
                                   "authErrorReloginState", "lockedProfileErrorState",
                                   "loginFailedState"};

// The slot is emptied before the call, not after it. A callback may store a new one in the same
// slot, as a retry that fails again would, and clearing afterwards would erase it. The local copy
// also keeps the function alive while it runs.
template <class F, class... A>
void RunOnce(F& callback, A... args) {
  auto fn = std::move(callback);
  callback = nullptr;
  if (fn) fn(args...);
}

}  // namespace

NimbrelLoginWindow::Panel NimbrelLoginWindow::PanelNamed(std::string_view name) {
  for (int i = 0; i < kPanels; ++i) {
    if (name == kPanelNames[i]) return static_cast<Panel>(i);
  }
  return Panel::None;
}

void NimbrelLoginWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("showLoaderEvent", showLoaderEvent)
      .Field("avatarTemplate", avatar.avatarTemplate)
      .Field("avatarContainer", avatar.avatarContainer);
}

void NimbrelLoginWindow::Awake() {
  Window::Awake();
  showLoaderEvent.Invoke(false);
  // The back key stays locked while the window exists.
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, true});
  // Hides panels the template left active, to agree with active_, which starts as None.
  for (const char* name : kPanelNames) {
    if (auto* t = GetGameObject().GetTransform().Find(name)) t->GetGameObject().SetActive(false);
  }
}

void NimbrelLoginWindow::OnDestroy() {
  // Pairs with the lock taken in Awake; without it the back key would stay locked after the window
  // is gone.
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, false});
  Window::OnDestroy();
}

void NimbrelLoginWindow::ShowState(Panel panel) {
  // The wait panel is exempt because SetAwaitState has just turned the loader on, and resetting it
  // here would undo that.
  if (panel != Panel::awaitState) {
    loader_ = false;
    showLoaderEvent.Invoke(false);
  }
  active_ = panel;
  for (int i = 0; i < kPanels; ++i) {
    if (auto* t = GetGameObject().GetTransform().Find(kPanelNames[i])) {
      // Panel::None is -1 and equals no index, so passing it hides every panel.
      t->GetGameObject().SetActive(static_cast<int>(panel) == i);
    }
  }
}

void NimbrelLoginWindow::SetAwaitState() {
  loader_ = true;
  showLoaderEvent.Invoke(true);
  // A later wait keeps the current panel on screen under the loader.
  if (!HasActiveState()) ShowState(Panel::awaitState);
}

void NimbrelLoginWindow::SetAuthErrorReloginState(std::function<void(bool)> callback) {
  onReloginCallbackOrNull_ = std::move(callback);
  ShowState(Panel::authErrorReloginState);
}

void NimbrelLoginWindow::SetMergeSelectState(std::function<void(bool)> callback) {
  mergeSelectCallbackOrNull_ = std::move(callback);
  ShowState(Panel::mergeState);
}

void NimbrelLoginWindow::SetMergeFailedRetryState(std::function<void()> callback) {
  mergeRetryCallbackOrNull_ = std::move(callback);
  ShowState(Panel::mergeRetryState);
}

void NimbrelLoginWindow::SetDataSyncErrorState(std::function<void()> callback) {
  // Shares its panel with SetLockedErrorState, which stores no callback.
  dataSyncCallbackOrNull_ = std::move(callback);
  ShowState(Panel::lockedProfileErrorState);
}

void NimbrelLoginWindow::ShowRemoteStateSelectionConfirmation(std::optional<std::string> facebookId,
                                                              std::function<void(bool)> callback) {
  remoteStateSelectionConfirmationCallbackOrNull_ = std::move(callback);
  ShowState(Panel::sureWantToLoseLocalProfileState);
  // Without an id the question is still asked, only no picture is loaded.
  if (!facebookId) return;
  avatarUserId_ = std::move(facebookId);
  // The id is read from the member because the parameter has already been moved from.
  if (AvatarLoader* loader = avatar.GetOrMake(*this)) loader->RefreshByFacebookId(*avatarUserId_);
}

void NimbrelLoginWindow::OnMerge(bool isLocalSelected) { RunOnce(mergeSelectCallbackOrNull_, isLocalSelected); }
void NimbrelLoginWindow::OnMergeRetryButton() { RunOnce(mergeRetryCallbackOrNull_); }
void NimbrelLoginWindow::OnSelectLoginAsFacebook(bool isFacebookSelected) {
  RunOnce(remoteStateSelectionConfirmationCallbackOrNull_, isFacebookSelected);
}
void NimbrelLoginWindow::OnReloginStateButton(bool facebookRelogin) {
  RunOnce(onReloginCallbackOrNull_, facebookRelogin);
}
void NimbrelLoginWindow::OnLockedStateButtonOk() {
  // The callback runs while the window is still open; with none stored, the button just closes it.
  RunOnce(dataSyncCallbackOrNull_);
  // The panel has no other way out.
  Close();
}

}  // namespace tc
