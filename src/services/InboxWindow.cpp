/*
 * Shows life gifts, life requests and friends in one scroll list that moves between two tab
 * containers. The window copies the requests from the life-gift controller once that is ready,
 * builds friend entries from the Facebook answer, and hands the open tab's list to the panel. Rows
 * and lists share the same request objects through shared pointers, so a mark set on a request
 * shows at the next redraw. Clicks and the two buttons for whole lists only broadcast an event;
 * the answering events bring the redraw. A small component beside it reports the controller's
 * readiness and counts to other screens.
 */
#include "services/InboxWindow.h"

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/EnumUtils.h"
#include "services/AvatarLoading.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "services/TrackingEvents.h"

namespace tc {

namespace {

// The clock's time is divided by 1000 to compare it with the life-gift timestamps and the quiet
// period in seconds.
int64_t ServerSeconds() {
  SyncCurrentTime now;
  now.timerType = TimerType::ServerLogic;
  return EventManager::SyncBroadcast(now).time / 1000;
}

}  // namespace

// ---- row ----

void InboxElement::Serialize(platform::Archive& a) {
  a.Field("switchOnGiftType", switchOnGiftType)
      .Field("disabledStateEv", disabledStateEv)
      .Field("updateTextArgs", updateTextArgs)
      .Field("avatarTemplate", avatar.avatarTemplate)
      .Field("avatarContainer", avatar.avatarContainer)
      .Field("animator", lift.animator)
      .Field("updateTextKey", updateTextKey)
      .Field("giftTextKey", giftTextKey)
      .Field("requestTextKey", requestTextKey)
      .Field("friendTextKey", friendTextKey);
}

// Reads the request without a null check, so callers must make sure first that the row holds one.
const std::string& InboxElement::TextKey() const {
  if (requestOrNull_->IsGift()) return giftTextKey;
  // A friend entry is no request received: it has no post on the network.
  return requestOrNull_->postId.empty() ? friendTextKey : requestTextKey;
}

void InboxElement::Refresh(int, const InboxRow& request) {
  AvatarLoader* loader = avatar.GetOrMake(*this);
  // Compares pointers, not contents: a row given the same request again is not redrawn here. A
  // changed mark on that request shows through the Refresh without arguments.
  if (request == requestOrNull_) return;
  requestOrNull_ = request;
  if (loader && request) loader->RefreshByFacebookId(request->userId);
  Refresh();
}

void InboxElement::Refresh() {
  if (!requestOrNull_) return;
  disabledStateEv.Invoke(requestOrNull_->selectedToDelete);
  switchOnGiftType.Invoke(requestOrNull_->IsGift());
  if (const std::string& key = TextKey(); !key.empty()) updateTextKey.Invoke(key);
  updateTextArgs.Invoke({FormatArg(requestOrNull_->userName)});
}

void InboxElement::OnClick() {
  if (!requestOrNull_) return;
  // Only life requests are tracked; taking a gift sends no tracking event from here.
  if (requestOrNull_->IsLifeRequest()) {
    EventManager::Broadcast(EvTrackSendGift{EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::Inbox)});
  }
  // The list holds this row's own pointer, so whatever a handler changes on the request is seen by
  // the row too.
  EventManager::Broadcast(EvTakeOrSendLifeGifts{{requestOrNull_}});
}

// ---- window ----

void InboxWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("giftsTab", giftsTab)
      .Field("friendsTab", friendsTab)
      .Field("giftsContainer", giftsContainer)
      .Field("friendsContainer", friendsContainer)
      .Field("scrollrect", scrollrect)
      .Field("inboxPanel", inboxPanel)
      .Field("isGiftPartSelectedEv", isGiftPartSelectedEv);
}

InboxPanel* InboxWindow::Panel() const { return inboxPanel.Get<InboxPanel>(*this); }

void InboxWindow::Awake() {
  Window::Awake();
  // Found while they stand where their paths say: the tabs move the list to another container.
  scrollrect.Resolve(*this);
  inboxPanel.Resolve(*this);
}

void InboxWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&InboxWindow::OnTakeOrSendDone>(this);
  EventManager::Subscribe<&InboxWindow::OnLifeGiftControllerInited>(this);
  EventManager::Subscribe<&InboxWindow::OnTakeOrSend>(this);
  EventManager::Subscribe<&InboxWindow::OnAppFriendsRecieved>(this);
  EventManager::Subscribe<&InboxWindow::OnLoginStatusChanged>(this);
  EventManager::Subscribe<&InboxWindow::OnLifeSendingComplete>(this);
  // Comes after the subscriptions, so an answer broadcast while the question is still being asked
  // is heard.
  TryAskFriends();
}

void InboxWindow::OnDisable() {
  EventManager::Unsubscribe<&InboxWindow::OnTakeOrSendDone>(this);
  EventManager::Unsubscribe<&InboxWindow::OnLifeGiftControllerInited>(this);
  EventManager::Unsubscribe<&InboxWindow::OnTakeOrSend>(this);
  EventManager::Unsubscribe<&InboxWindow::OnAppFriendsRecieved>(this);
  EventManager::Unsubscribe<&InboxWindow::OnLoginStatusChanged>(this);
  EventManager::Unsubscribe<&InboxWindow::OnLifeSendingComplete>(this);
  Window::OnDisable();
}

void InboxWindow::Start() {
  Window::Start();
  TryInit();
}

void InboxWindow::OnDestroy() {
  // Processed requests are gone on the network: the controller reads them again.
  if (takeOrSendGiftMade_) EventManager::Broadcast(EvUpdateLifeAppRequests{});
  Window::OnDestroy();
}

// Asks at most once per window. While the player is logged out the flag stays false, so a later
// login status change can try again.
void InboxWindow::TryAskFriends() {
  if (friendsAsked_) return;
  SyncFbLoggedIn fb;
  if (!EventManager::SyncBroadcast(fb).isLoggedIn) return;
  friendsAsked_ = true;
  EventManager::Broadcast(EvFacebookGetAppFriends{});
}

// Runs from Start and again when the controller reports itself ready, whichever finds it ready
// first. The inited flag must be set before a tab is opened, because OpenTab does nothing without
// it.
void InboxWindow::TryInit() {
  SyncLifeGiftControllerStatus status;
  if (!EventManager::SyncBroadcast(status).isReady) return;
  inited_ = true;
  SyncLifeAppRequests copies;
  EventManager::SyncBroadcast(copies);
  appRequests_.clear();
  if (!copies.appRequestsCopy.empty()) {
    for (auto& r : copies.appRequestsCopy) {
      // Requests of other kinds are dropped, so the list can end up empty although copies arrived.
      if (r.IsGift() || r.IsLifeRequest()) appRequests_.push_back(std::make_shared<FBAppRequest>(std::move(r)));
    }
    ShowCurrentTab();
  }
  SwitchOnTab(appRequests_.empty() ? friendsTab : giftsTab);
}

// The tab is recognised by the address of the reference, so callers must pass the member giftsTab
// or friendsTab itself; a copy of giftsTab would open the friends tab.
void InboxWindow::SwitchOnTab(const platform::ObjectRef& ref) {
  if (auto* toggle = ref.Get<platform::Toggle>(*this)) {
    if (toggle->IsOn()) {
      // Already on: the toggle would not call back, so the tab is opened here.
      OpenTab(&ref == &giftsTab ? InboxTab::AppRequests : InboxTab::Friends);
    } else {
      toggle->SetIsOn(true);
    }
  } else {
    OpenTab(&ref == &giftsTab ? InboxTab::AppRequests : InboxTab::Friends);
  }
}

// Marks a life request while the last gift to that user is younger than the quiet period. With now
// 10000 and a period of 3600, a gift at 7000 marks the entry (3000 < 3600), and one at 6000 does
// not.
void InboxWindow::UpdateDisabledMarks() {
  const int64_t now = ServerSeconds();
  const int64_t quiet = GameConfigController::Current().GetConfig().secondsUnallowedToMakeLifeGifts;
  for (auto* list : {&appRequests_, &friendsList_}) {
    for (auto& r : *list) {
      if (!r->IsLifeRequest()) continue;
      SyncLastTimestampOfLifeGift last;
      last.userid = r->userId;
      const bool inQuietPeriod = now - EventManager::SyncBroadcast(last).timeStamp < quiet;
      // A request on the network keeps the mark its answer set: it may be gone there already,
      // and only the life-gift controller knows when to clear it. A friend entry has no post.
      if (r->postId.empty()) {
        r->selectedToDelete = inQuietPeriod;
      } else if (inQuietPeriod) {
        r->selectedToDelete = true;
      }
    }
  }
}

void InboxWindow::ShowCurrentTab() {
  UpdateDisabledMarks();
  if (InboxPanel* panel = Panel()) panel->Init(isGiftPartActivated_ ? appRequests_ : friendsList_);
  isGiftPartSelectedEv.Invoke(isGiftPartActivated_);
}

void InboxWindow::OpenTab(InboxTab tab) {
  // A toggle may call back before the requests are read; TryInit opens the right tab later.
  if (!inited_) return;
  const bool gifts = tab == InboxTab::AppRequests;
  platform::GameObject* list = scrollrect.Resolve(*this);
  platform::GameObject* parent = (gifts ? giftsContainer : friendsContainer).Resolve(*this);
  if (list && parent) list->GetTransform().SetParent(&parent->GetTransform(), false);
  // Set before the list is shown, since ShowCurrentTab picks the list by this flag.
  isGiftPartActivated_ = gifts;
  ShowCurrentTab();
}

void InboxWindow::ButtonProcessAllRequests() {
  EventManager::Broadcast(EvTakeOrSendLifeGifts{appRequests_});
  // Redrawn after the broadcast, so marks that handlers set during it are already visible.
  if (InboxPanel* panel = Panel()) panel->RefreshView();
}

void InboxWindow::ButtonGiftAllFriends() {
  EventManager::Broadcast(EvTakeOrSendLifeGifts{friendsList_});
  if (InboxPanel* panel = Panel()) panel->RefreshView();
}

void InboxWindow::OnTakeOrSendDone(const EvTakeOrSendLifeGiftsDone&) {
  if (!inited_) return;
  if (InboxPanel* panel = Panel()) panel->RefreshView();
}

void InboxWindow::OnLifeGiftControllerInited(const EvLifeGiftControllerInited&) {
  if (!inited_) TryInit();
}

// Hears every such broadcast, from a row or from a button, and OnDestroy uses the flag to decide
// whether the controller must read again.
void InboxWindow::OnTakeOrSend(const EvTakeOrSendLifeGifts&) { takeOrSendGiftMade_ = true; }

void InboxWindow::OnLoginStatusChanged(const EvFacebookLoginStatusChanged&) { TryAskFriends(); }

void InboxWindow::OnAppFriendsRecieved(const EvFacebookAppFriendsRecieved&) {
  SyncFacebookGetAppFriends friends;
  EventManager::SyncBroadcast(friends);
  platform::Log::Debug(Format("Inboxwindow OnAppFriendsRecieved count='{0}'", friends.appFriends.size()));
  friendsList_.clear();
  for (const auto& f : friends.appFriends) {
    // The empty post id is what makes this a friend entry: it selects the friend text and lets
    // UpdateDisabledMarks clear the mark as well as set it.
    friendsList_.push_back(std::make_shared<FBAppRequest>(f.userId, f.userName, "", "lifeRequest", 0));
  }
  // With the gifts tab open nothing is redrawn; the new list appears when the friends tab is
  // opened.
  if (!isGiftPartActivated_) ShowCurrentTab();
}

void InboxWindow::OnLifeSendingComplete(const EvLifeSendingComplete&) {
  // The marks are renewed first, because the redraw only shows what they say.
  UpdateDisabledMarks();
  if (InboxPanel* panel = Panel()) panel->RefreshView();
}

// ---- state ----

void InboxState::Serialize(platform::Archive& a) {
  a.Field("onReady", onReady).Field("haveAppRequests", haveAppRequests).Field("haveGifts", haveGifts);
}

void InboxState::OnEnable() {
  EventManager::Subscribe<&InboxState::OnInited>(this);
  // The controller may have become ready while this component was disabled, so the state is read
  // at once and not only on the event.
  Check();
}

void InboxState::OnDisable() { EventManager::Unsubscribe<&InboxState::OnInited>(this); }

void InboxState::Check() {
  SyncLifeGiftControllerStatus status;
  EventManager::SyncBroadcast(status);
  onReady.Invoke(status.isReady);
  haveAppRequests.Invoke(status.totalAppRequestsCount > 0);
  haveGifts.Invoke(status.giftsCount > 0);
}

}  // namespace tc
