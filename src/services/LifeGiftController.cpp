/*
 * Turns the player's inbox choices into taken lives, lives sent to friends and deleted requests,
 * all by way of EventManager broadcasts. A login starts a fetch, the answer fills appRequests_ and
 * makes the status Ready, and other code reads both through Sync requests. OnTakeOrSend sorts the
 * chosen requests and then runs as a chain of callbacks: delete the gifts, add the lives, open the
 * send dialog, delete the answered requests. The selectedToDelete marks live on the shared request
 * objects across that chain and are taken back when a step fails or the dialog is not sent.
 */
#include "services/LifeGiftController.h"

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/engine/Archive.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "services/Localization.h"
#include "ui/CommonWindows.h"

namespace tc {

namespace {

// Divides the clock's time by 1000 because the stored gift times are compared with
// secondsUnallowedToMakeLifeGifts, which counts seconds.
int64_t ServerSeconds() {
  SyncCurrentTime now;
  now.timerType = TimerType::ServerLogic;
  return EventManager::SyncBroadcast(now).time / 1000;
}

}  // namespace

// Only the text keys are stored; the status and the request list are runtime state, rebuilt from
// the network answer.
void LifeGiftController::Serialize(platform::Archive& a) {
  a.Field("facebookInfoWindowsHeader", facebookInfoWindowsHeader);
  a.Field("facebookMessageTooMuchLifes", facebookMessageTooMuchLifes);
  a.Field("facebookRequestError", facebookRequestError);
}

void LifeGiftController::Awake() {
  SyncFbLoggedIn fb;
  if (EventManager::SyncBroadcast(fb).isLoggedIn) Begin();
}

void LifeGiftController::Begin() {
  status_ = LifeGiftCtrlStatus::Initing;
  EventManager::Broadcast(EvFacebookGetAppRequests{});
}

void LifeGiftController::OnEnable() {
  EventManager::Subscribe<&LifeGiftController::OnTakeOrSend>(this);
  EventManager::Subscribe<&LifeGiftController::OnUpdateLifeAppRequests>(this);
  EventManager::Subscribe<&LifeGiftController::OnFacebookLoginStatusChanged>(this);
  EventManager::Subscribe<&LifeGiftController::OnAppRequestsRecieved>(this);
  EventManager::Subscribe<&LifeGiftController::OnSyncStatus>(this);
  EventManager::Subscribe<&LifeGiftController::OnSyncAppRequests>(this);
  EventManager::Subscribe<&LifeGiftController::OnSendLifeTo>(this);
}

void LifeGiftController::OnDisable() {
  EventManager::Unsubscribe<&LifeGiftController::OnTakeOrSend>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnUpdateLifeAppRequests>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnFacebookLoginStatusChanged>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnAppRequestsRecieved>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnSyncStatus>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnSyncAppRequests>(this);
  EventManager::Unsubscribe<&LifeGiftController::OnSendLifeTo>(this);
}

// Asks again without touching status_, so a Ready controller keeps serving the old list until the
// new answer replaces it.
void LifeGiftController::OnUpdateLifeAppRequests(const EvUpdateLifeAppRequests&) {
  EventManager::Broadcast(EvFacebookGetAppRequests{});
}

void LifeGiftController::OnFacebookLoginStatusChanged(const EvFacebookLoginStatusChanged&) {
  SyncFbLoggedIn fb;
  // The Off check keeps a login change from starting a second fetch when Awake or an earlier login
  // has already begun one.
  if (EventManager::SyncBroadcast(fb).isLoggedIn && status_ == LifeGiftCtrlStatus::Off) Begin();
}

void LifeGiftController::OnAppRequestsRecieved(const EvFacebookAppRequestsRecieved& e) {
  // Each answer replaces the whole list, so a request missing from the newest answer disappears
  // here too.
  appRequests_.clear();
  for (const auto& r : e.appRequests) appRequests_.push_back(std::make_shared<FBAppRequest>(r));
  // Set before the broadcast, so that a listener asking for the status from its handler already
  // sees Ready and the new counts.
  status_ = LifeGiftCtrlStatus::Ready;
  EventManager::Broadcast(EvLifeGiftControllerInited{});
}

void LifeGiftController::OnSyncStatus(SyncLifeGiftControllerStatus& r) {
  r.isReady = status_ == LifeGiftCtrlStatus::Ready;
  r.totalAppRequestsCount = static_cast<int32_t>(appRequests_.size());
  r.giftsCount = 0;
  for (const auto& a : appRequests_) r.giftsCount += a->IsGift() ? 1 : 0;
}

void LifeGiftController::OnSyncAppRequests(SyncLifeAppRequests& r) {
  // Callers get clones, so a mark such as selectedToDelete set on one of them does not reach
  // appRequests_.
  for (const auto& a : appRequests_) r.appRequestsCopy.push_back(a->Clone());
}

void LifeGiftController::SendLives(std::vector<std::string> ids,
                                   std::function<void(bool sent)> thenOrNull) {
  EvFbSendLifes send(std::move(ids));
  // Captures no controller, so the gift times are still stored if the component goes away while
  // the dialog is open. A caller whose callback uses the component must check for that itself, as
  // OnTakeOrSend does with its life token.
  send.onDoneOrNull = [thenOrNull](bool sent, const std::vector<std::string>& reached) {
    if (!reached.empty()) {
      // Read when the dialog answers rather than when it opens: the stored time is the start of
      // the friend's waiting period that OnTakeOrSend checks.
      const int64_t now = ServerSeconds();
      for (const auto& id : reached) EventManager::Broadcast(EvSaveTimeOfLifeGift{id, now});
      EventManager::Broadcast(EvLifeSendingComplete{});
    }
    // Runs after the times are stored, and also when nobody was reached.
    if (thenOrNull) thenOrNull(sent);
  };
  EventManager::Broadcast(std::move(send));
}

void LifeGiftController::OnSendLifeTo(const EvSendLifeTo& e) { SendLives({e.userId}, nullptr); }

void LifeGiftController::OnTakeOrSend(const EvTakeOrSendLifeGifts& e) {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  // Room left for gifted lives. It stays 0 under unlimited lives, so every gift is then refused
  // while requests for a life can still be answered.
  int32_t lifesCanBeAdded = 0;
  SyncUnlimitedLives unlimited;
  if (!EventManager::SyncBroadcast(unlimited).enabled) {
    SyncConsumable life;
    life.type = ConsumableType::Life;
    lifesCanBeAdded = config.maxLivesGiftCount - EventManager::SyncBroadcast(life).count;
  }
  const int64_t now = ServerSeconds();
  std::vector<std::string> toSend;
  int32_t toTake = 0;
  std::vector<std::shared_ptr<FBAppRequest>> toProcess;
  for (const auto& request : e.appRequests) {
    // A request already marked is in an earlier run or settled by it; skipping it prevents a
    // second take or answer.
    if (!request || request->selectedToDelete) continue;
    if (request->IsLifeRequest()) {
      toSend.push_back(request->userId);
      toProcess.push_back(request);
    } else if (request->IsGift()) {
      // Counts down for refused gifts as well, so a value below zero later tells that the message
      // about too many lives is due. With room for 2 and three gifts, noted is 2, 1 and 0: the
      // third is refused and the count ends at -1. With two gifts it ends at 0 and no message is
      // shown.
      const int32_t noted = lifesCanBeAdded--;
      if (noted <= 0) {
        LogUtils::LogInfo("LifeGiftController Send/ you can not take heart ");
        continue;
      }
      ++toTake;
      toProcess.push_back(request);
      SyncLastTimestampOfLifeGift last;
      last.userid = request->userId;
      // A taken gift is returned only when the last life to that friend is older than the limit.
      // With a limit of 3600 and a last time of 10000, nothing goes back at 13600, but a life does
      // at 13601. The gift itself is taken either way.
      if (now - EventManager::SyncBroadcast(last).timeStamp > config.secondsUnallowedToMakeLifeGifts) {
        toSend.push_back(request->userId);
      }
    }
  }
  // Marked before anything is broadcast, so the same requests passed in again during the network
  // calls are skipped.
  for (const auto& r : toProcess) r->selectedToDelete = true;
  LogUtils::LogInfoFormat("LifeGiftController lifesToSend={0}, lifesToTake={1}", toSend.size(), toTake);
  if (toProcess.empty()) {
    if (lifesCanBeAdded < 0) OpenInfo(facebookMessageTooMuchLifes);
    return;
  }
  // Gifts are deleted before their lives are added, so that none is taken twice. A request for
  // a life is answered by the life itself: it is deleted only once the dialog went out, and a
  // cancelled dialog leaves it as it was, to be answered later.
  std::vector<std::shared_ptr<FBAppRequest>> asks;
  EvFacebookDeleteAppRequestsById gifts;
  for (const auto& r : toProcess) {
    if (r->IsLifeRequest()) {
      asks.push_back(r);
    } else if (!r->postId.empty()) {
      // A request without a post id cannot be named in the deletion, so it is left out of the list
      // but still takes part in the steps that follow.
      gifts.postIds.push_back(r->postId);
    }
  }
  // The callbacks below may run after the component is gone; each checks this token before it
  // touches the component or goes on.
  const LifeToken life = Life();
  // Captures the count by value after the loop, so the message depends on this run alone and not
  // on lives added since.
  const auto finish = [this, life, lifesCanBeAdded] {
    if (!life.Alive()) return;
    if (lifesCanBeAdded < 0) OpenInfo(facebookMessageTooMuchLifes);
    EventManager::Broadcast(EvTakeOrSendLifeGiftsDone{});
  };
  const auto answered = [life, asks, finish](bool sent) {
    if (!life.Alive()) return;
    if (!sent) {
      // Unmarks only the requests for a life: the gifts were deleted and their lives added before
      // the dialog opened.
      for (const auto& r : asks) r->selectedToDelete = false;
      finish();
      return;
    }
    // Sent: every chosen request is settled, also one whose sender the network did not reach.
    EvFacebookDeleteAppRequestsById del;
    for (const auto& r : asks) {
      if (!r->postId.empty()) del.postIds.push_back(r->postId);
    }
    if (del.postIds.empty()) {
      finish();
      return;
    }
    del.onFinishCallbackOrNull = [finish](bool wasError) {
      // The marks stay set after this error, because the lives were already sent and answering
      // again would send them twice.
      if (wasError) LogUtils::LogError("LifeGiftController Send. Answered requests stay");
      finish();
    };
    EventManager::Broadcast(std::move(del));
  };
  // Everything after the gifts' deletion hangs on this callback, so the event is broadcast even
  // when the choice held only requests for a life and postIds is empty.
  gifts.onFinishCallbackOrNull = [this, life, toProcess, toSend, toTake, answered,
                                  finish](bool wasError) {
    if (!life.Alive()) return;
    if (wasError) {
      // Nothing has been added or sent at this point, so unmarking all of them restores the state
      // before the choice and the player can try again.
      for (const auto& r : toProcess) r->selectedToDelete = false;
      LogUtils::LogError("LifeGiftController Send. It was error");
      OpenInfo(facebookRequestError);
      EventManager::Broadcast(EvTakeOrSendLifeGiftsDone{});
      return;
    }
    // Under the gifts' own ids: taking the same requests again adds nothing.
    std::vector<std::string> giftIds;
    for (const auto& r : toProcess) {
      if (r->IsGift()) giftIds.push_back(r->postId);
    }
    EventManager::Broadcast(EvAddConsumable{
        toTake, 0, ConsumableType::Life,
        TransactionInfo(PlayerDataUpdateReason::AcceptLives, PlayerDataUpdateLocation::Inbox,
                        TransactionIds::Gift(std::move(giftIds)), "Facebook friends life share")});
    // Happens when every chosen request was a gift whose sender got a life too recently; no dialog
    // is opened then.
    if (toSend.empty()) {
      finish();
      return;
    }
    SendLives(toSend, answered);
  };
  EventManager::Broadcast(std::move(gifts));
}

void LifeGiftController::OpenInfo(const std::string& messageKey) {
  SyncOpenWindow open;
  open.id = WindowID::Info;
  // The cast gives null when no window came back or it is of another type; the message is then
  // dropped without an error.
  if (auto* info = dynamic_cast<InfoMessageWindow*>(EventManager::SyncBroadcast(open).window)) {
    info->Init(LocalizationWrapper::GetLocalization(facebookInfoWindowsHeader, facebookInfoWindowsHeader),
               LocalizationWrapper::GetLocalization(messageKey, messageKey));
  }
}

}  // namespace tc
