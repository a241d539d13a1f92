/*
 * Answers bus requests with asynchronous calls to the social network and hands the results back as
 * events or through callbacks. Construction starts the network or picks up a running session, then
 * subscribes; Dispose undoes this and may run more than once. Reading app requests needs the
 * friends first, because their list decides which gifts are kept, while malformed or repeated
 * requests go on to deletion in batches. Names met on the way gather in names_, which answers name
 * lookups. Network answers that touch the controller check alive_ first, since they may come after
 * it is gone.
 */
#include "services/FBController.h"

#include <algorithm>
#include <regex>

#include "platform/engine/Time.h"
#include "platform/social/SocialNetwork.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "services/Localization.h"
#include "ui/Window.h"

namespace tc {

using nlohmann::json;

namespace {

platform::ISocialNetwork* Net() { return platform::SocialNetworkOrNull(); }

void OpenWindow(WindowID id) {
  SyncOpenWindow open;
  open.id = id;
  EventManager::SyncBroadcast(open);
}

std::string Text(std::string_view key) {
  return LocalizationWrapper::GetLocalization(key, "NO TRANSLATION");
}

int64_t ServerSeconds() {
  SyncCurrentTime now;
  now.timerType = TimerType::ServerLogic;
  // The bus answers in milliseconds and the division drops the rest: 1700000123456 gives
  // 1700000123.
  return EventManager::SyncBroadcast(now).time / 1000;
}

// Must come before indexing: operator[] on a const json is undefined for a missing key and throws
// on a value that is not an object.
bool Holds(const json& o, const char* key) { return o.is_object() && o.contains(key); }

// Ids may come as text or as whole numbers, so 12345 gives "12345". Anything else, null and
// fractions included, throws; the callers catch it, so a bad value costs only the element being
// read.
std::string TextOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  throw std::runtime_error("a text is needed");
}

// Backslash escapes in a data text become what they stand for.
std::string Unescape(const std::string& text) {
  // Static, so the pattern is compiled once. The backslash is dropped and the character after it
  // kept: {\"ts\":5} becomes {"ts":5}, which the JSON parser can then read.
  static const std::regex escape(R"(\\(.))");
  return std::regex_replace(text, escape, "$1");
}

}  // namespace

// Builds the text that the FBAppRequest constructor below reads back, so the keys and value types
// must match there. "lifeGift" at 1700000123 gives {"id":"lifeGift","ts":1700000123}.
std::string MakeAppRequestData(const std::string& id, int64_t serverSeconds) {
  return json{{"id", id}, {"ts", serverSeconds}}.dump();
}

FBAppRequest::FBAppRequest(std::string userId_, std::string userName_, std::string postId_,
                           std::string requestData_)
    : userName(std::move(userName_)),
      userId(std::move(userId_)),
      postId(std::move(postId_)),
      requestData(std::move(requestData_)) {
  // Parses the member, as the parameter has already been moved from. With exceptions switched off,
  // broken text gives a discarded value that fails is_object(), so the request stays unmarked
  // instead of throwing.
  const json j = json::parse(requestData, nullptr, false, true);
  if (j.is_object() && j.contains("id") && j.contains("ts") && j["id"].is_string() &&
      j["ts"].is_number_integer()) {
    requestDataisValid = true;
    requestType = j["id"].get<std::string>();
    requestTs = j["ts"].get<int64_t>();
  }
}

// Takes type and time as given: nothing is parsed, and requestDataisValid and requestData keep
// their defaults.
FBAppRequest::FBAppRequest(std::string userId_, std::string userName_, std::string postId_,
                           std::string requestType_, int64_t requestTs_)
    : userName(std::move(userName_)),
      userId(std::move(userId_)),
      postId(std::move(postId_)),
      requestType(std::move(requestType_)),
      requestTs(requestTs_) {}

FBController::FBController() {
  if (platform::ISocialNetwork* net = Net()) {
    if (!net->IsInitialized()) {
      // The callback may outlive this object, so it holds a weak reference. An empty lock means
      // the controller was destroyed, and a false value means it was disposed but still exists;
      // either way the captured this must not be used.
      std::weak_ptr<bool> alive = alive_;
      net->Init([this, alive] {
        if (auto a = alive.lock(); a && *a) OnInitComplete();
      });
    } else if (net->IsLoggedIn()) {
      OnFBLogin(nullptr);
    }
  }
  EventManager::Subscribe<&FBController::GetAppRequests>(this);
  EventManager::Subscribe<&FBController::GetAppFriends>(this);
  EventManager::Subscribe<&FBController::OnSyncAppFriends>(this);
  EventManager::Subscribe<&FBController::OnFacebookDeleteAppRequestsById>(this);
  EventManager::Subscribe<&FBController::OnSyncLoggedIn>(this);
  EventManager::Subscribe<&FBController::OnFbAskForLife>(this);
  EventManager::Subscribe<&FBController::OnFbSendLifes>(this);
  EventManager::Subscribe<&FBController::OnFacebookInviteRequest>(this);
  EventManager::Subscribe<&FBController::OnSyncFacebookFriendName>(this);
  EventManager::Subscribe<&FBController::OnFacebookShareLink>(this);
  subscribed_ = true;
}

FBController::~FBController() { Dispose(); }

// Clears the flag before anything else, so late answers stop at their alive check. Resetting the
// timer matters too, because its callback holds a bare this. The subscribed_ test lets the
// destructor call this again after an explicit Dispose.
void FBController::Dispose() {
  *alive_ = false;
  logoutWaitTimerOrNull_.reset();
  if (!subscribed_) return;
  subscribed_ = false;
  EventManager::Unsubscribe<&FBController::GetAppRequests>(this);
  EventManager::Unsubscribe<&FBController::GetAppFriends>(this);
  EventManager::Unsubscribe<&FBController::OnSyncAppFriends>(this);
  EventManager::Unsubscribe<&FBController::OnFacebookDeleteAppRequestsById>(this);
  EventManager::Unsubscribe<&FBController::OnSyncLoggedIn>(this);
  EventManager::Unsubscribe<&FBController::OnFbAskForLife>(this);
  EventManager::Unsubscribe<&FBController::OnFbSendLifes>(this);
  EventManager::Unsubscribe<&FBController::OnFacebookInviteRequest>(this);
  EventManager::Unsubscribe<&FBController::OnSyncFacebookFriendName>(this);
  EventManager::Unsubscribe<&FBController::OnFacebookShareLink>(this);
}

bool FBController::IsLoggedIn() const { return Net() && Net()->IsLoggedIn(); }

// Empty when there is no network or no current token, so callers cannot tell the two apart.
std::string FBController::UserId() const {
  auto t = Net() ? Net()->CurrentAccessToken() : std::nullopt;
  return t ? t->userId : std::string();
}

std::string FBController::Token() const {
  auto t = Net() ? Net()->CurrentAccessToken() : std::nullopt;
  return t ? t->token : std::string();
}

void FBController::OnInitComplete() {
  platform::ISocialNetwork* net = Net();
  // The callback alone is not taken as proof of success: IsInitialized is asked again. A session
  // kept from earlier is then handled like a fresh login.
  if (net && net->IsInitialized()) {
    net->ActivateApp();
    if (net->IsLoggedIn()) OnFBLogin(nullptr);
  }
  LogUtils::LogTraceTealFormat("[FBController]OnInitCompleteCalled IsLoggedIn='{0}' IsInitialized='{1}'",
                               net && net->IsLoggedIn(), net && net->IsInitialized());
}

void FBController::TryLoginFB() {
  platform::ISocialNetwork* net = Net();
  if (net && net->IsInitialized()) {
    if (net->IsLoggedIn()) {
      LogUtils::LogError("[FBController][TryLoginFB] already logged in");
      return;
    }
    std::weak_ptr<bool> alive = alive_;
    net->LogInWithReadPermissions(PERMS, [this, alive](const platform::SocialLoginResult& r) {
      if (auto a = alive.lock(); a && *a) OnFBLogin(&r);
    });
    return;
  }
  LogUtils::LogError("[FBController][TryLoginFB] but facebook is not initialized");
  // Only the init is started here. The login dialog needs another call to TryLoginFB once the
  // network is ready, unless OnInitComplete finds a session already open.
  if (net) {
    std::weak_ptr<bool> alive = alive_;
    net->Init([this, alive] {
      if (auto a = alive.lock(); a && *a) OnInitComplete();
    });
  }
}

// A null result means that a session was found without a dialog. Success is judged by IsLoggedIn,
// not by the result, which only tells a real error from a cancel: the error opens the
// check-internet window, the cancel opens nothing. The status event goes out in every case, so
// listeners also learn of a failed try.
void FBController::OnFBLogin(const platform::SocialLoginResult* resultOrNull) {
  if (IsLoggedIn()) {
    LogUtils::LogTraceTealFormat("[FBController][OnFBLogin]facebook isloggedin, userId: {0}", UserId());
    AskMyUserInfo();
  } else {
    if (resultOrNull && !resultOrNull->cancelled && !resultOrNull->error.empty()) {
      OpenWindow(WindowID::CheckInternetWindow);
    }
    LogUtils::LogTraceTeal("[FBController][OnFBLogin] User cancelled or error");
  }
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
}

void FBController::TryLogout() {
  platform::ISocialNetwork* net = Net();
  if (!net || !net->IsInitialized() || !net->IsLoggedIn()) return;
  net->LogOut();
  LogUtils::LogTraceTeal("TryLogout Facebook");
  // A timer already waiting will report this logout as well, so a second one is not started.
  if (logoutWaitTimerOrNull_) return;
  // The logout is reported only once IsLoggedIn turns false, which the timer callback checks. The
  // bare this is fine here because the timer is a member and is reset in Dispose.
  logoutWaitTimerOrNull_.emplace(TimerType::RealLogic, 100, nullptr,
                                 [this](TimerInfo&) { OnlogoutTimerUpdate(); });
}

void FBController::OnlogoutTimerUpdate() {
  if (IsLoggedIn()) return;
  // Disposing the timer from inside its own tick is safe: the record is only marked.
  logoutWaitTimerOrNull_.reset();
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
}

void FBController::AskMyUserInfo() {
  std::weak_ptr<bool> alive = alive_;
  Net()->Graph("me", "GET", [this, alive](const platform::GraphResult& r) {
    if (auto a = alive.lock(); !a || !*a) return;
    if (r.error.empty() && Holds(r.body, "id") && Holds(r.body, "name")) {
      try {
        AddName(TextOf(r.body["id"]), TextOf(r.body["name"]));
        return;
      } catch (const std::exception&) {
      }
    }
    // Reached on a network error, a missing field or a value TextOf refuses. The player's id then
    // gets an empty name.
    AddName(UserId(), "");
  });
}

// emplace does not overwrite: the first name stored for an id stays, and later ones are ignored.
void FBController::AddName(const std::string& id, const std::string& name) { names_.emplace(id, name); }

void FBController::GetAppFriends(const EvFacebookGetAppFriends&) {
  if (!Net()) {
    // A failure is answered too, with false and a count of 0, so whoever asked is not left
    // waiting.
    EventManager::Broadcast(EvFacebookAppFriendsRecieved{false, 0});
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  Net()->Graph("me/friends", "GET", [this, alive](const platform::GraphResult& r) {
    if (auto a = alive.lock(); !a || !*a) return;
    if (!r.error.empty()) {
      LogUtils::LogErrorFormat("[FBController]me/friends get Error='{0}'", r.error);
      EventManager::Broadcast(EvFacebookAppFriendsRecieved{false, 0});
      return;
    }
    ParseAppFriends(r.body);
    // Set only after a good answer, and even when the list came back empty: it tells "read, no
    // friends" from "not read yet" in GetAppRequests.
    friendsRead_ = true;
    EventManager::Broadcast(
        EvFacebookAppFriendsRecieved{true, static_cast<int32_t>(lastAppFriendsList_.size())});
  });
}

void FBController::ParseAppFriends(const json& body) {
  // Each answer replaces the whole list. A body without a "data" array therefore leaves it empty.
  lastAppFriendsList_.clear();
  if (Holds(body, "data") && body["data"].is_array()) {
    for (const auto& e : body["data"]) {
      try {
        if (Holds(e, "id") && Holds(e, "name")) {
          FBFriendInfo f{TextOf(e["name"]), TextOf(e["id"])};
          // Must run before the push, which moves the strings out of f.
          AddName(f.userId, f.userName);
          lastAppFriendsList_.push_back(std::move(f));
        } else {
          LogUtils::LogTraceTeal("[FBController]ParseAppFriends strange friend:");
        }
      } catch (const std::exception& ex) {
        LogUtils::LogErrorFormat("[FBController]ParseAppFriends error parsing: {0}", ex.what());
      }
    }
  }
  LogUtils::LogTraceTealFormat("[FBController]ParseAppFriends recieved count='{0}'",
                               lastAppFriendsList_.size());
}

void FBController::OnSyncAppFriends(SyncFacebookGetAppFriends& r) {
  for (const auto& f : lastAppFriendsList_) r.AddFriend(f.userId, f.userName);
}

void FBController::GetAppRequests(const EvFacebookGetAppRequests&) {
  // Logged out, no event follows at all, unlike a network error further down, which sends an empty
  // one.
  if (!IsLoggedIn()) return;
  std::weak_ptr<bool> alive = alive_;
  // Kept as a value so that it can run at once or be copied into the friends answer and run later.
  // It tests alive again because of that delay.
  auto readRequests = [this, alive] {
    if (auto a = alive.lock(); !a || !*a) return;
    Net()->Graph("/me/apprequests", "GET", [this, alive](const platform::GraphResult& r) {
      if (auto a = alive.lock(); !a || !*a) return;
      if (!r.error.empty()) {
        LogUtils::LogErrorFormat("[FBController]OnAppReqGet Error='{0}'", r.error);
        EventManager::Broadcast(EvFacebookAppRequestsRecieved{});
        return;
      }
      std::vector<std::string> toDelete;
      // Order matters: parsing fills toDelete, and only the listed requests then pass the gift
      // filter. Gifts dropped by the filter are not added to toDelete.
      EvFacebookAppRequestsRecieved e{KeepGiftsOfFriends(ParseMyAppRequests(r.body, toDelete))};
      // The deletion is started without a callback, and the event below does not wait for it.
      if (!toDelete.empty()) OnFacebookDeleteAppRequestsById({std::move(toDelete), nullptr});
      EventManager::Broadcast(std::move(e));
    });
  };
  // Gifts are weighed against the friends who play: read them first when none have come.
  if (!friendsRead_) {
    // If this read fails, the requests are still read. The friends list is then empty, so all
    // gifts stay unlisted for this reading, and friendsRead_ stays false so that the next call
    // tries again.
    Net()->Graph("me/friends", "GET", [this, alive, readRequests](const platform::GraphResult& r) {
      if (auto a = alive.lock(); !a || !*a) return;
      if (r.error.empty()) {
        ParseAppFriends(r.body);
        friendsRead_ = true;
      }
      readRequests();
    });
    return;
  }
  readRequests();
}

// A gift is listed only from a friend who plays, one per friend per reading; the others stay
// on the network unlisted.
std::vector<FBAppRequest> FBController::KeepGiftsOfFriends(std::vector<FBAppRequest> requests) const {
  std::vector<FBAppRequest> kept;
  std::vector<std::string> gave;
  for (auto& r : requests) {
    if (r.IsGift()) {
      const bool friendPlays = std::any_of(lastAppFriendsList_.begin(), lastAppFriendsList_.end(),
                                           [&](const FBFriendInfo& f) { return f.userId == r.userId; });
      // With gifts p1 and p2 from one friend, p1 is kept and p2 skipped. As p2 is not deleted, a
      // later reading can list it once p1 is gone. Requests that are not gifts pass untouched, and
      // the order is kept.
      if (!friendPlays || std::find(gave.begin(), gave.end(), r.userId) != gave.end()) {
        LogUtils::LogTraceTealFormat("[FBController]gift {0} kept unlisted", r.postId);
        continue;
      }
      gave.push_back(r.userId);
    }
    kept.push_back(std::move(r));
  }
  return kept;
}

// Each element is read on its own: a malformed one is deleted and never hides the others.
std::vector<FBAppRequest> FBController::ParseMyAppRequests(const json& body,
                                                           std::vector<std::string>& toDelete) {
  std::vector<FBAppRequest> result;
  std::vector<std::string> askedOnce;
  if (Holds(body, "data") && body["data"].is_array()) {
    for (const auto& e : body["data"]) {
      // Declared outside the try so that the catch can still mark the element for deletion. An
      // element whose id could not be read is skipped, as there is nothing to delete it by.
      std::string postId;
      try {
        if (Holds(e, "id")) postId = TextOf(e["id"]);
        if (Holds(e, "data") && Holds(e, "from") && !postId.empty()) {
          const json& from = e["from"];
          // at() throws when the sender has no id, or when "from" is not an object; the catch then
          // marks the request for deletion. A missing name is allowed and becomes empty.
          const std::string senderId = TextOf(from.at("id"));
          const std::string senderName = from.contains("name") ? TextOf(from["name"]) : "";
          if (!e["data"].is_string()) throw std::runtime_error("the data is not a text");
          FBAppRequest request(senderId, senderName, postId, Unescape(e["data"].get<std::string>()));
          // Done before the validity check, so a sender's name is learned even from a request that
          // is about to be deleted.
          AddName(senderId, senderName);
          if (request.requestDataisValid) {
            if (request.IsLifeRequest()) {
              // A friend's repeat ask is deleted at once: listed, its answer would fail to
              // delete it again and take the whole batch down with it.
              if (std::find(askedOnce.begin(), askedOnce.end(), senderId) != askedOnce.end()) {
                toDelete.push_back(postId);
                continue;
              }
              askedOnce.push_back(senderId);
            }
            result.push_back(std::move(request));
            continue;
          }
        }
        // Reached when "data" or "from" is missing, or when the data text lacks a text "id" or a
        // whole-number "ts".
        if (!postId.empty()) {
          toDelete.push_back(postId);
          LogUtils::LogTraceTealFormat("[FBController]ParseMyAppRequests strange request will be deleted'{0}'",
                                       postId);
        }
      } catch (const std::exception& ex) {
        LogUtils::LogErrorFormat("[FBController]ParseMyAppRequests error parsing: {0}", ex.what());
        if (!postId.empty()) toDelete.push_back(postId);
      }
    }
  }
  LogUtils::LogTraceTealFormat("[FBController]ParseMyAppRequests recieved count='{0}'", result.size());
  return result;
}

void FBController::OnFacebookDeleteAppRequestsById(const EvFacebookDeleteAppRequestsById& e) {
  std::string ids;
  for (const auto& id : e.postIds) ids += (ids.empty() ? "" : ",") + id;
  LogUtils::LogTraceTealFormat("[FBController]OnFacebookDeleteAppRequestById id='{0}'", ids);
  std::vector<std::string> nonEmpty;
  for (const auto& id : e.postIds) {
    if (!id.empty()) nonEmpty.push_back(id);
  }
  // Nothing to delete is a success without a request.
  if (nonEmpty.empty() || !Net()) {
    // The argument is an error flag, not a success flag: an empty list gives false, while ids
    // without a network give true.
    if (e.onFinishCallbackOrNull) e.onFinishCallbackOrNull(!nonEmpty.empty());
    return;
  }
  DeleteInBatches(std::move(nonEmpty), 0, false, e.onFinishCallbackOrNull);
}

// Batches of 50 one after the other; one completion for all.
void FBController::DeleteInBatches(std::vector<std::string> ids, size_t from, bool errorSoFar,
                                   std::function<void(bool)> done) {
  json batch = json::array();
  // Caps the batch at the end of the list. For 120 ids the calls cover 0 to 49, 50 to 99 and 100
  // to 119.
  const size_t end = std::min(ids.size(), from + kBatchSize);
  for (size_t i = from; i < end; ++i) batch.push_back({{"method", "DELETE"}, {"relative_url", ids[i]}});
  std::weak_ptr<bool> alive = alive_;
  // The list moves into the callback, so ids must not be used after this call; end was worked out
  // beforehand for that reason.
  Net()->Graph("/?batch=" + batch.dump(), "POST",
               [this, alive, ids = std::move(ids), end, errorSoFar, done](const platform::GraphResult& r) {
                 // An error is carried along but does not stop the later batches. CheckBatchError
                 // is static, so it may run before the alive check.
                 const bool error = errorSoFar || !r.error.empty() || CheckBatchError(r.batch);
                 auto a = alive.lock();
                 if (end < ids.size() && a && *a) {
                   DeleteInBatches(ids, end, error, done);
                   return;
                 }
                 // Runs even after Dispose, so the caller still gets its completion. Ids left
                 // undeleted by that count as an error.
                 if (done) done(error || end < ids.size());
               });
}

// True means an error. The transport can succeed while single deletions fail, so each entry's
// "body" text is parsed as well: {"success":true} passes, {"error":{}} does not. An empty array
// reports no error.
bool FBController::CheckBatchError(const std::optional<json>& batch) {
  if (!batch || !batch->is_array()) {
    LogUtils::LogError("[FBController]CheckBatchError parse error:");
    return true;
  }
  bool error = false;
  for (const auto& e : *batch) {
    if (!e.is_object() || !e.contains("body") || !e["body"].is_string()) {
      LogUtils::LogError("[FBController]CheckBatchError parse error:");
      return true;
    }
    const std::string text = e["body"].get<std::string>();
    const json body = json::parse(text, nullptr, false);
    if (body.is_object() && body.contains("error")) {
      LogUtils::LogErrorFormat("[FBController]CheckBatchError has error : {0}", text);
      // Goes on to the next entry so that further errors are logged too; an unreadable entry ends
      // the check at once.
      error = true;
    } else if (!body.is_object()) {
      LogUtils::LogError("[FBController]CheckBatchError parse error:");
      return true;
    }
  }
  return error;
}

void FBController::OnSyncLoggedIn(SyncFbLoggedIn& r) {
  r.isLoggedIn = IsLoggedIn();
  if (r.isLoggedIn) r.userId = UserId();
  // The token stays with this controller.
  r.accessToken.clear();
}

void FBController::OnFbAskForLife(const EvFbAskForLife& e) {
  LogUtils::LogTraceTeal("[FBController][OnFbAskForLife]");
  if (!IsLoggedIn()) {
    LogUtils::LogTraceTeal("[FBController][OnFbAskForLife] but facebook is not logged in");
    return;
  }
  // The stamped data is what makes this a life request when ParseMyAppRequests reads it on the
  // friend's side. No callback is given, so the dialog's outcome is not followed.
  platform::AppRequestDialog d{Text(lifeRequestMessageId), Text(lifeRequestTitleId), e.idsOrNull,
                               std::vector<std::string>{"app_users"},
                               MakeAppRequestData("lifeRequest", ServerSeconds())};
  Net()->AppRequest(d, nullptr);
}

void FBController::OnFbSendLifes(const EvFbSendLifes& e) {
  LogUtils::LogTraceTeal("[FBController][OnFbSendLifes]");
  if (!IsLoggedIn()) {
    LogUtils::LogTraceTeal("[FBController][OnFbSendLifes] but facebook is not logged in");
    // The caller is answered even without a login, with false and no recipients.
    if (e.onDoneOrNull) e.onDoneOrNull(false, {});
    return;
  }
  const std::string data = MakeAppRequestData("lifeGift", ServerSeconds());
  LogUtils::LogTraceTealFormat("[FBController][OnFbSendLifes] data = {0}", data);
  // Given ids name the recipients, so the filter is left out. Without ids the dialog is limited to
  // "app_users".
  platform::AppRequestDialog d{Text(lifeGiftMessageId), Text(lifeGiftTitleId), e.idsOrNull,
                               e.idsOrNull ? std::nullopt
                                           : std::optional(std::vector<std::string>{"app_users"}),
                               data};
  // Copied because the event may be gone when the dialog closes. The callback uses nothing of this
  // object, so it needs no alive check.
  auto done = e.onDoneOrNull;
  Net()->AppRequest(d, [done](const platform::DialogResult& r) {
    if (!r.error.empty()) {
      LogUtils::LogTraceTeal("[FBController][OnFbSendLifes] error on send lifes" + r.error);
    }
    // A cancel carries no error text, so both must be tested. Recipients are passed on only when
    // the gift was sent.
    const bool sent = r.error.empty() && !r.cancelled;
    if (done) done(sent, sent ? r.recipients : std::vector<std::string>{});
  });
}

void FBController::OnFacebookInviteRequest(const EvFacebookInviteRequest&) {
  if (!IsLoggedIn()) return;
  // The data is the plain word "invite", which is not JSON: ParseMyAppRequests would find it
  // invalid and mark such a request for deletion.
  platform::AppRequestDialog d{Text(inviteRequestMessageId), Text(inviteRequestTitleId), std::nullopt,
                               std::vector<std::string>{"app_non_users"}, "invite"};
  Net()->AppRequest(d, nullptr);
}

void FBController::OnSyncFacebookFriendName(SyncFacebookFriendName& r) {
  // Looked up with find, so an unknown id gives an empty name and adds no entry to the map.
  auto it = names_.find(r.userId);
  r.name = it == names_.end() ? std::string() : it->second;
}

void FBController::OnFacebookShareLink(const EvFacebookShareLink& e) {
  if (!IsLoggedIn() || e.link.empty()) return;
  // Whole seconds since the game started: every shared address differs from the last.
  const auto sinceStart = static_cast<int64_t>(platform::Time::realtimeSinceStartup);
  // The link must not carry a query of its own, as "?r=" is appended as it stands. At 42.9 seconds
  // the address ends in "?r=42".
  const std::string url = e.link + "?r=" + std::to_string(sinceStart);
  auto callBack = e.callBack;
  Net()->ShareLink(url, [callBack](const platform::DialogResult& r) {
    LogUtils::LogTraceTealFormat("FB Controller Share complete. Success: {0}", r.error.empty());
    // After an error the caller's callback is not run, so it must not be relied on for cleaning
    // up.
    if (callBack && r.error.empty()) callBack();
  });
}

}  // namespace tc
