#pragma once

#include <functional>
#include <string>

#include "gameplay/field/ConsumableEvents.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

struct EvFacebookLoginStatusChanged;
struct EvNimbrelLoginStatusChanged;
struct EvNimbrelSdkInitialized;

// The social buttons' actions, bound to buttons in data. Everything that needs the network
// opens the check-internet window instead while the device is offline.
class FBActions : public platform::Component {
 public:
  PlayerDataUpdateLocation location = PlayerDataUpdateLocation::None;
  // The game's own page on the social network.
  std::string facebookPageUrl = "https://www.facebook.com/tilecase.game";

  // Offline: the check-internet window; not connected: the connect-to-share window; else the
  // share.
  static void ShareFacebookLink(std::string link, std::function<void()> callBack);

  void FBLogin();
  void FBLogout();
  void GoToFbPage();
  void FBLogoutConfirmLogout();
  void FBSendLife();
  void FBAskForLife();
  void FBUpdateAppRequests();
  void FBInviteRequest();

  void Serialize(platform::Archive& a) override;
};

// The social login and the account status as bool events for the views; each is left out
// when nothing is bound to it.
class FBState : public platform::Component {
 public:
  BoolEvent isLoggedIn;
  BoolEvent facebookIsLoggedIn;
  BoolEvent canConnectFacebook;
  BoolEvent nimbrelIsReady;
  BoolEvent nimbrelIsLoggedIn;
  BoolEvent nimbrelIsLoggedOut;
  BoolEvent nimbrelInitAndReady;
  // Raised with true only; never with false.
  BoolEvent blockFBLogin;

  void Check();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnFacebookStatus(const EvFacebookLoginStatusChanged&) { Check(); }
  void OnLoginStatus(const EvNimbrelLoginStatusChanged&) { Check(); }
  void OnSdkInitialized(const EvNimbrelSdkInitialized&) { Check(); }
};

}  // namespace tc
