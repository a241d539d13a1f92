/*
 * Checks the social buttons, the views that show login and reward state, and the windows around
 * login, logout and sharing. The base fixture answers the status queries from plain fields and
 * writes each outgoing request, opened window or browser address into one list, seen, so a case
 * sets the state, presses and compares the list. A derived fixture loads the real window templates
 * and presses their buttons by path, which also tests the bindings stored in the data. Network
 * reachability is forced per case, because several actions ask for a connection instead of going
 * out when offline.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Reachability.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/Widgets.h"
#include "platform/engine/Template.h"
#include "runtime/Format.h"
#include "services/FBActions.h"
#include "services/FBRewardController.h"
#include "services/FBRewardView.h"
#include "services/FacebookEvents.h"
#include "services/NimbrelSdkServices.h"
#include "ui/Window.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {
namespace {

using platform::GameObject;
using Status = NimbrelLoginStatus;

// Everything the social buttons and views can reach, written down as it happens.
class SocialButtonsTest : public ::testing::Test, public platform::IUrlOpener {
 public:
  // Components are registered before a template is loaded, since the windows are built from data
  // that names them. One key is enough for all subscriptions here because each event type is
  // subscribed once.
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    previousOpener = platform::IUrlOpener::SetCurrent(this);
    // Listens in place of a real window manager: the request is noted and no window is created, so
    // a press that opens a window leaves just its name.
    EventManager::Subscribe<SyncOpenWindow>(this, this, [this](SyncOpenWindow& r) {
      seen.push_back("window " + ToString(r.id));
    });
    // This is a query: the sender passes the object by reference and reads the answer from it
    // after the broadcast. The fields are read at that moment, so a case can change status between
    // two presses.
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, this, [this](SyncNimbrelLoginStatus& r) {
      r.status = status;
      r.nimbrelSdkInitialized = initialized;
    });
    EventManager::Subscribe<SyncFbLoggedIn>(this, this, [this](SyncFbLoggedIn& r) { r.isLoggedIn = facebook; });
    Record<EvFacebookLoginRequest>("login");
    Record<EvSocialLogoutRequest>("logout");
    Record<EvUpdateLifeAppRequests>("update requests");
    // A null list means that no recipients were chosen, so the note tells this apart from a
    // request to particular people.
    EventManager::Subscribe<EvFbSendLifes>(this, this, [this](const EvFbSendLifes& e) {
      seen.push_back(e.idsOrNull ? "send some" : "send to anyone");
    });
    EventManager::Subscribe<EvFbAskForLife>(this, this, [this](const EvFbAskForLife& e) {
      seen.push_back(e.idsOrNull ? "ask some" : "ask anyone");
    });
    EventManager::Subscribe<EvFacebookInviteRequest>(this, this, [this](const EvFacebookInviteRequest& e) {
      seen.push_back(Format("invite from {0}, reason {1}", e.info.location, e.info.reason));
    });
    EventManager::Subscribe<EvFacebookShareLink>(this, this, [this](const EvFacebookShareLink& e) {
      seen.push_back("share " + e.link);
    });
  }
  void TearDown() override {
    // Removes the forced state, which is global and would otherwise reach the tests that follow.
    platform::Reachability::Force(std::nullopt);
    platform::IUrlOpener::SetCurrent(previousOpener);
    EventManager::CleanUp();
  }
  void Open(std::string_view url) override { seen.push_back("browser " + std::string(url)); }
  template <class E>
  void Record(std::string name) {
    // The name is captured by value because the listener outlives this call and the parameter
    // would be gone.
    EventManager::Subscribe<E>(this, this, [this, name](const E&) { seen.push_back(name); });
  }
  void SetOffline(bool offline) {
    // Both directions are forced, online as well, so the outcome does not depend on the network of
    // the machine running the test.
    platform::Reachability::Force(offline ? std::optional(platform::NetworkReachability::NotReachable)
                                          : std::optional(platform::NetworkReachability::ReachableViaLocalAreaNetwork));
  }

  // The shipped data: the windows' templates and their parts.
  platform::Engine engine{TC_DATA_DIR};
  platform::LogCapture log;
  platform::IUrlOpener* previousOpener = nullptr;
  std::vector<std::string> seen;
  Status status = Status::Guest;
  bool initialized = true;
  bool facebook = false;
};

TEST_F(SocialButtonsTest, EachActionGoesOutOnlineAndAsksForTheNetworkOffline) {
  struct Case {
    const char* name;
    std::function<void(FBActions&)> press;
    bool offline;
    Status status;
    std::vector<std::string> expected;
  };
  // Sharing is a static function with arguments, so a lambda that ignores the buttons object gives
  // it the same shape as the member functions in the table.
  const auto share = [](FBActions&) { FBActions::ShareFacebookLink("https://example.org/case", nullptr); };
  // Three groups show up in the table. Logout, its confirmation and the refresh go out even
  // offline. Login, page, lives and invite need the network. Sharing needs the network and also a
  // Social status: a guest, or a login still under way, is asked to connect first.
  const std::vector<Case> cases = {
      {"connect", &FBActions::FBLogin, false, Status::Guest, {"login"}},
      {"connect offline", &FBActions::FBLogin, true, Status::Guest, {"window CheckInternetWindow"}},
      {"log out, even offline", &FBActions::FBLogout, true, Status::Social, {"logout"}},
      {"page", &FBActions::GoToFbPage, false, Status::Guest, {"browser https://example.org/page"}},
      {"page offline", &FBActions::GoToFbPage, true, Status::Guest, {"window CheckInternetWindow"}},
      {"confirm the logout", &FBActions::FBLogoutConfirmLogout, true, Status::Social, {"window ConfirmLogoutWindow"}},
      {"send lives", &FBActions::FBSendLife, false, Status::Social, {"send to anyone"}},
      {"send lives offline", &FBActions::FBSendLife, true, Status::Social, {"window CheckInternetWindow"}},
      {"ask for lives", &FBActions::FBAskForLife, false, Status::Social, {"ask anyone"}},
      {"ask for lives offline", &FBActions::FBAskForLife, true, Status::Social, {"window CheckInternetWindow"}},
      {"refresh, even offline", &FBActions::FBUpdateAppRequests, true, Status::Social, {"update requests"}},
      {"invite", &FBActions::FBInviteRequest, false, Status::Social, {"invite from Inbox, reason None"}},
      {"invite offline", &FBActions::FBInviteRequest, true, Status::Social, {"window CheckInternetWindow"}},
      {"share", share, false,
       Status::Social, {"share https://example.org/case"}},
      {"share as a guest", share, false, Status::Guest, {"window FacebookConnectToShareWindow"}},
      {"share while connecting", share, false, Status::LogginIn, {"window FacebookConnectToShareWindow"}},
      {"share offline", share, true,
       Status::Social, {"window CheckInternetWindow"}},
  };
  auto* actions = GameObject::Create("buttons")->AddComponent<FBActions>();
  // The location travels with the invite: it is the Inbox in the expected "invite from Inbox,
  // reason None".
  actions->location = PlayerDataUpdateLocation::Inbox;
  actions->facebookPageUrl = "https://example.org/page";
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison also fails if a button does more than its one
    // action.
    seen.clear();
    SetOffline(c.offline);
    status = c.status;
    c.press(*actions);
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

TEST_F(SocialButtonsTest, TheStateViewRaisesWhatTheLoginAndTheAccountSay) {
  struct Case {
    const char* name;
    bool facebook;
    Status status;
    bool initialized;
    // isLoggedIn, facebookIsLoggedIn, canConnectFacebook, nimbrelIsReady, nimbrelIsLoggedIn,
    // nimbrelIsLoggedOut, nimbrelInitAndReady
    std::vector<bool> expected;
  };
  // The start-up gate holds back two values: with initialized false, isLoggedIn and
  // nimbrelInitAndReady drop to false while the others stay as for a connected player. While
  // logging in or merging, the player counts neither as logged in nor as logged out, and
  // connecting is not offered either.
  const std::vector<Case> cases = {
      {"guest", false, Status::Guest, true, {false, false, true, true, false, true, true}},
      {"connected", true, Status::Social, true, {true, true, false, true, true, false, true}},
      {"connected before the start-up gate", true, Status::Social, false, {false, true, false, true, true, false, false}},
      {"logging in", true, Status::LogginIn, true, {false, true, false, false, false, false, false}},
      {"merging", false, Status::MergeError, true, {false, false, false, false, false, false, false}},
  };
  auto* state = GameObject::Create("state")->AddComponent<FBState>();
  // Names and values are kept as a sequence, so the test pins the order in which the events are
  // raised as well as what they carry.
  std::vector<std::pair<std::string, bool>> raised;
  const auto bind = [&](BoolEvent& e, const char* name) {
    // The name is copied into the listener, while raised is shared by reference and collects from
    // all eight events.
    e.AddListener([&raised, name](const bool& v) { raised.emplace_back(name, v); });
  };
  bind(state->isLoggedIn, "isLoggedIn");
  bind(state->facebookIsLoggedIn, "facebookIsLoggedIn");
  bind(state->canConnectFacebook, "canConnectFacebook");
  bind(state->nimbrelIsReady, "nimbrelIsReady");
  bind(state->nimbrelIsLoggedIn, "nimbrelIsLoggedIn");
  bind(state->nimbrelIsLoggedOut, "nimbrelIsLoggedOut");
  bind(state->nimbrelInitAndReady, "nimbrelInitAndReady");
  bind(state->blockFBLogin, "blockFBLogin");
  for (const Case& c : cases) {
    facebook = c.facebook;
    status = c.status;
    initialized = c.initialized;
    raised.clear();
    // Any of the three reports runs the check again.
    EventManager::Broadcast(EvNimbrelLoginStatusChanged{c.status});
    // The order here is the order of raising, which differs from the columns of the table:
    // nimbrelIsReady, index 3, comes before canConnectFacebook, index 2, and nimbrelInitAndReady,
    // index 6, before both login values. blockFBLogin is true in all five cases and so has no
    // column.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"isLoggedIn", c.expected[0]},          {"facebookIsLoggedIn", c.expected[1]},
        {"nimbrelIsReady", c.expected[3]},      {"canConnectFacebook", c.expected[2]},
        {"nimbrelInitAndReady", c.expected[6]}, {"nimbrelIsLoggedIn", c.expected[4]},
        {"nimbrelIsLoggedOut", c.expected[5]},  {"blockFBLogin", true}};
    EXPECT_EQ(raised, expected) << c.name;
  }
  raised.clear();
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
  EventManager::Broadcast(EvNimbrelSdkInitialized{});
  // Two reports, each raising all 8 events, make 16. A report that ran only part of the check
  // would fall short.
  EXPECT_EQ(raised.size(), 16u);
  // Disabled, it hears nothing.
  state->GetGameObject().SetActive(false);
  // Emptied after the switch-off, so anything raised by disabling itself is not counted.
  raised.clear();
  EventManager::Broadcast(EvFacebookLoginStatusChanged{});
  EXPECT_TRUE(raised.empty());
}

TEST_F(SocialButtonsTest, TheRewardViewFollowsTheDeviceFlagAndShowsTheFirstItemsCount) {
  struct Case {
    const char* name;
    std::vector<ItemUnit> reward;
    bool grantedHere;
    bool available;
    std::vector<std::string> counts;
  };
  // Availability is the opposite of the device flag and does not depend on the reward: an empty
  // reward is still available but sends no count. With 150 coins and 2 hints only the 150 of the
  // first item is reported.
  const std::vector<Case> cases = {
      {"not yet", {ItemUnit(ConsumableType::Coins, 150), ItemUnit(ConsumableType::Hint, 2)}, false, true, {"150"}},
      {"granted on this device", {ItemUnit(ConsumableType::Coins, 150)}, true, false, {"150"}},
      {"an empty reward", {}, false, true, {}},
  };
  for (const Case& c : cases) {
    GameConfig cfg;
    cfg.facebookReward = c.reward;
    ScopedGameConfig config(cfg);
    // New preferences for each case, so that the flag granted in one does not leak into the next.
    platform::ScopedMemoryPreferences prefs;
    // Set before the first frame, because the view reads the flag when it starts.
    FBRewardController::SetWasRewardGrantedForThisDevice(c.grantedHere);
    GameObject* object = GameObject::Create("reward");
    object->AddComponent<FBRewardController>();
    auto* view = object->AddComponent<FBRewardView>();
    std::vector<bool> available;
    std::vector<std::string> counts;
    // The listeners are added before the frame as well, since the view raises its first values
    // there and a late listener would miss them.
    view->isRewardForConnectAvailable.AddListener([&](const bool& v) { available.push_back(v); });
    view->updateRewardCount.AddListener([&](const std::vector<FormatArg>& args) {
      counts.push_back(Format("{0}", args.at(0)));
    });
    engine.Frame(0.02f);  // the view updates when it starts
    EXPECT_EQ(available, std::vector<bool>{c.available}) << c.name;
    EXPECT_EQ(counts, c.counts) << c.name;
    // The reward arrives: the view hears of it.
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
    // Only the last value is checked: in the case already granted it was false before, and it must
    // not turn true.
    EXPECT_EQ(available.back(), false) << c.name;
    // The listeners write to vectors that live for one iteration, so the object has to be gone
    // before the next case, or the next broadcast would reach it.
    platform::Destroy(object);
    engine.Frame(0.02f);
  }
}

// The shipped windows, so that their bindings are checked too.
class SocialWindowsTest : public SocialButtonsTest {
 public:
  // The frame after the instantiation lets the new components start, so a test receives a window
  // that is ready for a press.
  GameObject* Make(const char* name) {
    GameObject* object = platform::Instantiate(engine.LoadTemplate(std::string("templates/windows/") + name + ".json", false));
    engine.Frame(0.02f);
    return object;
  }
  // A failed ASSERT leaves only this helper, not the calling test; the test goes on and its own
  // comparison then fails too.
  void Press(GameObject* window, const std::string& path) {
    platform::Transform* at = window->GetTransform().Find(path);
    ASSERT_NE(at, nullptr) << path;
    auto* button = at->GetGameObject().GetComponent<platform::Button>();
    ASSERT_NE(button, nullptr) << path;
    button->Press();
  }
};

TEST_F(SocialWindowsTest, EachLoginPanelButtonAnswersItsQuestion) {
  using Panel = NimbrelLoginWindow::Panel;
  struct Case {
    Panel panel;
    const char* button;
    std::string answer;
  };
  // Each path starts with the name of its panel. This is used twice: to find the button and, by
  // its prefix, to know which panel should be visible. Buttons with a yes or no meaning differ
  // only in the bool that reaches the callback.
  const std::vector<Case> cases = {
      {Panel::mergeState, "mergeState/Local", "merge local true"},
      {Panel::mergeState, "mergeState/Remote", "merge local false"},
      {Panel::mergeRetryState, "mergeRetryState/Retry", "retry"},
      {Panel::sureWantToLoseLocalProfileState, "sureWantToLoseLocalProfileState/Yes", "social profile true"},
      {Panel::sureWantToLoseLocalProfileState, "sureWantToLoseLocalProfileState/No", "social profile false"},
      {Panel::authErrorReloginState, "authErrorReloginState/Relogin", "relogin true"},
      {Panel::authErrorReloginState, "authErrorReloginState/Logout", "relogin false"},
      {Panel::lockedProfileErrorState, "lockedProfileErrorState/Ok", "sync"},
      {Panel::loginFailedState, "loginFailedState/Ok", ""},
  };
  for (const Case& c : cases) {
    GameObject* object = Make("NimbrelLoginWindow");
    auto* window = object->GetComponent<NimbrelLoginWindow>();
    ASSERT_NE(window, nullptr);
    std::string answer;
    // Builds a callback that notes its question and the bool: said("merge local") called with true
    // leaves "merge local true". The text is copied because the window keeps the callback after
    // said has returned.
    const auto said = [&answer](std::string what) { return [&answer, what](bool v) { answer = what + (v ? " true" : " false"); }; };
    switch (c.panel) {
      // Each panel is opened through the function that also takes its callback. The failed login
      // has none and is shown directly, so its answer must stay empty.
      case Panel::mergeState: window->SetMergeSelectState(said("merge local")); break;
      case Panel::mergeRetryState: window->SetMergeFailedRetryState([&] { answer = "retry"; }); break;
      case Panel::sureWantToLoseLocalProfileState:
        window->ShowRemoteStateSelectionConfirmation("1001", said("social profile"));
        break;
      case Panel::authErrorReloginState: window->SetAuthErrorReloginState(said("relogin")); break;
      case Panel::lockedProfileErrorState: window->SetDataSyncErrorState([&] { answer = "sync"; }); break;
      default: window->ShowState(c.panel); break;
    }
    // Only the panel asked for is on screen.
    for (const char* name : {"awaitState", "mergeState", "mergeRetryState", "sureWantToLoseLocalProfileState",
                             "authErrorReloginState", "lockedProfileErrorState", "loginFailedState"}) {
      platform::Transform* panel = object->GetTransform().Find(name);
      ASSERT_NE(panel, nullptr) << name;
      // rfind with position 0 tests for a prefix. For "mergeState/Local" it holds for mergeState
      // alone, so the other six panels must be inactive.
      EXPECT_EQ(panel->GetGameObject().ActiveSelf(), std::string(c.button).rfind(name, 0) == 0) << c.button;
    }
    Press(object, c.button);
    EXPECT_EQ(answer, c.answer) << c.button;
    // The two dead ends close the window; the other answers leave that to the flow.
    const bool closes = c.panel == Panel::lockedProfileErrorState || c.panel == Panel::loginFailedState;
    // Retry, relogin and the two choices leave the window open, as the caller may need it for the
    // next question or a wait.
    EXPECT_EQ(window->Closed(), closes) << c.button;
    platform::Destroy(object);
    engine.Frame(0.02f);
  }
}

TEST_F(SocialWindowsTest, TheLoaderShowsWhileTheWindowWaits) {
  GameObject* object = Make("NimbrelLoginWindow");
  auto* window = object->GetComponent<NimbrelLoginWindow>();
  platform::GameObject& loader = object->GetTransform().Find("Loader")->GetGameObject();
  EXPECT_FALSE(loader.ActiveSelf());
  // No question has been asked yet, so the waiting panel itself becomes the active one. The second
  // wait below finds the merge question there and leaves it.
  window->SetAwaitState();
  EXPECT_TRUE(loader.ActiveSelf());
  EXPECT_EQ(window->ActivePanel(), NimbrelLoginWindow::Panel::awaitState);
  // A new question ends the wait, so the loader must go or it would cover the buttons.
  window->SetMergeSelectState([](bool) {});
  EXPECT_FALSE(loader.ActiveSelf());
  // A later wait keeps the question on screen under the loader.
  window->SetAwaitState();
  EXPECT_TRUE(loader.ActiveSelf());
  EXPECT_EQ(window->ActivePanel(), NimbrelLoginWindow::Panel::mergeState);
}

TEST_F(SocialWindowsTest, TheLogoutAndShareWindowsPressTheSocialButtons) {
  struct Case {
    const char* window;
    const char* button;
    std::vector<std::string> expected;
    bool closes;
  };
  // All six buttons close their window, but only Logout and Connect send a request; Stay and the
  // Ok buttons must leave the list empty.
  const std::vector<Case> cases = {
      {"ConfirmLogoutWindow", "Panel/Logout", {"logout"}, true},
      {"ConfirmLogoutWindow", "Panel/Stay", {}, true},
      {"FacebookConnectToShareWindow", "Panel/Connect", {"login"}, true},
      {"CheckInternetWindow", "Panel/Ok", {}, true},
      {"LogoutNotificationWindow", "Panel/Ok", {}, true},
      {"LoginNotificationWindow", "Panel/Ok", {}, true},
  };
  // Connect sends the login only with a network; offline, the login action asks for
  // CheckInternetWindow instead.
  SetOffline(false);
  for (const Case& c : cases) {
    GameObject* object = Make(c.window);
    auto* window = object->GetComponent<Window>();
    ASSERT_NE(window, nullptr) << c.window;
    // Emptied after the window was built, so the list holds what the press caused and nothing from
    // the start.
    seen.clear();
    Press(object, c.button);
    EXPECT_EQ(seen, c.expected) << c.window << " " << c.button;
    // Read before Destroy, while the window component still exists; the frame after it clears the
    // object away for the next case.
    EXPECT_EQ(window->Closed(), c.closes) << c.window << " " << c.button;
    platform::Destroy(object);
    engine.Frame(0.02f);
  }
}

}  // namespace
}  // namespace tc
