/*
 * Drives the account login, the profile merge and the connect reward through events and frames,
 * and checks what comes out: statuses, windows, restart requests and the service's store.
 * SocialLoginTest wires a local service, a fake social network and the real window manager
 * together. A test arranges server profiles or tokens, calls Start, broadcasts a request and pumps
 * frames until the answers have arrived. LoginFlowTest, MergeTest and RewardWindowTest run tables
 * of cases over that fixture. ConnectRewardTest does without the service and plays the saved
 * record itself with one flag, so the grant can be followed across devices and restarts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/ShellEvents.h"
#include "app/ShellServices.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "platform/social/FakeSocialNetwork.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"
#include "services/FBRewardController.h"
#include "services/FacebookConnectRewardWindow.h"
#include "ui/windows/ConsumableBarView.h"
#include "services/NimbrelLoginController.h"
#include "services/NimbrelSDKController.h"
#include "ui/WindowsManager.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {
namespace {

using platform::GameObject;
using Status = NimbrelLoginStatus;
using Panel = NimbrelLoginWindow::Panel;

constexpr const char* kCatalogue = R"({
  "gameData": {"Currencies": [{"id": 1, "name": "Keys"}, {"id": 2, "name": "Coins"}],
               "Items": [{"id": 7, "name": "Life"}]}})";

// Drives the clocks as the application would.
class Ticker : public platform::Component {
 protected:
  // Relays engine frames as events, so code that listens for EvUpdate or EvFixedUpdate advances
  // when a test calls engine.Frame.
  void Update() override { EventManager::Broadcast(EvUpdate{}); }
  void FixedUpdate() override { EventManager::Broadcast(EvFixedUpdate{}); }
};

// The account login over the service stand-in on SQLite and a scripted social network, with
// the real window manager and the service controller.
class SocialLoginTest : public ::testing::Test {
 public:
  // Cleans the event bus first, since it is static and could still hold subscriptions from an
  // earlier test. The components are registered before any template names them by type, and the
  // service is open before Start creates its controller.
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    std::string error;
    ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory,
                             platform::ServiceCatalogue::Parse(kCatalogue, "test"), &error))
        << error;
    // With no delay, replies arrive within the few frames that Pump runs.
    service.Behaviour().replyDelayMs = 0;
    // The service asks the same fake network whether a token is good, so a test decides the
    // login's outcome by editing fb.validTokens.
    service.SetSocialCheck([this](std::string_view t) { return fb.CheckToken(t); });
    previousNet = platform::SetSocialNetwork(&fb);
    timer.emplace();
    GameObject::Create("ticker")->AddComponent<Ticker>();
    // The window names given to the manager below are these paths without the leading "templates/"
    // and the ".json" ending. Id 47 is the login window that the tests look for.
    engine.PutData("templates/windows/Login.json",
                   R"({"name": "Login", "components": [{"type": "NimbrelLoginWindow", "settings": {"id": 47}}]})");
    // A plain Window stands here for the reward window, so the login tests see only whether it
    // opens. Its grant and its effect are covered by ConnectRewardTest.
    engine.PutData("templates/windows/Reward.json",
                   R"({"name": "Reward", "components": [{"type": "Window", "settings": {"id": 52}}]})");
    auto* manager = GameObject::Create("Windows")->AddComponent<WindowsManager>();
    manager->windows.emplace_back("windows/Login");
    manager->windows.emplace_back("windows/Reward");
    EventManager::Subscribe<EvNimbrelLoginStatusChanged>(
        this, &changes, [this](const EvNimbrelLoginStatusChanged& e) { changes.push_back(e.status); });
    EventManager::Subscribe<EvRestartApplication>(
        this, &restarts, [this](const EvRestartApplication& e) { restarts.push_back(e); });
    // onMap is read at the time of each query, so a test can change it after SetUp and still be
    // heard.
    EventManager::Subscribe<SyncGameState>(this, &onMap, [this](SyncGameState& r) { r.isLocation = onMap; });
  }
  // The subscriptions capture this fixture and the global network pointer refers to its fb member,
  // so both are let go before the members are destroyed.
  void TearDown() override {
    EventManager::CleanUp();
    platform::SetSocialNetwork(previousNet);
  }

  // The service controller started and its gate open.
  void Start() {
    // Kept apart from SetUp so that a test can first add server profiles, tokens or a stored link
    // for the controller to find. A failed ASSERT here leaves only this helper, not the calling
    // test.
    GameObject* object = GameObject::Create("sdk");
    object->AddComponent<NimbrelGDPRController>();
    sdk = object->AddComponent<NimbrelSDKController>();
    Pump();
    ASSERT_NE(sdk->LoginControllerOrNull(), nullptr);
  }
  // Each round delivers the social network's answers and then runs one engine frame. Several
  // rounds are needed because an answer may lead to a further request: six frames of 0.02 s make
  // 0.12 s of game time.
  void Pump(int frames = 6) {
    for (int i = 0; i < frames; ++i) {
      fb.Flush();
      engine.Frame(0.02f);
    }
  }
  // Valid only after Start, as sdk is null until then and the pointer is not checked here.
  NimbrelLoginController& Login() { return *sdk->LoginControllerOrNull(); }
  // Passes over windows that are closed or dying but still present in the scene. Call it again
  // after a Pump instead of keeping the pointer, because the window may have gone in the meantime.
  NimbrelLoginWindow* LoginWindow() {
    for (auto* w : platform::FindObjectsOfType<NimbrelLoginWindow>()) {
      if (w->IsAlive() && !w->Closed()) return w;
    }
    return nullptr;
  }
  // A synchronous query: the handlers fill in the request and SyncBroadcast hands it back, so no
  // frame is needed.
  bool Opened(WindowID id) {
    SyncIsWindowOpened r;
    r.id = id;
    return EventManager::SyncBroadcast(r).opened;
  }
  void Connect() {
    EventManager::Broadcast(EvFacebookLoginRequest{});
    Pump();
  }
  // The player agrees to the server profile when asked.
  void ConnectWithServerProfile() {
    // Needs a ServerProfile for the player to be in place, otherwise the login links straight away
    // and no question is shown.
    Connect();
    ASSERT_NE(LoginWindow(), nullptr);
    ASSERT_EQ(LoginWindow()->ActivePanel(), Panel::sureWantToLoseLocalProfileState);
    LoginWindow()->OnSelectLoginAsFacebook(true);
    Pump();
  }
  // onLogin picks what follows the player's consent: "resetData" leads to a restart with a reset,
  // "merge" to the MergeError status. AppRating 4 serves as a mark by which tests recognise the
  // server's record. The id has to be "1001", the fake network's player, for the login to find it.
  void ServerProfile(const std::string& id, const std::string& onLogin) {
    platform::ServiceBehaviour::SocialProfile p;
    p.socialId = id;
    p.privateGameState = R"({"AppRating": 4})";
    p.publicGameState = R"({"ScoreDictionary": {}})";
    p.onLogin = onLogin;
    service.Behaviour().socialProfiles.push_back(p);
  }

  // Members are destroyed in reverse order, so the engine outlives the rest, and the service is
  // declared before scoped, which is built from it.
  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  platform::LogCapture log;
  ScopedGameConfig config;
  platform::NimbrelLocalService service;
  platform::ScopedNative scoped{service};
  platform::FakeSocialNetwork fb;
  platform::ISocialNetwork* previousNet = nullptr;
  // Built in SetUp after the event cleanup; anything it subscribes in its constructor would be
  // wiped if it were created with the fixture.
  std::optional<GlobalTimer> timer;
  NimbrelSDKController* sdk = nullptr;
  std::vector<Status> changes;
  std::vector<EvRestartApplication> restarts;
  bool onMap = true;
};

// Each flow from a new controller: the statuses broadcast (one per change), the end status,
// what the service was left with and the restart asked for.
struct FlowCase {
  const char* name;
  // Runs before Start, to set up the service or the network. It may be null when the defaults will
  // do.
  std::function<void(SocialLoginTest&)> arrange;
  // Runs after Start, once the first Guest status has been checked and cleared.
  std::function<void(SocialLoginTest&)> act;
  std::vector<Status> statuses;  // after the first evaluation
  Status end;
  // Whether the service holds a linked social id when the flow is over.
  bool linked;
  // Empty means that no restart may be asked for. A value means exactly one restart, with a data
  // reset and this window shown after loading.
  std::optional<WindowID> restartWindow;
};

void ConnectOnly(SocialLoginTest& t) { t.Connect(); }

// Builds an act step that connects, checks the question and gives the chosen answer. The returned
// lambda yields void, which ASSERT_NE requires, and holds its own copy of yes because it outlives
// this call.
std::function<void(SocialLoginTest&)> Answer(bool yes) {
  return [yes](SocialLoginTest& t) {
    t.Connect();
    ASSERT_NE(t.LoginWindow(), nullptr);
    EXPECT_EQ(t.LoginWindow()->ActivePanel(), Panel::sureWantToLoseLocalProfileState);
    EXPECT_EQ(t.LoginWindow()->AvatarUserId(), std::optional<std::string>("1001"));
    t.LoginWindow()->OnSelectLoginAsFacebook(yes);
    t.Pump();
  };
}

// In each row the status list starts with LogginIn, since the Guest from start-up is dropped
// beforehand. Refusing the server profile, for example, gives LogginIn, the question, then Guest,
// with no link and no restart.
const FlowCase kFlows[] = {
    {"no server profile: linked, Social", nullptr, ConnectOnly,
     {Status::LogginIn, Status::Social}, Status::Social, true, std::nullopt},
    {"server profile, yes: restarted with a reset and window 51",
     [](SocialLoginTest& t) { t.ServerProfile("1001", "resetData"); },
     [](SocialLoginTest& t) {
       Answer(true)(t);
       // The restart's reset keeps the link and the server's record.
       t.sdk->ResetData();
       t.Pump();
       // The default of 0 makes a lost record fail the check as clearly as a wrong one would.
       EXPECT_EQ(nlohmann::json::parse(t.service.Store().GameState("private")).value("AppRating", 0), 4);
     },
     {Status::LogginIn, Status::AreYouSureWantToFlushLocalProfile, Status::LogginIn, Status::Social},
     Status::Social, true, WindowID::LoginNotificationWindow},
    {"server profile, a friends' answer first: it does not pass for the player's own",
     [](SocialLoginTest& t) { t.ServerProfile("1001", "resetData"); },
     [](SocialLoginTest& t) {
       EventManager::Broadcast(EvFacebookLoginRequest{});
       t.fb.Flush();  // logged in: the own profile is asked for, and the leaderboard's answer comes
       // Delivered before any engine frame has run since the request. The message names user 2000,
       // not the player's 1001. Were it taken for the player's own answer, the flow would see no
       // server profile and link without asking, and the panel check below would fail.
       platform::Nimbrel::Instance().ReceiveMessage("OtherUsersGameStateLoaded",
                                                    R"({"data": {"2000": ""}, "provider": "facebook"})");
       t.Pump();
       ASSERT_NE(t.LoginWindow(), nullptr);
       ASSERT_EQ(t.LoginWindow()->ActivePanel(), Panel::sureWantToLoseLocalProfileState);
       t.LoginWindow()->OnSelectLoginAsFacebook(true);
       t.Pump();
     },
     {Status::LogginIn, Status::AreYouSureWantToFlushLocalProfile, Status::LogginIn, Status::Social},
     Status::Social, true, WindowID::LoginNotificationWindow},
    {"server profile, no: social logged out, Guest",
     [](SocialLoginTest& t) { t.ServerProfile("1001", "resetData"); }, Answer(false),
     {Status::LogginIn, Status::AreYouSureWantToFlushLocalProfile, Status::Guest}, Status::Guest, false,
     std::nullopt},
    {"login cancelled: Guest", [](SocialLoginTest& t) { t.fb.loginCancels = true; }, ConnectOnly,
     {Status::LogginIn, Status::Guest}, Status::Guest, false, std::nullopt},
    {"unknown token: authentication error", [](SocialLoginTest& t) { t.fb.validTokens.clear(); },
     ConnectOnly, {Status::LogginIn, Status::AuthenticationError}, Status::AuthenticationError, false,
     std::nullopt},
    {"authentication error, relogin with a good token: Social",
     [](SocialLoginTest& t) { t.fb.validTokens.clear(); },
     [](SocialLoginTest& t) {
       t.Connect();
       // The token turns good only after the first attempt has failed, so the relogin succeeds
       // with the same token that was refused before.
       t.fb.validTokens.insert("fake-token");
       ASSERT_EQ(t.LoginWindow()->ActivePanel(), Panel::authErrorReloginState);
       t.LoginWindow()->OnReloginStateButton(true);
       t.Pump();
     },
     {Status::LogginIn, Status::AuthenticationError, Status::Relogin, Status::Social}, Status::Social, true,
     std::nullopt},
    {"a lost answer ends the flow after a minute", nullptr,
     [](SocialLoginTest& t) {
       // Set after Start, so the controller's own start-up still gets its replies and only the
       // login loses them.
       t.service.Behaviour().dropReplies = true;
       t.Connect();
       // 61 * 4 = 244 frames of 0.25 s make 61 s, just past the one-minute limit. The coarse step
       // keeps the frame count low.
       for (int i = 0; i < 61 * 4; ++i) t.engine.Frame(0.25f);
       ASSERT_NE(t.LoginWindow(), nullptr);
       EXPECT_EQ(t.LoginWindow()->ActivePanel(), Panel::loginFailedState);
     },
     {Status::LogginIn, Status::Guest}, Status::Guest, false, std::nullopt},
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second Test base.
class LoginFlowTest : public SocialLoginTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(LoginFlowTest, WalksTheStatusTable) {
  const FlowCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  Start();
  // The controller's first evaluation already broadcasts Guest. It is checked here once and
  // cleared, so the rows list only what act causes.
  ASSERT_EQ(changes, std::vector<Status>{Status::Guest});
  changes.clear();
  c.act(*this);
  EXPECT_EQ(changes, c.statuses);
  EXPECT_EQ(Login().Status(), c.end);
  // Compares two booleans: a linked row needs a non-empty id, an unlinked row an empty one.
  EXPECT_EQ(service.LinkedSocialId().empty(), !c.linked);
  if (c.restartWindow) {
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_TRUE(restarts[0].withDataReset);
    EXPECT_EQ(restarts[0].windowIdOnLoadingComplete, *c.restartWindow);
  } else {
    EXPECT_TRUE(restarts.empty());
  }
  // The token went to the service and nowhere else.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("fake-token"), std::string::npos) << line.text;
}

// The row names contain spaces and punctuation, which GoogleTest does not accept in test names, so
// the index is used: row0 to row7.
INSTANTIATE_TEST_SUITE_P(Rows, LoginFlowTest, ::testing::ValuesIn(kFlows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(SocialLoginTest, ALinkedAccountWithoutSocialLoginIsAGuestAndConnectsOnlyTheSocialSide) {
  // The link is written to the store before Start, so the service knows the account as linked
  // while the social network is still logged out.
  service.Store().SetGameState("social.link", "1001");
  Start();
  EXPECT_EQ(Login().Status(), Status::Guest);
  EventManager::Broadcast(EvFacebookLoginRequest{});
  // No Pump in between: the status changes inside the broadcast itself, which is what lets the
  // second request be refused at once.
  EXPECT_EQ(Login().Status(), Status::ReloginFbOnly);
  // Refused while the flow runs.
  EventManager::Broadcast(EvFacebookLoginRequest{});
  EXPECT_TRUE(log.Contains("OnLoginRequest Status == ReloginFbOnly"));
  Pump();
  EXPECT_EQ(Login().Status(), Status::Social);
  // One call shows that the refused request did not begin a second social login.
  EXPECT_EQ(fb.loginCalls, 1);
}

TEST_F(SocialLoginTest, LogoutRestartsWithAResetAndWindow50AndNoTokenIsLogged) {
  Start();
  Connect();
  ASSERT_EQ(Login().Status(), Status::Social);
  EventManager::Broadcast(EvSocialLogoutRequest{});
  // The request is only under way here; the restart comes once the service has answered during
  // Pump.
  EXPECT_EQ(Login().Status(), Status::Requesting);
  Pump();
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_TRUE(restarts[0].withDataReset);
  EXPECT_EQ(restarts[0].windowIdOnLoadingComplete, WindowID::LogoutNotificationWindow);
  EXPECT_FALSE(fb.IsLoggedIn());
  EXPECT_TRUE(service.LinkedSocialId().empty());
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("fake-token"), std::string::npos) << line.text;
  // Asks over the event bus, as other code would, and expects no token to be handed out after the
  // logout.
  SyncFbLoggedIn asked;
  EXPECT_TRUE(EventManager::SyncBroadcast(asked).accessToken.empty());
}

struct MergeCase {
  const char* name;
  // True keeps the local progress, false takes the server's.
  bool local;
  // Makes the first merge call fail, so that the retry panel has to finish the job.
  bool failFirst;
};
class MergeTest : public SocialLoginTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, ResolvesEitherWayAndRetriesTheSameCandidate) {
  const MergeCase& c = GetParam();
  ServerProfile("1001", "merge");
  Start();
  std::vector<bool> pauses;
  // Subscribed after Start, so only the timer changes of the login and merge are recorded.
  EventManager::Subscribe<EvToggleGameTimer>(this, &pauses,
                                             [&](const EvToggleGameTimer& e) { pauses.push_back(e.enabled); });
  ConnectWithServerProfile();
  ASSERT_EQ(Login().Status(), Status::MergeError);
  ASSERT_EQ(LoginWindow()->ActivePanel(), Panel::mergeState);
  // Switched on just before the choice, so the login itself is not disturbed and the failure hits
  // the merge alone.
  if (c.failFirst) service.Behaviour().failingMethods.push_back("mergeUserData");
  LoginWindow()->OnMerge(c.local);
  Pump();
  if (c.failFirst) {
    ASSERT_EQ(LoginWindow()->ActivePanel(), Panel::mergeRetryState);
    service.Behaviour().failingMethods.clear();
    LoginWindow()->OnMergeRetryButton();
    Pump();
  }
  // One pause and one resume, in the retry case too: a failed attempt must not resume the game
  // while the merge is still open.
  EXPECT_EQ(pauses, (std::vector<bool>{false, true}));
  EXPECT_EQ(service.LinkedSocialId(), "1001");
  // Local progress is what the game already runs on, so the window simply closes. Taking the
  // server's side changes the data underneath and needs a restart, but without a reset.
  if (c.local) {
    EXPECT_TRUE(restarts.empty());
    EXPECT_FALSE(Opened(WindowID::NimbrelLoginWindow));
    EXPECT_EQ(Login().Status(), Status::Social);
  } else {
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_FALSE(restarts[0].withDataReset);
    // The server's record, not the local one written over it.
    const auto record = nlohmann::json::parse(service.Store().GameState("private"));
    EXPECT_EQ(record.value("AppRating", 0), 4);
  }
}

// The retry case takes the server's side, so it also shows that the second attempt still yields
// the server's record.
const MergeCase kMerges[] = {{"local", true, false}, {"remote", false, false}, {"retry", false, true}};
INSTANTIATE_TEST_SUITE_P(Choices, MergeTest, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocialLoginTest, TheServiceTakesOnlyTheCandidateItIssued) {
  ServerProfile("1001", "merge");
  Start();
  // Brings the service to the point where it has issued a merge candidate; the call below then
  // competes with a real one.
  ConnectWithServerProfile();
  ASSERT_EQ(Login().Status(), Status::MergeError);
  bool failed = false;
  platform::Nimbrel::Instance().UserDataCallbacks.OnUserDataMergeFailed.Add(
      this, [&](const std::optional<std::string>&, const std::optional<std::string>&) { failed = true; });
  // A client that writes its own balances into the candidate is refused.
  platform::Nimbrel::Instance().MergeUserData(
      R"({"side": "remote", "socialId": "1001", "privateGameState": "{\"coins\": 999999}"})", "remote");
  Pump();
  EXPECT_TRUE(failed);
  EXPECT_NE(service.Store().GameState("private"), R"({"coins": 999999})");
  // The callback refers to the local failed, so it is removed before that variable goes out of
  // scope.
  platform::Nimbrel::Instance().UserDataCallbacks.OnUserDataMergeFailed.Remove(this);
}

TEST_F(SocialLoginTest, ALockedAccountShowsTheLockedPanelWhoseButtonClosesIt) {
  ServerProfile("1001", "merge");
  // The holder differs from the device name set below, and a lease up to INT64_MAX cannot run out
  // during the test, whatever the clock says. Index 0 is the profile just added.
  service.Behaviour().socialProfiles[0].lockedByDevice = "tablet";
  service.Behaviour().socialProfiles[0].leaseUntilMs = INT64_MAX;
  service.SetDeviceName("phone");
  Start();
  ConnectWithServerProfile();
  ASSERT_NE(LoginWindow(), nullptr);
  EXPECT_EQ(LoginWindow()->ActivePanel(), Panel::lockedProfileErrorState);
  LoginWindow()->OnLockedStateButtonOk();
  Pump();
  EXPECT_FALSE(Opened(WindowID::NimbrelLoginWindow));
}

struct RewardCase {
  const char* name;
  bool onMap;
  bool received;
  bool locked;
  bool opens;
};
class RewardWindowTest : public SocialLoginTest, public ::testing::WithParamInterface<RewardCase> {};

// Connect provides a successful login without a server profile, and the row varies the other
// conditions. They are all in place before Connect, because the decision to open is taken while it
// pumps.
TEST_P(RewardWindowTest, OpensOnlyWhenAllFourHold) {
  const RewardCase& c = GetParam();
  onMap = c.onMap;
  Start();
  bool received = c.received;
  bool locked = c.locked;
  // Answered after the saved record's own answer.
  EventManager::Subscribe<SyncFacebookRewardRecieved>(
      this, &received, [&](SyncFacebookRewardRecieved& r) { r.rewardRecieved = received; });
  EventManager::Subscribe<SyncFeatureIsLocked>(this, &locked, [&](SyncFeatureIsLocked& r) {
    // Other feature types keep the answer they had, so nothing else is locked or unlocked by the
    // row.
    if (r.type == ConsumableType::AutoOpenNextWindow) r.locked = locked;
  });
  Connect();
  EXPECT_EQ(Opened(WindowID::FacebookConnectRewardWindow), c.opens);
}

// The first row meets the conditions, and each of the others breaks exactly one of them.
const RewardCase kRewards[] = {{"due", true, false, false, true},
                               {"inALevel", false, false, false, false},
                               {"received", true, true, false, false},
                               {"locked", true, false, true, false}};
INSTANTIATE_TEST_SUITE_P(Conditions, RewardWindowTest, ::testing::ValuesIn(kRewards),
                         [](const auto& info) { return std::string(info.param.name); });

// The connect reward, its record flag and the device flag.
class ConnectRewardTest : public ::testing::Test {
 public:
  // recordFlag plays the saved record: the received event sets it and the query reads it back. It
  // lives as long as the fixture, while each test holds the device flag in its own scoped
  // preferences.
  void SetUp() override {
    EventManager::CleanUp();
    EventManager::Subscribe<EvAddConsumable>(this, &adds, [this](const EvAddConsumable& e) { adds.push_back(e); });
    EventManager::Subscribe<EvUpdateLocalDelta>(this, &deltas,
                                                [this](const EvUpdateLocalDelta& e) { deltas.push_back(e); });
    // The saved record, shared by every device.
    EventManager::Subscribe<SyncFacebookRewardRecieved>(
        this, &recordFlag, [this](SyncFacebookRewardRecieved& r) { r.rewardRecieved = recordFlag; });
    EventManager::Subscribe<EvFacebookRewardRecieved>(this, &recordFlag,
                                                      [this](const EvFacebookRewardRecieved&) { recordFlag = true; });
  }
  void TearDown() override { EventManager::CleanUp(); }

  platform::Engine engine;
  platform::LogCapture log;
  std::vector<EvAddConsumable> adds;
  std::vector<EvUpdateLocalDelta> deltas;
  bool recordFlag = false;
};

TEST_F(ConnectRewardTest, GrantedOncePerRecordAcrossDevicesAndRestarts) {
  GameConfig cfg;
  cfg.facebookReward = {ItemUnit(ConsumableType::Coins, 100), ItemUnit(ConsumableType::Hint, 2)};
  ScopedGameConfig config(cfg);
  {
    // These preferences hold the phone's device flag and end with this block, whereas recordFlag
    // carries on into the next one.
    platform::ScopedMemoryPreferences phone;
    auto* c = GameObject::Create("reward")->AddComponent<FBRewardController>();
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].count, 100);
    // The real balance rises by 100 while the delta of -100 holds the shown balance still: 100 -
    // 100 = 0.
    EXPECT_EQ(adds[0].localDelta, -100);
    EXPECT_EQ(adds[1].type, ConsumableType::Hint);
    EXPECT_TRUE(FBRewardController::WasRewardGrantedForThisDevice());
    // The Local request adds nothing. It sends one delta per reward unit, here +100 for the coins,
    // which cancels the earlier -100 and lets the shown balance catch up.
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::Local});
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0].localDelta, 100);
    // After a restart the record still says received.
    platform::Destroy(&c->GetGameObject());
    // Lets the destroyed controller go before its successor is created, so that two of them do not
    // answer the same request.
    engine.Frame(0.02f);
    GameObject::Create("reward")->AddComponent<FBRewardController>();
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
    EXPECT_EQ(adds.size(), 2u);
  }
  {
    // A second device of the same record picks the flag up at game start and grants nothing.
    platform::ScopedMemoryPreferences tablet;
    // Fresh preferences know nothing of the grant. The controller made in the phone block is still
    // in the scene and serves the tablet too.
    EXPECT_FALSE(FBRewardController::WasRewardGrantedForThisDevice());
    EventManager::Broadcast(EvStartGame{});
    EXPECT_TRUE(FBRewardController::WasRewardGrantedForThisDevice());
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
    EXPECT_EQ(adds.size(), 2u);
  }
}

TEST_F(ConnectRewardTest, AnEmptyRewardStillSetsTheFlags) {
  ScopedGameConfig config;
  platform::ScopedMemoryPreferences prefs;
  GameObject::Create("reward")->AddComponent<FBRewardController>();
  EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
  EXPECT_TRUE(adds.empty());
  // The flag is set although nothing was added, so the connect counts as rewarded and is not
  // offered again.
  EXPECT_TRUE(recordFlag);
  SyncConnectFacebookRewardState state;
  EXPECT_TRUE(EventManager::SyncBroadcast(state).received);
}

TEST_F(ConnectRewardTest, TheWindowGrantsOnlyWithACoinsBarFliesItsEffectAndReleasesItsLocks) {
  GameConfig cfg;
  cfg.facebookReward = {ItemUnit(ConsumableType::Coins, 50)};
  ScopedGameConfig config(cfg);
  platform::ScopedMemoryPreferences prefs;
  // This fixture's SetUp does not register the components, yet the effect template below names its
  // parts by type.
  RegisterAppComponents();
  GlobalTimer timer;
  GameObject::Create("ticker")->AddComponent<Ticker>();
  GameObject::Create("reward")->AddComponent<FBRewardController>();
  std::vector<bool> locks;
  EventManager::Subscribe<EvToggleMode>(this, &locks, [&](const EvToggleMode& e) { locks.push_back(e.enabled); });
  // The effect lasts 0.5 s, and FxAutoDestroyer removes it when it has finished. The frame counts
  // further down depend on this duration.
  engine.PutData("templates/fx/Coin.json",
                 R"({"name": "Coin", "components": [{"type": "RectTransform"},
      {"type": "ParticleSystem", "settings": {"duration": 0.5, "rateOverTime": 0}}, {"type": "FxAutoDestroyer"}]})");
  // Builds a window by hand with a child as the effect's starting point. Template and start are
  // assigned before the frame runs, so they are in place when the window begins its life.
  const auto make = [&](const char* name) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<platform::RectTransform>();
    GameObject* start = GameObject::Create("Start", &o->GetTransform());
    start->AddComponent<platform::RectTransform>();
    auto* w = o->AddComponent<FacebookConnectRewardWindow>();
    w->effectTemplate = platform::TemplateRef("fx/Coin");
    w->transformEffectStart.Set(start);
    engine.Frame(0.02f);
    return w;
  };

  // No coins bar: closed, nothing granted.
  FacebookConnectRewardWindow* bare = make("window");
  bare->CollectRewardAndClose();
  EXPECT_TRUE(adds.empty());
  // The record stays unset, so the reward is still due when a coins bar is available.
  EXPECT_FALSE(recordFlag);
  EXPECT_TRUE(locks.empty());
  EXPECT_EQ(bare->EffectOrNull(), nullptr);

  GameObject* bar = GameObject::Create("coins");
  bar->AddComponent<platform::RectTransform>();
  // From here on the query finds a bar, which gives the effect its target and allows the grant.
  EventManager::Subscribe<SyncCoinsPanelFind>(this, bar, [&](SyncCoinsPanelFind& r) { r.view = &bar->GetTransform(); });
  FacebookConnectRewardWindow* window = make("window2");
  window->CollectRewardAndClose();
  EXPECT_EQ(adds.size(), 1u);
  // Collecting takes two locks, and each must be matched by a false later. The shown balance waits
  // for the effect, so no delta has been sent yet.
  EXPECT_EQ(locks, (std::vector<bool>{true, true}));
  EXPECT_TRUE(deltas.empty());
  GameObject* effect = window->EffectOrNull();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->Parent(), bar) << "the effect flies under the coins bar";
  // Gone before the effect ends: the shown balance catches up, the locks go and so does the effect.
  platform::Destroy(&window->GetGameObject());
  engine.Frame(0.02f);
  ASSERT_EQ(deltas.size(), 1u);
  // The grant held back 50, and the window's end releases the same 50 even though the effect never
  // landed.
  EXPECT_EQ(deltas[0].localDelta, 50);
  EXPECT_EQ(locks, (std::vector<bool>{true, true, false, false}));
  EXPECT_TRUE(bar->Children().empty());

  // Left to its end: the effect lands on the bar, destroys itself, and only then does the
  // shown balance catch up and the window close.
  locks.clear();
  window = make("window3");
  window->CollectRewardAndClose();
  effect = window->EffectOrNull();
  ASSERT_NE(effect, nullptr);
  // The window destroys itself during the loops, after which a raw pointer would dangle. The weak
  // reference turns null instead and ends the second loop.
  const platform::WeakRef<FacebookConnectRewardWindow> open(window);
  // 20 frames of 0.02 s make 0.4 s, short of the effect's 0.5 s, so it must still be in flight.
  for (int i = 0; i < 20; ++i) engine.Frame(0.02f);
  EXPECT_EQ(deltas.size(), 1u) << "still flying";
  EXPECT_FALSE(window->Closed());
  // A window without an animator goes the frame after it closes.
  for (int i = 0; i < 20 && open.Get(); ++i) engine.Frame(0.02f);
  EXPECT_EQ(open.Get(), nullptr);
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(locks, (std::vector<bool>{true, true, false, false}));
  EXPECT_TRUE(bar->Children().empty());
}

}  // namespace
}  // namespace tc
