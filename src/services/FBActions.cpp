/*
 * Turns button presses into bus messages, and login state into bool events. FBActions keeps no
 * login state: it checks the network where an action needs it, then broadcasts a request or opens
 * a window and leaves the work to the listeners. FBState goes the other way: while it is enabled,
 * three status events lead to Check, which asks the bus for both statuses and raises its events
 * from the answers.
 */
#include "services/FBActions.h"

#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Reachability.h"
#include "platform/http/UrlOpener.h"
#include "services/FacebookEvents.h"
#include "services/NimbrelSdkServices.h"
#include "ui/Window.h"

namespace tc {

namespace {

bool Offline() {
  return platform::Reachability::Current() == platform::NetworkReachability::NotReachable;
}

void Open(WindowID id) {
  SyncOpenWindow open;
  open.id = id;
  EventManager::SyncBroadcast(open);
}

// True when the action may go on; else the check-internet window is open.
bool Online() {
  if (!Offline()) return true;
  Open(WindowID::CheckInternetWindow);
  return false;
}

}  // namespace

void FBActions::Serialize(platform::Archive& a) {
  a.Field("location", location).Field("facebookPageUrl", facebookPageUrl);
}

void FBActions::ShareFacebookLink(std::string link, std::function<void()> callBack) {
  if (!Online()) return;
  SyncNimbrelLoginStatus status;
  // Asked only once the device is online, so an offline press opens one window, not two. Any
  // status other than IsFacebook ends here, and callBack is dropped without being run.
  if (!EventManager::SyncBroadcast(status).IsFacebook()) {
    Open(WindowID::FacebookConnectToShareWindow);
    return;
  }
  EventManager::Broadcast(EvFacebookShareLink{std::move(link), std::move(callBack)});
}

void FBActions::FBLogin() {
  if (Online()) EventManager::Broadcast(EvFacebookLoginRequest{});
}

// No network check and no question to the player: the request goes out at once, offline too.
// FBLogoutConfirmLogout is the one that opens the confirm window.
void FBActions::FBLogout() { EventManager::Broadcast(EvSocialLogoutRequest{}); }

void FBActions::GoToFbPage() {
  if (Online()) platform::IUrlOpener::Current().Open(facebookPageUrl);
}

void FBActions::FBLogoutConfirmLogout() { Open(WindowID::ConfirmLogoutWindow); }

void FBActions::FBSendLife() {
  if (Online()) EventManager::Broadcast(EvFbSendLifes{});
}

void FBActions::FBAskForLife() {
  if (Online()) EventManager::Broadcast(EvFbAskForLife{});
}

void FBActions::FBUpdateAppRequests() { EventManager::Broadcast(EvUpdateLifeAppRequests{}); }

void FBActions::FBInviteRequest() {
  if (!Online()) return;
  EventManager::Broadcast(EvFacebookInviteRequest{TransactionInfo(PlayerDataUpdateReason::None, location)});
}

void FBState::Serialize(platform::Archive& a) {
  a.Field("isLoggedIn", isLoggedIn)
      .Field("facebookIsLoggedIn", facebookIsLoggedIn)
      .Field("canConnectFacebook", canConnectFacebook)
      .Field("nimbrelIsReady", nimbrelIsReady)
      .Field("nimbrelIsLoggedIn", nimbrelIsLoggedIn)
      .Field("nimbrelIsLoggedOut", nimbrelIsLoggedOut)
      .Field("nimbrelInitAndReady", nimbrelInitAndReady)
      .Field("blockFBLogin", blockFBLogin);
}

void FBState::OnEnable() {
  EventManager::Subscribe<&FBState::OnFacebookStatus>(this);
  EventManager::Subscribe<&FBState::OnLoginStatus>(this);
  EventManager::Subscribe<&FBState::OnSdkInitialized>(this);
  // Catches up with changes that came while this component was not subscribed.
  Check();
}

void FBState::OnDisable() {
  EventManager::Unsubscribe<&FBState::OnFacebookStatus>(this);
  EventManager::Unsubscribe<&FBState::OnLoginStatus>(this);
  EventManager::Unsubscribe<&FBState::OnSdkInitialized>(this);
}

void FBState::Check() {
  SyncFbLoggedIn fb;
  EventManager::SyncBroadcast(fb);
  SyncNimbrelLoginStatus account;
  EventManager::SyncBroadcast(account);
  // Needs both sides: with fb.isLoggedIn true but InitAndReady() false, facebookIsLoggedIn gets
  // true and isLoggedIn gets false.
  isLoggedIn.Invoke(account.InitAndReady() && fb.isLoggedIn);
  facebookIsLoggedIn.Invoke(fb.isLoggedIn);
  nimbrelIsReady.Invoke(account.IsReady());
  // The same IsGuest() answer also feeds nimbrelIsLoggedOut below.
  canConnectFacebook.Invoke(account.IsGuest());
  nimbrelInitAndReady.Invoke(account.InitAndReady());
  nimbrelIsLoggedIn.Invoke(account.IsFacebook());
  nimbrelIsLoggedOut.Invoke(account.IsGuest());
  if (account.blockFBLogin) blockFBLogin.Invoke(true);
}

}  // namespace tc
