/*
 * Opens the inbox window over a small hand-built object tree and checks its gift and friend tabs,
 * its row presses and what it does on closing. The fixture answers the window's synchronous
 * questions from its own fields and records the events the window sends, so a test sets fields,
 * opens the window, and broadcasts the replies that would arrive later. The last test loads the
 * shipped row and checks its wording in three languages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "runtime/GlobalTimer.h"
#include "services/InboxWindow.h"
#include "services/Localization.h"
#include "services/TrackingEvents.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::RectTransform;

// Replaces row measuring and creation with a fixed height and bare objects, so the list works
// without a row template. At 72 per row the 500 high viewport of Open has room for the two rows
// these tests use at most.
class TestInboxPanel : public InboxPanel {
 protected:
  float MeasureRow() override { return 72.f; }
  InboxElement* CreateRow(platform::Transform& parent) override {
    GameObject* o = GameObject::Create("Row", &parent);
    o->AddComponent<RectTransform>();
    return o->AddComponent<InboxElement>();
  }
};

// In seconds. The time query is answered in milliseconds, hence the factor 1000 there, while the
// saved gift times are in seconds.
constexpr int64_t kNow = 1'700'000'000;

// The life-gift controller, Facebook and the saved gift times, as the window asks them.
class InboxTest : public ::testing::Test {
 public:
  void SetUp() override {
    EventManager::CleanUp();
    // The answers read the fixture's fields when the question is asked, so a test may change
    // ready, loggedIn or requests after the window is open and the next query sees it.
    EventManager::Subscribe<SyncLifeGiftControllerStatus>(this, &ready, [this](SyncLifeGiftControllerStatus& r) {
      r.isReady = ready;
      r.totalAppRequestsCount = static_cast<int32_t>(requests.size());
    });
    EventManager::Subscribe<SyncLifeAppRequests>(this, &requests, [this](SyncLifeAppRequests& r) {
      // Each answer holds copies, so marking a request inside the window leaves the fixture's own
      // list as it was.
      for (const auto& q : requests) r.appRequestsCopy.push_back(q);
    });
    EventManager::Subscribe<SyncFbLoggedIn>(this, &loggedIn, [this](SyncFbLoggedIn& r) { r.isLoggedIn = loggedIn; });
    EventManager::Subscribe<SyncFacebookGetAppFriends>(this, &friends, [this](SyncFacebookGetAppFriends& r) {
      for (const auto& [id, name] : friends) r.AddFriend(id, name);
    });
    EventManager::Subscribe<SyncLastTimestampOfLifeGift>(this, &lastSent, [this](SyncLastTimestampOfLifeGift& r) {
      // For a friend without a saved time the event goes back untouched, which stands for never
      // having sent a life.
      if (const auto it = lastSent.find(r.userid); it != lastSent.end()) r.timeStamp = it->second;
    });
    EventManager::Subscribe<SyncCurrentTime>(this, &kNowKey, [](SyncCurrentTime& r) { r.time = kNow * 1000; });
    EventManager::Subscribe<EvFacebookGetAppFriends>(this, &friendsAsked, [this](const EvFacebookGetAppFriends&) { ++friendsAsked; });
    EventManager::Subscribe<EvTakeOrSendLifeGifts>(this, &taken, [this](const EvTakeOrSendLifeGifts& e) { taken.push_back(e.appRequests); });
    EventManager::Subscribe<EvUpdateLifeAppRequests>(this, &reloads, [this](const EvUpdateLifeAppRequests&) { ++reloads; });
  }
  void TearDown() override { EventManager::CleanUp(); }

  // The tree is built under an inactive root and switched on when the references are set, so the
  // components do not start with empty ones. The tab listener is attached before that as well,
  // because a window that can load at once picks its tab during opening.
  InboxWindow& Open() {
    GameObject* root = GameObject::Create("Inbox");
    root->SetActive(false);
    root->AddComponent<RectTransform>();
    GameObject* gifts = GameObject::Create("Gifts", &root->GetTransform());
    gifts->AddComponent<RectTransform>();
    GameObject* friendsBox = GameObject::Create("Friends", &root->GetTransform());
    friendsBox->AddComponent<RectTransform>();
    GameObject* list = GameObject::Create("List", &gifts->GetTransform());
    list->AddComponent<RectTransform>();
    GameObject* viewport = GameObject::Create("Viewport", &list->GetTransform());
    viewport->AddComponent<RectTransform>()->sizeDelta = {400.f, 500.f};
    GameObject* content = GameObject::Create("Content", &viewport->GetTransform());
    content->AddComponent<RectTransform>();
    GameObject* rowsBox = GameObject::Create("Rows", &content->GetTransform());
    rowsBox->AddComponent<RectTransform>();
    auto* panel = list->AddComponent<TestInboxPanel>();
    panel->viewPort.Set(viewport);
    panel->content.Set(content);
    panel->layoutGroup.Set(rowsBox);
    auto* window = root->AddComponent<InboxWindow>();
    window->giftsContainer.Set(gifts);
    window->friendsContainer.Set(friendsBox);
    window->scrollrect.Set(list);
    window->inboxPanel.Set(list);
    window->isGiftPartSelectedEv.AddListener([this](const bool& on) { giftPartShown.push_back(on); });
    root->SetActive(true);
    engine.Frame(0.016f);
    // The window moves the one list between the Gifts and Friends boxes, so the parent is looked
    // up at the time of the call and tells which tab holds the list.
    listParent = [list] { return list->GetTransform().Parent(); };
    panelOf = panel;
    return *window;
  }
  // Returns the rows shown by the panel opened last. Call it again after a tab change or a reload,
  // since the list may then show other rows.
  std::vector<InboxElement*> Rows() const {
    std::vector<InboxElement*> out;
    for (const auto& [i, row] : panelOf->VisibleElements()) out.push_back(row);
    return out;
  }

  platform::Engine engine;
  bool ready = true;
  bool loggedIn = true;
  std::vector<FBAppRequest> requests;
  std::vector<std::pair<std::string, std::string>> friends{{"2", "Two"}, {"3", "Three"}};
  std::map<std::string, int64_t> lastSent;
  int friendsAsked = 0;
  int reloads = 0;
  std::vector<std::vector<std::shared_ptr<FBAppRequest>>> taken;
  std::vector<bool> giftPartShown;
  std::function<platform::Transform*()> listParent;
  TestInboxPanel* panelOf = nullptr;
  // Its address serves as a subscription key; the value is not used.
  static inline int kNowKey = 0;
};

TEST_F(InboxTest, WithoutRequestsTheFriendsTabOpens) {
  InboxWindow& window = Open();
  EXPECT_TRUE(window.Inited());
  EXPECT_FALSE(window.IsGiftPartActivated());
  EXPECT_EQ(giftPartShown, (std::vector<bool>{false}));
  EXPECT_EQ(listParent()->GetGameObject().Name(), "Friends");
  EXPECT_EQ(friendsAsked, 1);
  // The window asked for the friends while opening; this event says that the answer is there, and
  // the window then fetches the list of two.
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 2});
  ASSERT_EQ(window.FriendsList().size(), 2u);
  EXPECT_EQ(Rows().size(), 2u) << "the friends tab shows the friends once they come";
  // An empty post id tells a friend entry from a received request.
  EXPECT_EQ(window.FriendsList()[0]->postId, "");
  window.ButtonProcessAllRequests();
  // With no requests the button still sends its event once, carrying an empty list.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].empty());
}

TEST_F(InboxTest, LifeRequestsInTheQuietPeriodAreDisabledGiftsNot) {
  struct Case {
    const char* name;
    const char* type;
    int64_t sentAgo;  // seconds since a life went to that friend; -1: never
    bool disabled;
  };
  // The quiet period is one day, 86,400 seconds. Ten seconds falls inside it and disables a
  // request but not a gift; 90,000 seconds is an hour past it. The value -1 saves no time at all,
  // so nothing is disabled.
  const Case cases[] = {
      {"a request 10 s after a life was sent", "lifeRequest", 10, true},
      {"a gift 10 s after a life was sent", "lifeGift", 10, false},
      {"a request a day and an hour later", "lifeRequest", 90'000, false},
      {"a request from a friend never sent a life", "lifeRequest", -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests = {FBAppRequest("2", "Two", "post", c.type, 1)};
    lastSent.clear();
    if (c.sentAgo >= 0) lastSent["2"] = kNow - c.sentAgo;
    InboxWindow& window = Open();
    ASSERT_EQ(window.AppRequests().size(), 1u);
    EXPECT_TRUE(window.IsGiftPartActivated());
    EXPECT_EQ(window.AppRequests()[0]->selectedToDelete, c.disabled);
    // The friends tab marks its entries by the same rule.
    EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 2});
    window.OpenTab(InboxTab::Friends);
    // The friend entry ignores the type of the request: in the gift case the gift stays enabled
    // while the same friend is marked, since a life went there 10 seconds ago.
    EXPECT_EQ(window.FriendsList()[0]->selectedToDelete, c.sentAgo >= 0 && c.sentAgo < 86400);
  }
}

TEST_F(InboxTest, ARowPressedTwiceSendsTheSameRequestTheControllerMarked) {
  requests = {FBAppRequest("2", "Two", "p1", "lifeRequest", 1), FBAppRequest("3", "Three", "p2", "lifeGift", 1)};
  int tracked = 0;
  EventManager::Subscribe<EvTrackSendGift>(this, &tracked, [&](const EvTrackSendGift& e) {
    ++tracked;
    EXPECT_EQ(e.location, "Inbox");
  });
  Open();
  ASSERT_EQ(Rows().size(), 2u);
  InboxElement* row = Rows()[0];
  bool disabledShown = false;
  row->disabledStateEv.AddListener([&](const bool& on) { disabledShown = on; });
  row->OnClick();
  ASSERT_EQ(taken.size(), 1u);
  // The event carries shared pointers, so a mark set here is seen by the row that sent it. If the
  // window sent copies, the row would not learn that its request had been processed.
  taken[0][0]->selectedToDelete = true;  // what the controller does with a processed request
  // The done event makes the row show its state again; the mark alone would not reach the
  // listener.
  EventManager::Broadcast(EvTakeOrSendLifeGiftsDone{});
  EXPECT_TRUE(disabledShown);
  row->OnClick();
  ASSERT_EQ(taken.size(), 2u);
  // Compares pointers, not contents: an equal copy would fail here.
  EXPECT_EQ(taken[1][0], taken[0][0]) << "the second press carries the marked request";
  EXPECT_EQ(tracked, 2);
  Rows()[1]->OnClick();
  EXPECT_EQ(tracked, 2) << "taking a gift is no gift sent";
}

// Loading depends on two things that may come late. The login triggers the friends request, once
// even if the login event repeats, and the controller's event brings in the requests and opens a
// tab. A tab asked for before that is ignored.
TEST_F(InboxTest, OpenedBeforeLoginItWaitsForTheLoginAndTheController) {
  ready = false;
  loggedIn = false;
  InboxWindow& window = Open();
  EXPECT_FALSE(window.Inited());
  EXPECT_EQ(friendsAsked, 0);
  window.OpenTab(InboxTab::Friends);
  EXPECT_TRUE(giftPartShown.empty()) << "no tab before loading";
  loggedIn = true;
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
  EXPECT_EQ(friendsAsked, 1);
  // Both fields are set before the event, because the window queries them while handling it.
  requests = {FBAppRequest("3", "Three", "p", "lifeGift", 1)};
  ready = true;
  EventManager::Broadcast(EvLifeGiftControllerInited{});
  EXPECT_TRUE(window.Inited());
  EXPECT_EQ(window.AppRequests().size(), 1u);
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(InboxTest, ClosingAsksForAReloadOnlyAfterAPress) {
  for (const bool press : {false, true}) {
    SCOPED_TRACE(press ? "after a press" : "without a press");
    // The window of the first round sends its events to the same fixture, so the count starts from
    // 0 again for the second.
    reloads = 0;
    requests = {FBAppRequest("3", "Three", "p", "lifeGift", 1)};
    InboxWindow& window = Open();
    if (press) Rows()[0]->OnClick();
    platform::Destroy(&window.GetGameObject());
    // The closing is given a frame to take effect before the count is read.
    engine.Frame(0.016f);
    EXPECT_EQ(reloads, press ? 1 : 0);
  }
}

TEST_F(InboxTest, InboxStateReportsReadinessRequestsAndGifts) {
  requests = {FBAppRequest("3", "Three", "p", "lifeGift", 1)};
  // A second subscriber to the same question: the fixture's fills in readiness and the request
  // count, this one adds the gift count, and the asker sees all three in one event.
  EventManager::Subscribe<SyncLifeGiftControllerStatus>(this, &reloads, [](SyncLifeGiftControllerStatus& r) { r.giftsCount = 1; });
  GameObject* o = GameObject::Create("State");
  o->SetActive(false);
  auto* state = o->AddComponent<InboxState>();
  std::vector<std::string> seen;
  state->onReady.AddListener([&](const bool& v) { seen.push_back(std::string("ready ") + (v ? "1" : "0")); });
  state->haveAppRequests.AddListener([&](const bool& v) { seen.push_back(std::string("requests ") + (v ? "1" : "0")); });
  state->haveGifts.AddListener([&](const bool& v) { seen.push_back(std::string("gifts ") + (v ? "1" : "0")); });
  // The state reports while it is switched on, so the listeners had to be attached to the inactive
  // object first. The order of the three reports is checked too.
  o->SetActive(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"ready 1", "requests 1", "gifts 1"}));
}

// The shipped row: one text shows, and it says what the row's button does.
TEST(InboxRowTest, EachRowKindShowsOneTextWithItsOwnWording) {
  EventManager::CleanUp();
  // The component types are registered before the row template that uses them is instantiated.
  RegisterAppComponents();
  platform::Engine engine{TC_DATA_DIR};
  struct Case {
    const char* name;
    FBAppRequest request;
    const char* key;
  };
  // The friend case has the same type as the request case; what differs is the empty post id and
  // the count of 0.
  const Case cases[] = {
      {"a gift", FBAppRequest("2", "Two", "p1", "lifeGift", 1), "inbox_row_gift"},
      {"a request", FBAppRequest("2", "Two", "p2", "lifeRequest", 1), "inbox_row_request"},
      {"a friend", FBAppRequest("2", "Two", "", "lifeRequest", 0), "inbox_row_friend"},
  };
  GameObject* o = platform::Instantiate(platform::TemplateRef("services/InboxRow").Get(), nullptr);
  ASSERT_NE(o, nullptr);
  auto* row = o->GetComponent<InboxElement>();
  ASSERT_NE(row, nullptr);
  // One row view shows every kind in turn, as a recycled row does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row->Refresh(0, std::make_shared<FBAppRequest>(c.request));
    std::vector<std::string> shown;
    for (const LocalizedText* t : o->GetComponentsInChildren<LocalizedText>()) {
      // Writes the key with its single argument, such as inbox_row_gift(Two). Any other number of
      // arguments leaves the bare key, which then fails the comparison.
      shown.push_back(t->key + (t->args.size() == 1 ? "(" + t->args[0].AsString() + ")" : ""));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{std::string(c.key) + "(Two)"}));
    for (const char* language : {"en_US", "fr_FR", "de_DE"}) {
      std::ifstream in(std::string(TC_DATA_DIR) + "/texts/" + language + ".json");
      const auto texts = nlohmann::json::parse(in);
      // A missing key reads as an empty text, which has no placeholder, so this catches a text
      // that was not translated as well as one that leaves out the name.
      EXPECT_NE(texts.value(c.key, "").find("{0}"), std::string::npos) << language << " names the friend";
    }
  }
  platform::Destroy(o);
  engine.Frame(0.016f);
  EventManager::CleanUp();
}

}  // namespace
}  // namespace tc
