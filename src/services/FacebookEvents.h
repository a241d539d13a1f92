#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "runtime/EnumUtils.h"

namespace tc {

struct FBFriendInfo {
  std::string userName;
  std::string userId;

  FBFriendInfo Clone() const { return *this; }
};

// One app request the player received (or, made by the inbox, a friend entry).
class FBAppRequest {
 public:
  std::string userName;
  std::string userId;
  std::string postId;
  bool requestDataisValid = false;
  std::string requestData;
  std::string requestType;
  int64_t requestTs = 0;
  bool selectedToDelete = false;

  // Reads the data text: valid when it is a JSON object with "id" and "ts".
  FBAppRequest(std::string userId, std::string userName, std::string postId,
               std::string requestData);
  FBAppRequest(std::string userId, std::string userName, std::string postId,
               std::string requestType, int64_t requestTs);

  bool IsGift() const { return requestType == "lifeGift"; }
  bool IsLifeRequest() const { return requestType == "lifeRequest"; }
  FBAppRequest Clone() const { return FBAppRequest(userId, userName, postId, requestData); }
};

// The data text of a life request or gift: {"id":...,"ts":...}.
std::string MakeAppRequestData(const std::string& id, int64_t serverSeconds);

struct EvFacebookLoginRequest {};
struct EvFacebookLoginStatusChanged {};
struct EvSocialLogoutRequest {};
struct EvFacebookGetAppFriends {};
struct EvFacebookAppFriendsRecieved {
  bool success = false;
  int32_t count = 0;
};
struct EvFacebookGetAppRequests {};
struct EvFacebookAppRequestsRecieved {
  std::vector<FBAppRequest> appRequests;
};
struct EvFacebookDeleteAppRequestsById {
  std::vector<std::string> postIds;
  std::function<void(bool wasError)> onFinishCallbackOrNull;
};
struct EvFbAskForLife {
  std::optional<std::vector<std::string>> idsOrNull;
  EvFbAskForLife() = default;
  explicit EvFbAskForLife(std::vector<std::string> ids) {
    if (!ids.empty()) idsOrNull = std::move(ids);
  }
};
struct EvFbSendLifes {
  std::optional<std::vector<std::string>> idsOrNull;
  // Called once the dialog has been answered: `sent` is false when it was cancelled or failed;
  // `reached` holds each friend the lives went to once (the network drops the others).
  std::function<void(bool sent, const std::vector<std::string>& reached)> onDoneOrNull;
  EvFbSendLifes() = default;
  explicit EvFbSendLifes(std::vector<std::string> ids) {
    if (!ids.empty()) idsOrNull = std::move(ids);
  }
};
// The player asked to invite friends from this place.
struct EvFacebookInviteRequest {
  TransactionInfo info;
};
struct EvFacebookShareLink {
  std::string link;
  std::function<void()> callBack;
};
// The access token is left empty: only the login controller reads it, from the controller.
struct SyncFbLoggedIn : Request {
  bool isLoggedIn = false;
  std::string userId;
  std::string accessToken;
};
struct SyncFacebookGetAppFriends : Request {
  std::vector<FBFriendInfo> appFriends;
  void AddFriend(std::string userId, std::string userName) {
    appFriends.push_back({std::move(userName), std::move(userId)});
  }
};
struct SyncFacebookFriendName : Request {
  std::string userId;
  std::string name;
};

// The connect reward.
enum class TransactionType : int32_t { None = 0, RealWithLocalDelta = 1, RealWithoutLocalDelta = 2, Local = 3 };
inline constexpr EnumName<TransactionType> kTransactionTypeNames[] = {
    {TransactionType::None, "None"},
    {TransactionType::RealWithLocalDelta, "RealWithLocalDelta"},
    {TransactionType::RealWithoutLocalDelta, "RealWithoutLocalDelta"},
    {TransactionType::Local, "Local"},
};
constexpr EnumTable<TransactionType> EnumTableOf(TransactionType) {
  return {"TransactionType", kTransactionTypeNames};
}
struct EvGrantRewardForFacebookConnect {
  TransactionType type = TransactionType::RealWithLocalDelta;
};
struct SyncConnectFacebookRewardState : Request {
  bool received = false;
};

// Life gifts.
struct EvTakeOrSendLifeGifts {
  // The caller's requests: the processed ones are marked where the caller sees them.
  std::vector<std::shared_ptr<FBAppRequest>> appRequests;
};
struct EvTakeOrSendLifeGiftsDone {};
struct EvSendLifeTo {
  std::string userId;
};
struct EvLifeSendingComplete {};
struct EvUpdateLifeAppRequests {};
struct EvLifeGiftControllerInited {};
struct SyncLifeGiftControllerStatus : Request {
  bool isReady = false;
  int32_t totalAppRequestsCount = 0;
  int32_t giftsCount = 0;
};
struct SyncLifeAppRequests : Request {
  std::vector<FBAppRequest> appRequestsCopy;
};

}  // namespace tc
