#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "services/AvatarLoading.h"
#include "ui/Window.h"

namespace tc {

// The account window: one panel per situation of a login or a profile merge, at most one
// shown. Panels are child objects named after them; a template may leave any out.
class NimbrelLoginWindow : public Window {
 public:
  enum class Panel {
    None = -1,
    awaitState,
    mergeState,
    mergeRetryState,
    sureWantToLoseLocalProfileState,
    authErrorReloginState,
    lockedProfileErrorState,
    loginFailedState,
  };
  static constexpr int kPanels = 7;
  // The panel of that name; None for any other.
  static Panel PanelNamed(std::string_view name);

  BoolEvent showLoaderEvent;
  // The account's picture on the profile question, made the first time it is shown.
  AvatarSlot avatar;

  // Actions of the panels' buttons; each runs its callback once.
  void OnMerge(bool isLocalSelected);
  void OnMergeRetryButton();
  void OnSelectLoginAsFacebook(bool isFacebookSelected);
  void OnReloginStateButton(bool facebookRelogin);
  void OnLockedStateButtonOk();
  // The same answers for buttons, which bind no argument.
  void OnMergeLocal() { OnMerge(true); }
  void OnMergeRemote() { OnMerge(false); }
  void OnLoginAsFacebook() { OnSelectLoginAsFacebook(true); }
  void OnKeepLocalProfile() { OnSelectLoginAsFacebook(false); }
  void OnRelogin() { OnReloginStateButton(true); }
  void OnReloginLogout() { OnReloginStateButton(false); }

  void SetAwaitState();
  void SetLoginFailedState() { ShowState(Panel::loginFailedState); }
  void SetAuthErrorReloginState(std::function<void(bool)> callback);
  void SetMergeSelectState(std::function<void(bool)> callback);
  void SetMergeFailedRetryState(std::function<void()> callback);
  void SetLockedErrorState() { ShowState(Panel::lockedProfileErrorState); }
  void SetDataSyncErrorState(std::function<void()> callback);
  void ShowRemoteStateSelectionConfirmation(std::optional<std::string> facebookId,
                                            std::function<void(bool)> callback);
  void ShowState(Panel panel);
  bool HasActiveState() const { return active_ != Panel::None; }
  Panel ActivePanel() const { return active_; }
  bool LoaderShown() const { return loader_; }
  const std::optional<std::string>& AvatarUserId() const { return avatarUserId_; }
  AvatarLoader* AvatarImageOrNull() const { return avatar.LoaderOrNull(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::function<void(bool)> mergeSelectCallbackOrNull_;
  std::function<void(bool)> remoteStateSelectionConfirmationCallbackOrNull_;
  std::function<void()> mergeRetryCallbackOrNull_;
  std::function<void()> dataSyncCallbackOrNull_;
  std::function<void(bool)> onReloginCallbackOrNull_;
  Panel active_ = Panel::None;
  bool loader_ = false;
  std::optional<std::string> avatarUserId_;
};

}  // namespace tc
