/*
 * Drives login, reward, logout and inbox on the map against a local social network whose dialogs
 * wait for a tap. The fixture installs that network, a URL recorder and a forced network state
 * process-wide, and puts the former ones back after the shell is torn down. A test goes to the
 * map, connects through Settings, collects the reward that comes up and then works with the window
 * it is about. A fatal assertion leaves only the function it is in, so callers look at
 * HasFatalFailure() after a helper before going on. Waits are counted in frames and give up at a
 * limit.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/PresentedShellWorld.h"
#include "platform/engine/Reachability.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/social/LocalSocialDialog.h"
#include "platform/social/LocalSocialNetwork.h"
#include "services/FacebookConnectRewardWindow.h"
#include "services/FacebookEvents.h"
#include "services/InboxWindow.h"
#include "services/NimbrelSdkServices.h"
#include "ui/windows/ConsumableBarView.h"
#include "ui/Window.h"

namespace tc {
namespace {

using platform::GameObject;

// Stands in for the system's opener and keeps each URL in call order. The view is copied into a
// string, since its characters need not outlive the call.
class RecordingOpener : public platform::IUrlOpener {
 public:
  void Open(std::string_view url) override { opened.emplace_back(url); }
  std::vector<std::string> opened;
};

// A player on the map reaches the social network from the game's own screens: every step is a
// press and release where the control is drawn, or the back key.
class SocialFlowTest : public testing::PresentedShellWorld {
 protected:
  void SetUp() override {
    PresentedShellWorld::SetUp();
    std::ifstream in(std::string(TC_DATA_DIR) + "/../tests/app/social/social.json");
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // The network is held in memory and filled from the script, so requests sent in one test are
    // not there in the next.
    ASSERT_TRUE(social.Open(":memory:", platform::SocialScript::Parse(text.str(), "social.json"), &error))
        << error;
    // The dialogs wait for a tap, as in the window.
    social.SetPersonAnswers(true);
    previousSocial = platform::SetSocialNetwork(&social);
    // The service checks tokens with the same network object that the game logs in to, so a token
    // from that login is one it knows.
    service.SetSocialCheck([this](std::string_view token) { return social.CheckToken(token); });
    // Forced online, so the outcome does not depend on the machine's own connection.
    platform::Reachability::Force(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    previousOpener = platform::IUrlOpener::SetCurrent(&opener);
    GameConfig withReward = TestConfig();
    // CollectReward adds the same 100 to the coins shown; the two numbers must change together.
    withReward.facebookReward = {ItemUnit(ConsumableType::Coins, 100)};
    rewardConfig.emplace(withReward);
  }
  // The shell goes first, while the network and opener it may still call are installed. The former
  // pointers must be back before the fixture dies, because the installed ones point at its
  // members.
  void TearDown() override {
    PresentedShellWorld::TearDown();
    platform::Reachability::Force(std::nullopt);
    platform::IUrlOpener::SetCurrent(previousOpener);
    platform::SetSocialNetwork(previousSocial);
  }

  void ToTheMap() {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    Present();
    // The tap driver needs the booted engine, so it is empty until here. Every helper that taps or
    // goes back dereferences it and must come after this call.
    hand.emplace(*engine);
    SwitchToChapterMap();
    if (HasFatalFailure()) return;
    SettleOnTheMap();
  }
  void SettleOnTheMap() {
    // A window may open by itself on arrival, so both the input lock and the top window have to
    // clear.
    for (int i = 0; i < 600 && (Locked(Mode::PlayerInputLocked) || TopWindow()); ++i) Frames(1);
    ASSERT_EQ(TopWindow(), nullptr);
  }
  static Window* TopWindow() {
    SyncGetTopWindow top;
    return EventManager::SyncBroadcast(top).window;
  }
  static NimbrelLoginStatus Status() {
    SyncNimbrelLoginStatus status;
    return EventManager::SyncBroadcast(status).status;
  }
  // The bottom bar's button of that name.
  static GameObject* HudButton(const std::string& name) {
    for (platform::Button* b : platform::FindObjectsOfType<platform::Button>()) {
      const GameObject& o = b->GetGameObject();
      // rfind with position 0 is a prefix test: "LocationHUDBottom(Clone)" matches,
      // "OldLocationHUDBottom" does not. The parent check keeps out buttons of the same name
      // elsewhere, such as inside a window.
      if (o.Name() == name && o.Parent() && o.Parent()->Name().rfind("LocationHUDBottom", 0) == 0) {
        return &b->GetGameObject();
      }
    }
    return nullptr;
  }
  // The open window of that id, once it can be tapped.
  Window* WaitForWindow(WindowID id) {
    // The search comes before the frame, so a window that is already open is returned without
    // running any. After 300 frames the result is null, which callers assert on.
    for (int i = 0; i < 300; ++i) {
      for (Window* w : platform::FindObjectsOfType<Window>()) {
        if (w->id == id && w->Opened() && !w->Closed()) return w;
      }
      Frames(1);
    }
    return nullptr;
  }
  // The condition is asked once more after the loop, so one that comes true on the very last frame
  // still counts. It runs at least twice on success and must therefore have no side effects.
  bool WaitUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) Frames(1);
    return done();
  }
  // A null window or an unknown path both give null, so lookups can be chained without checks in
  // between.
  static GameObject* In(Window* w, const std::string& path) {
    platform::Transform* t = w ? w->GetTransform().Find(path) : nullptr;
    return t ? &t->GetGameObject() : nullptr;
  }
  // Taps and lets the answer play out; fails with why the tap reached nothing.
  void Tap(GameObject* object, const std::string& what) {
    const platform::TapPoint tap = hand->Tap(object);
    ASSERT_TRUE(tap) << what << ": " << tap.Reason();
    Frames(20);
  }
  // The window comes back through a reference because gtest's fatal assertions work only in
  // functions returning void. If the tap fails, `out` keeps the caller's value.
  void Open(const char* hudButton, WindowID id, Window*& out) {
    Tap(HudButton(hudButton), hudButton);
    if (HasFatalFailure()) return;
    out = WaitForWindow(id);
    ASSERT_NE(out, nullptr) << hudButton << " opened no " << ToString(id);
  }
  // The network's page is up: a tap on its Send (or Cancel) answers it.
  void AnswerDialog(const char* button) {
    // Waits on both sides of the tap: the page must exist before its button can be found, and be
    // gone before the next step, or it could still cover the controls underneath.
    ASSERT_TRUE(WaitUntil([this] { return social.DialogOrNull() != nullptr; })) << "no dialog page";
    platform::Transform* b = social.DialogOrNull()->GetTransform().Find(std::string("Sheet/") + button);
    ASSERT_NE(b, nullptr);
    Tap(&b->GetGameObject(), button);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([this] { return social.DialogOrNull() == nullptr; })) << "the page stayed";
  }
  // From the map, through Settings' Connect, until the account is the network's.
  void ConnectInSettings() {
    Window* settings = nullptr;
    Open("Settings", WindowID::Settings, settings);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(hand->Tap(In(settings, "Panel/Logout"))) << "a guest has nothing to log out of";
    Tap(In(settings, "Panel/Connect"), "Connect");
    if (HasFatalFailure()) return;
    // Login takes several exchanges, so it gets twice the default number of frames.
    ASSERT_TRUE(WaitUntil([] { return Status() == NimbrelLoginStatus::Social; }, 1200))
        << "ended in " << ToString(Status());
    // What the login brings comes over Settings: the connect reward is collected, a notice is
    // sent away with the back key.
    for (int i = 0; i < 900; ++i) {
      // Runs until Settings is on top again. Windows still opening or already closing are waited
      // out, so that one window does not get two back presses, the second of which would reach
      // Settings itself.
      Window* top = TopWindow();
      if (top && top->id == WindowID::Settings) break;
      if (top && top->Opened() && !top->Closed()) {
        if (top->id == WindowID::FacebookConnectRewardWindow) {
          CollectReward(top);
          if (HasFatalFailure()) return;
        } else {
          hand->Back();
        }
      }
      Frames(1);
    }
    ASSERT_NE(WaitForWindowNow(WindowID::Settings), nullptr) << "Settings stayed open over the login";
    // Being open is not enough: Settings must also be on top, or the taps that follow would hit
    // whatever covers it.
    EXPECT_EQ(TopWindow(), WaitForWindowNow(WindowID::Settings));
  }
  static std::string CoinsShown() {
    SyncCoinsPanelFind bar;
    EventManager::SyncBroadcast(bar);
    if (!bar.view) return "(no coins bar)";
    std::string shown;
    for (platform::Text* t : bar.view->GetGameObject().GetComponentsInChildren<platform::Text>()) {
      // Of the bar's active texts the last one that starts with a digit is taken, which skips
      // labels and empty texts. The cast matters because isdigit is undefined for negative char
      // values.
      if (t->IsActiveAndEnabled() && !t->GetText().empty() && std::isdigit(static_cast<unsigned char>(t->GetText()[0]))) {
        shown = t->GetText();
      }
    }
    return shown;
  }
  // The reward's Collect: the coins fly from the window to the coins bar, which counts them
  // only once they have landed.
  void CollectReward(Window* window) {
    // Counted per reward window handled, so a test can tell that exactly one came.
    ++rewards;
    auto* reward = dynamic_cast<FacebookConnectRewardWindow*>(window);
    ASSERT_NE(reward, nullptr);
    const std::string before = CoinsShown();
    Tap(In(window, "Panel/Collect"), "Collect");
    if (HasFatalFailure()) return;
    SyncCoinsPanelFind bar;
    EventManager::SyncBroadcast(bar);
    ASSERT_NE(bar.view, nullptr);
    platform::GameObject* effect = reward->EffectOrNull();
    ASSERT_NE(effect, nullptr) << "no effect flies";
    EXPECT_EQ(effect->Parent(), &bar.view->GetGameObject()) << "the effect flies under the coins bar";
    EXPECT_EQ(CoinsShown(), before) << "counted before the coins landed";
    // The effect is destroyed when its flight ends. The weak reference then reads null, where the
    // raw pointer would dangle.
    const platform::WeakRef<platform::GameObject> flying(effect);
    ASSERT_TRUE(WaitUntil([&] { return flying.Get() == nullptr; }, 600)) << "the effect never ended";
    // With 250 shown before, the bar has to reach "350". It gets up to 300 more frames after the
    // effect is gone.
    const std::string after = std::to_string(std::stoi(before) + 100);
    EXPECT_TRUE(WaitUntil([&] { return CoinsShown() == after; }, 300)) << before << " -> " << CoinsShown();
  }

  // Connected in Settings, back on the map, into the inbox; `waits` is whether the bottom
  // bar's inbox button shows requests waiting on the way.
  Window* ConnectAndOpenInbox(bool waits) {
    ToTheMap();
    if (HasFatalFailure()) return nullptr;
    ConnectInSettings();
    if (HasFatalFailure()) return nullptr;
    hand->Back();
    // Settings has to be gone before the bottom bar is looked at and tapped.
    EXPECT_TRUE(WaitUntil([] { return TopWindow() == nullptr; }));
    GameObject* button = HudButton("Inbox");
    EXPECT_NE(button, nullptr);
    platform::Transform* mark = button ? button->GetTransform().Find("Waiting") : nullptr;
    EXPECT_NE(mark, nullptr);
    if (mark) {
      // Only Hidden means that the mark is not shown. Any other miss still counts as shown, since
      // a mark need not take taps itself.
      EXPECT_EQ(platform::FindTapPoint(&mark->GetGameObject()).miss != platform::TapMiss::Hidden, waits)
          << "the inbox button's mark";
    }
    Window* inbox = nullptr;
    Open("Inbox", WindowID::Inbox, inbox);
    return inbox;
  }
  // Unlike WaitForWindow this runs no frames, so it can also state that a window is not open now.
  static Window* WaitForWindowNow(WindowID id) {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == id && w->Opened() && !w->Closed()) return w;
    }
    return nullptr;
  }

  platform::LocalSocialNetwork social;
  platform::ISocialNetwork* previousSocial = nullptr;
  std::optional<platform::TapDriver> hand;
  int rewards = 0;
  RecordingOpener opener;
  platform::IUrlOpener* previousOpener = nullptr;
  // Filled in SetUp once the reward is set, and kept until the fixture is destroyed, so the
  // configuration holds through TearDown.
  std::optional<ScopedGameConfig> rewardConfig;
};

TEST_F(SocialFlowTest, SettingsConnectsAndLogsOutOnlyThroughTheConfirmation) {
  ToTheMap();
  if (HasFatalFailure()) return;
  ConnectInSettings();
  if (HasFatalFailure()) return;
  EXPECT_EQ(rewards, 1) << "the connect reward came over Settings";
  Window* settings = WaitForWindowNow(WindowID::Settings);
  EXPECT_FALSE(hand->Tap(In(settings, "Panel/Connect"))) << "a connected player is offered no second login";
  Tap(In(settings, "Panel/Page"), "Our page");
  if (HasFatalFailure()) return;
  // Comparing the whole list also proves that the tap opened one page and no more.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://www.facebook.com/tilecase.game"});

  // The confirmation's back key keeps the account.
  Tap(In(settings, "Panel/Logout"), "Log out");
  if (HasFatalFailure()) return;
  Window* confirm = WaitForWindow(WindowID::ConfirmLogoutWindow);
  ASSERT_NE(confirm, nullptr);
  hand->Back();
  Frames(60);
  EXPECT_EQ(WaitForWindowNow(WindowID::ConfirmLogoutWindow), nullptr);
  // The game's account and the network's session are separate states, so both are checked after
  // backing out.
  EXPECT_EQ(Status(), NimbrelLoginStatus::Social);
  EXPECT_TRUE(social.IsLoggedIn());

  // Its Log out ends the social login and the account goes back to a guest's.
  Tap(In(settings, "Panel/Logout"), "Log out again");
  if (HasFatalFailure()) return;
  confirm = WaitForWindow(WindowID::ConfirmLogoutWindow);
  ASSERT_NE(confirm, nullptr);
  Tap(In(confirm, "Panel/Logout"), "the confirmation's Log out");
  if (HasFatalFailure()) return;
  // The two states may change on different frames, so the wait is for both together.
  ASSERT_TRUE(WaitUntil([this] { return Status() == NimbrelLoginStatus::Guest && !social.IsLoggedIn(); }, 1200))
      << "ended in " << ToString(Status());
  // Whatever the logout puts over Settings is sent away with the back key, but only once it has
  // opened. The loop also stops if no window is left.
  for (int i = 0; i < 600 && TopWindow() && TopWindow()->id != WindowID::Settings; ++i) {
    if (TopWindow()->Opened()) hand->Back();
    Frames(1);
  }
  // Looked up again, because many frames have passed since the first pointer was taken.
  settings = WaitForWindowNow(WindowID::Settings);
  ASSERT_NE(settings, nullptr);
  // Only asks where a tap would land and presses nothing, so no new login starts.
  EXPECT_TRUE(platform::FindTapPoint(In(settings, "Panel/Connect"))) << "a guest may connect again";
}

TEST_F(SocialFlowTest, TheInboxAsksForLivesSendsThemAndInvitesThroughTheNetworksPage) {
  Window* inbox = ConnectAndOpenInbox(true);
  if (HasFatalFailure()) return;

  struct Step {
    const char* button;
    const char* answer;
    std::vector<const char*> reached;  // accounts a request reaches
  };
  // Bruno and Chiara play; Dmitri is a friend who does not.
  const Step steps[] = {
      {"Panel/AskForLives", "Send", {"1002", "1003"}},
      {"Panel/SendLives", "Cancel", {}},
      {"Panel/SendLives", "Send", {"1002", "1003"}},
      {"Panel/Invite", "Send", {"1004"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " answered " + s.answer);
    // Counts are taken afresh for each step, so earlier requests do not matter: 1002 gets one from
    // the first step and one from the third, and each time the difference is 1. The cancelled step
    // must leave all three at 0.
    std::vector<int64_t> before;
    for (const char* id : {"1002", "1003", "1004"}) before.push_back(social.RequestCount(id));
    Tap(In(inbox, s.button), s.button);
    if (HasFatalFailure()) return;
    AnswerDialog(s.answer);
    if (HasFatalFailure()) return;
    Frames(30);
    int at = 0;
    for (const char* id : {"1002", "1003", "1004"}) {
      bool expected = false;
      // One side is made a string so that the characters are compared; two plain C strings would
      // compare addresses.
      for (const char* r : s.reached) expected = expected || std::string(r) == id;
      EXPECT_EQ(social.RequestCount(id) - before[static_cast<size_t>(at++)], expected ? 1 : 0) << id;
    }
    EXPECT_EQ(TopWindow(), inbox) << "the inbox stays open under the page";
  }
  int reloads = 0;
  // The fixture and the counter's address together identify this subscription. It is removed with
  // the same pair while the counter captured by the lambda still exists.
  EventManager::Subscribe<EvUpdateLifeAppRequests>(this, &reloads, [&](const EvUpdateLifeAppRequests&) { ++reloads; });
  Tap(In(inbox, "Panel/Refresh"), "Refresh");
  EventManager::Unsubscribe<EvUpdateLifeAppRequests>(this, &reloads);
  EXPECT_EQ(reloads, 1) << "the requests are read again";
}

// The rows the inbox shows, in list order, with their texts.
std::vector<std::pair<InboxElement*, std::string>> ShownRows(Window* inbox) {
  std::vector<std::pair<InboxElement*, std::string>> rows;
  for (InboxElement* e : inbox->GetGameObject().GetComponentsInChildren<InboxElement>()) {
    // Rows that are present but inactive are not on screen and would upset both the count and the
    // order.
    if (!e->GetGameObject().ActiveInHierarchy()) continue;
    const platform::Text* text = e->GetTransform().Find("Text")->GetGameObject().GetComponent<platform::Text>();
    rows.emplace_back(e, text ? text->GetText() : "");
  }
  return rows;
}

// Farid has friends who play and no requests: the inbox opens on its friends, and a send the
// player cancels leaves the row to send from again.
TEST_F(SocialFlowTest, WithNoRequestsTheInboxShowsTheFriendsAndACancelledSendCanBeSentAgain) {
  // The account is switched before the login, so that the login picks it up.
  ASSERT_TRUE(social.SetAccount("1006"));
  Window* inbox = ConnectAndOpenInbox(false);
  if (HasFatalFailure()) return;
  // The rows may come some frames after the window has opened, so their number is polled.
  ASSERT_TRUE(WaitUntil([&] { return ShownRows(inbox).size() == 2; })) << ShownRows(inbox).size() << " rows";
  const auto rows = ShownRows(inbox);
  EXPECT_EQ(rows[0].second, "Send Bruno Caspari a life");
  EXPECT_EQ(rows[1].second, "Send Chiara Obuya a life");
  EXPECT_FALSE(platform::FindTapPoint(In(inbox, "Panel/GiftsTab/On/TakeAll"))) << "the gifts tab is not the one shown";

  GameObject* send = &rows[0].first->GetTransform().Find("Action")->GetGameObject();
  const int64_t before = social.RequestCount("1002");
  Tap(send, "Bruno's row");
  if (HasFatalFailure()) return;
  AnswerDialog("Cancel");
  if (HasFatalFailure()) return;
  Frames(30);
  EXPECT_EQ(social.RequestCount("1002"), before);
  ASSERT_EQ(ShownRows(inbox).size(), 2u);
  EXPECT_EQ(ShownRows(inbox)[0].second, "Send Bruno Caspari a life");
  // The row is fetched again after the cancel, because the list may have been rebuilt and the old
  // button destroyed.
  send = &ShownRows(inbox)[0].first->GetTransform().Find("Action")->GetGameObject();
  Tap(send, "Bruno's row again");
  if (HasFatalFailure()) return;
  AnswerDialog("Send");
  if (HasFatalFailure()) return;
  Frames(30);
  // One more than before both presses: the cancelled one added nothing and the second added
  // exactly one. Account 1003 staying at 0 shows that a row sends to its own friend alone.
  EXPECT_EQ(social.RequestCount("1002"), before + 1) << "the second press sent the life";
  EXPECT_EQ(social.RequestCount("1003"), 0);
}

TEST_F(SocialFlowTest, OfflineTheInboxButtonsOpenTheCheckInternetWindow) {
  Window* inbox = ConnectAndOpenInbox(true);
  if (HasFatalFailure()) return;
  // Cut off only now, since the login before it needs the network. It stays forced for the whole
  // loop, until TearDown lifts it.
  platform::Reachability::Force(platform::NetworkReachability::NotReachable);
  for (const char* button : {"Panel/AskForLives", "Panel/SendLives", "Panel/Invite"}) {
    SCOPED_TRACE(button);
    Tap(In(inbox, button), button);
    if (HasFatalFailure()) return;
    Window* check = WaitForWindow(WindowID::CheckInternetWindow);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(social.DialogOrNull(), nullptr);
    hand->Back();
    // The window must be gone before the next button, or the next search would find this one and
    // pass without the tap having done anything.
    ASSERT_TRUE(WaitUntil([] { return WaitForWindowNow(WindowID::CheckInternetWindow) == nullptr; }));
  }
}

}  // namespace
}  // namespace tc
