#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "services/AvatarLoading.h"
#include "services/FacebookEvents.h"
#include "ui/ScrollRectOptimiser.h"
#include "ui/Window.h"

namespace tc {

using InboxRow = std::shared_ptr<FBAppRequest>;

// One inbox row: a gift to take, a request to answer or a friend to send a life to.
class InboxElement : public IListOptimisedElement<InboxRow> {
 public:
  BoolEvent switchOnGiftType;
  BoolEvent disabledStateEv;
  ObjectsArrayEvent updateTextArgs;
  // The sender's picture: made from the template under the container on first use.
  AvatarSlot avatar;
  RowLift lift;
  // The row's one text says what its button does: take a gift, answer a request, or send a
  // friend a life. Raised with the key of the row's kind before its arguments; an empty key
  // leaves the text's own.
  StringEvent updateTextKey;
  std::string giftTextKey;
  std::string requestTextKey;
  std::string friendTextKey;

  AvatarLoader* AvatarImageOrNull() const { return avatar.LoaderOrNull(); }
  const InboxRow& data() const override { return requestOrNull_; }
  bool Up() const override { return lift.Get(*this); }
  void SetUp(bool up) override { lift.Set(*this, up); }
  void Refresh(int index, const InboxRow& request) override;
  void Refresh() override;
  // The row itself.
  void OnClick();

  void Serialize(platform::Archive& a) override;

 private:
  const std::string& TextKey() const;

  InboxRow requestOrNull_;
};

class InboxPanel : public ScrollRectOptimiser<InboxRow, InboxElement> {};

enum class InboxTab : int32_t { AppRequests = 0, Friends = 1 };

// The player's gifts and life requests, and the friends who play: take, answer or send, one
// row or all at once. It acts through the life-gift controller and works on copies.
class InboxWindow : public Window {
 public:
  platform::ObjectRef giftsTab;
  platform::ObjectRef friendsTab;
  platform::ObjectRef giftsContainer;
  platform::ObjectRef friendsContainer;
  platform::ObjectRef scrollrect;
  platform::ObjectRef inboxPanel;
  BoolEvent isGiftPartSelectedEv;

  void OpenTab(InboxTab tab);
  // The tab toggles: a toggle switched on opens its tab.
  void OpenAppRequestsTab(bool on) {
    if (on) OpenTab(InboxTab::AppRequests);
  }
  void OpenFriendsTab(bool on) {
    if (on) OpenTab(InboxTab::Friends);
  }
  void ButtonProcessAllRequests();
  void ButtonGiftAllFriends();

  const std::vector<InboxRow>& AppRequests() const { return appRequests_; }
  const std::vector<InboxRow>& FriendsList() const { return friendsList_; }
  bool IsGiftPartActivated() const { return isGiftPartActivated_; }
  bool Inited() const { return inited_; }
  bool FriendsAsked() const { return friendsAsked_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void TryInit();
  void TryAskFriends();
  void UpdateDisabledMarks();
  void ShowCurrentTab();
  void SwitchOnTab(const platform::ObjectRef& toggle);
  InboxPanel* Panel() const;

  void OnTakeOrSendDone(const EvTakeOrSendLifeGiftsDone&);
  void OnLifeGiftControllerInited(const EvLifeGiftControllerInited&);
  void OnTakeOrSend(const EvTakeOrSendLifeGifts&);
  void OnAppFriendsRecieved(const EvFacebookAppFriendsRecieved&);
  void OnLoginStatusChanged(const EvFacebookLoginStatusChanged&);
  void OnLifeSendingComplete(const EvLifeSendingComplete&);

  std::vector<InboxRow> appRequests_;
  std::vector<InboxRow> friendsList_;
  bool isGiftPartActivated_ = true;
  bool inited_ = false;
  bool friendsAsked_ = false;
  bool takeOrSendGiftMade_ = false;
};

// Tells other screens (an inbox button) whether gifts or requests wait.
class InboxState : public platform::Component {
 public:
  BoolEvent onReady;
  BoolEvent haveAppRequests;
  BoolEvent haveGifts;

  void Check();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnInited(const EvLifeGiftControllerInited&) { Check(); }
};

}  // namespace tc
