#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/social/SocialNetwork.h"
#include "runtime/Timer.h"
#include "services/FacebookEvents.h"

namespace tc {

// The only owner of the social network: login and logout, the player's name, friends who play,
// app requests (read, deleted in batches), the request and share dialogs. Made and disposed by
// the login controller; everybody else reaches it over the bus.
class FBController {
 public:
  static constexpr const char* FACEBOOK_PROVIDER = "facebook";
  static constexpr int kBatchSize = 50;

  const std::vector<std::string> PERMS{"public_profile", "email", "user_friends"};
  const std::string lifeRequestTitleId = "life_request_window_title_id";
  const std::string lifeRequestMessageId = "life_request_window_message_id";
  const std::string lifeGiftTitleId = "gift_window_title_id";
  const std::string lifeGiftMessageId = "gift_window_message_id";
  const std::string inviteRequestTitleId = "invite_window_title_id";
  const std::string inviteRequestMessageId = "invite_window_message_id";

  FBController();
  ~FBController();
  FBController(const FBController&) = delete;
  FBController& operator=(const FBController&) = delete;
  void Dispose();

  void TryLoginFB();
  void TryLogout();
  bool IsLoggedIn() const;
  std::string UserId() const;
  // A secret: hand it to the publishing service, never to a log.
  std::string Token() const;

  const std::vector<FBFriendInfo>& LastAppFriends() const { return lastAppFriendsList_; }
  // Parses one answer of "/me/apprequests" (exposed for tests): lists the good requests and
  // returns the post ids to delete.
  std::vector<FBAppRequest> ParseMyAppRequests(const nlohmann::json& body,
                                               std::vector<std::string>& toDelete);
  // Whether a batch answer reports an error anywhere.
  static bool CheckBatchError(const std::optional<nlohmann::json>& batch);
  std::vector<FBAppRequest> KeepGiftsOfFriends(std::vector<FBAppRequest> requests) const;

 private:
  void OnInitComplete();
  void OnFBLogin(const platform::SocialLoginResult* resultOrNull);
  void AskMyUserInfo();
  void AddName(const std::string& id, const std::string& name);
  void ParseAppFriends(const nlohmann::json& body);
  void DeleteInBatches(std::vector<std::string> ids, size_t from, bool errorSoFar,
                       std::function<void(bool)> done);
  void OnlogoutTimerUpdate();

  void GetAppRequests(const EvFacebookGetAppRequests&);
  void GetAppFriends(const EvFacebookGetAppFriends&);
  void OnSyncAppFriends(SyncFacebookGetAppFriends& r);
  void OnFacebookDeleteAppRequestsById(const EvFacebookDeleteAppRequestsById& e);
  void OnSyncLoggedIn(SyncFbLoggedIn& r);
  void OnFbAskForLife(const EvFbAskForLife& e);
  void OnFbSendLifes(const EvFbSendLifes& e);
  void OnFacebookInviteRequest(const EvFacebookInviteRequest& e);
  void OnSyncFacebookFriendName(SyncFacebookFriendName& r);
  void OnFacebookShareLink(const EvFacebookShareLink& e);

  std::vector<FBFriendInfo> lastAppFriendsList_;
  std::map<std::string, std::string> names_;
  std::optional<Timer> logoutWaitTimerOrNull_;
  // Answers that arrive after Dispose find this false and do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool subscribed_ = false;
  bool friendsRead_ = false;
};

}  // namespace tc
