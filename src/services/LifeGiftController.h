#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "services/FacebookEvents.h"

namespace tc {

enum class LifeGiftCtrlStatus : int32_t { Off = 0, Initing = 1, Ready = 2 };

// Holds the player's app requests and turns choices into effects: a taken gift adds a life, an
// answered request sends one back, and every processed request is deleted on the network.
class LifeGiftController : public platform::Component {
 public:
  // Text keys of the info window.
  std::string facebookInfoWindowsHeader = "facebook_info_header";
  std::string facebookMessageTooMuchLifes = "facebook_too_many_lives";
  std::string facebookRequestError = "facebook_request_error";

  LifeGiftCtrlStatus Status() const { return status_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Begin();
  void OnTakeOrSend(const EvTakeOrSendLifeGifts& e);
  void OnUpdateLifeAppRequests(const EvUpdateLifeAppRequests&);
  void OnFacebookLoginStatusChanged(const EvFacebookLoginStatusChanged&);
  void OnAppRequestsRecieved(const EvFacebookAppRequestsRecieved& e);
  void OnSyncStatus(SyncLifeGiftControllerStatus& r);
  void OnSyncAppRequests(SyncLifeAppRequests& r);
  void OnSendLifeTo(const EvSendLifeTo& e);
  void OpenInfo(const std::string& messageKey);
  // Opens the dialog; the times are stored and the sending announced only for the friends it
  // reached. `thenOrNull` hears whether it was sent at all.
  static void SendLives(std::vector<std::string> ids, std::function<void(bool sent)> thenOrNull);

  LifeGiftCtrlStatus status_ = LifeGiftCtrlStatus::Off;
  std::vector<std::shared_ptr<FBAppRequest>> appRequests_;
};

}  // namespace tc
