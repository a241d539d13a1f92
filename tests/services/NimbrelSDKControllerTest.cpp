/*
 * Checks the start of the publishing service end to end with a scripted native side in place of
 * the real one. A test sends service messages through ScriptedNative, the controller reacts to
 * them, and the results are read back as broadcasts, recorded native calls and log text. The gate
 * opens when the privacy answer, the config, the game data and the user data have arrived, and a
 * watchdog of about thirty seconds reports a fatal error if they do not. EventManager, Nimbrel and
 * Time are process-wide state, so it is reset around the tests and the previous native object is
 * put back. Time moves only through explicit engine frames.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ShellEvents.h"
#include "app/ShellServices.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/AnalyticsSinks.h"
#include "runtime/AudioEvents.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Executor.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSDKController.h"
#include "services/NimbrelGDPRListener.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Nimbrel;

// A publishing service that answers only when the test says so.
class ScriptedNative : public platform::INimbrelNative {
 public:
  // Records the method name before answering, so a request counts even when its answer is empty.
  // Only getConfigValue gets content back. lastArgs is overwritten by each call, so it belongs to
  // calls.back() and nothing earlier.
  std::string Call(std::string_view method, const nlohmann::json& args) override {
    calls.emplace_back(method);
    lastArgs = args;
    if (method == "getConfigValue") return config;
    return {};
  }
  void Send(std::string method, std::string payload = {}) {
    SendMessage(std::move(method), std::move(payload));
  }
  int CountOf(const std::string& method) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& c : calls) n += c == method;
    return n;
  }

  std::vector<std::string> calls;
  nlohmann::json lastArgs;
  // Handed out at the moment of asking: a test changes it first and then sends ConfigUpdated to
  // have it read.
  std::string config = R"({"version": 1})";
};

// Drives the clocks as the application would.
class Ticker : public platform::Component {
 protected:
  // Turns engine steps into events, so whatever counts time from EvUpdate or EvFixedUpdate
  // advances only while a test runs frames.
  void Update() override { EventManager::Broadcast(EvUpdate{}); }
  void FixedUpdate() override { EventManager::Broadcast(EvFixedUpdate{}); }
};

class NimbrelSDKControllerTest : public ::testing::Test {
 protected:
  // Stale subscriptions and service state go first, then the scripted native is installed, and
  // only then are the timer and the ticker created, so both start from clean state.
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::Time::Reset();
    previous_ = Nimbrel::SetNative(&native);
    timer.emplace();
    GameObject::Create("ticker")->AddComponent<Ticker>();
    // The owner and the address after it together identify a subscription, which lets one fixture
    // hold several. The counter goes up with every announcement, so it can exceed one while the
    // gate simply stays open.
    EventManager::Subscribe<EvNimbrelSdkInitialized>(
        this, &opened, [this](const EvNimbrelSdkInitialized&) { ++opened; });
    EventManager::Subscribe<EvFatalErrorHappened>(
        this, &fatal, [this](const EvFatalErrorHappened& e) { fatal.push_back(e.code); });
  }
  // The previous native object must be back before the fixture's members are destroyed, otherwise
  // the service would keep a pointer to a dead ScriptedNative. The timer ends while the event
  // manager still has its subscriptions.
  void TearDown() override {
    timer.reset();
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
    EventManager::CleanUp();
  }

  // The controller on an object, optionally with the privacy bridge beside it; started.
  NimbrelSDKController* Make(bool withPrivacyBridge) {
    GameObject* object = GameObject::Create("sdk");
    if (withPrivacyBridge) object->AddComponent<NimbrelGDPRController>();
    auto* c = object->AddComponent<NimbrelSDKController>();
    // One short frame lets the new components start; the tests expect the initialize call to have
    // been made by the time this returns.
    engine.Frame(0.02f);
    return c;
  }
  bool Gate() {
    // The request travels to its subscribers and comes back filled in. With no controller
    // listening it keeps its default, which reads as closed.
    SyncNimbrelSdkInitilized r;
    return EventManager::SyncBroadcast(r).initialized;
  }
  // Three of the four conditions. The privacy answer is left out, so this alone does not open the
  // gate.
  void ReportAll() {
    native.Send("ConfigUpdated");
    native.Send("NimbrelGameDataAvailable", "{}");
    native.Send("UserDataAvailable", "{}");
  }
  // Seconds of frames, a quarter of a second at a time.
  void Run(float seconds) {
    // Steps of 0.25 add up exactly in binary, so 29.5 seconds is 118 frames. The small tolerance
    // keeps a length computed slightly above a multiple from costing an extra frame; other lengths
    // round up, 0.3 becoming two frames.
    for (float t = 0; t < seconds - 1e-4f; t += 0.25f) engine.Frame(0.25f);
  }

  platform::Engine engine;
  ScriptedNative native;
  ScopedGameConfig config;
  // Optional so that SetUp can build it after the resets and TearDown can end it before the event
  // manager is cleared.
  std::optional<GlobalTimer> timer;
  int opened = 0;
  // Comparing the whole vector checks the code and also that it was raised exactly once.
  std::vector<ErrorCode> fatal;
  platform::LogCapture log;

 private:
  platform::INimbrelNative* previous_ = nullptr;
};

TEST_F(NimbrelSDKControllerTest, TheGateOpensOnceAllFourAreThere) {
  NimbrelSDKController* sdk = Make(true);
  EXPECT_EQ(native.CountOf("initialize"), 1);
  EXPECT_TRUE(sdk->WatchDogRunning());

  native.Send("PrivacyPolicyStatus", "true");
  native.Send("ConfigUpdated");
  native.Send("NimbrelGameDataAvailable", "{}");
  EXPECT_FALSE(Gate());
  EXPECT_EQ(opened, 0);
  // Config and game data have been reported, so the single False stands for the missing user data.
  EXPECT_TRUE(log.Contains("IsInitialized: True False True"));

  // No frame runs between this report and the checks: the last missing piece opens the gate, stops
  // the watchdog and asks for the server time within the message itself.
  native.Send("UserDataAvailable", "{}");
  EXPECT_TRUE(Gate());
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(sdk->WatchDogRunning());
  EXPECT_EQ(native.CountOf("requestServerTime"), 1);
  EXPECT_TRUE(log.Contains("NimbrelSDKController.NimbrelSDKInitialized. Nimbrel.social=False"));

  // Later reports announce the gate again and ask for the server time again.
  native.config = R"({"version": 2, "segmentName": "late"})";
  native.Send("ConfigUpdated");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(native.CountOf("requestServerTime"), 2);
  EXPECT_EQ(config->GetConfig().segmentName, "late");
  // Longer than the watchdog's limit, which shows that the later report did not start it again.
  Run(31.f);
  EXPECT_TRUE(fatal.empty());
}

TEST_F(NimbrelSDKControllerTest, WithoutAPrivacyAnswerTheWatchdogEndsTheStart) {
  NimbrelSDKController* sdk = Make(false);
  ReportAll();
  EXPECT_FALSE(Gate());
  // With the 0.02 seconds spent in Make this reaches 29.52, still under the limit; the next second
  // takes it to 30.52 and past it. The further 40 seconds show that it fires once and does not
  // rearm.
  Run(29.5f);
  EXPECT_TRUE(fatal.empty());
  Run(1.f);
  EXPECT_EQ(fatal, std::vector<ErrorCode>{ErrorCode::OnServerConnectionError});
  EXPECT_FALSE(sdk->WatchDogRunning());
  Run(40.f);
  EXPECT_EQ(fatal.size(), 1u);
  EXPECT_EQ(opened, 0);
}

// While the service's consent page waits for the player the watchdog is off; an accepting
// answer starts it afresh, a decline leaves it off (the gate stays closed on purpose).
TEST_F(NimbrelSDKControllerTest, TheWatchdogCountsFromThePrivacyAnswer) {
  struct Case {
    const char* answer;
    bool watching;
  };
  for (const Case c : {Case{"true", true}, Case{"false", false}}) {
    SCOPED_TRACE(c.answer);
    // Both rounds share one fixture, so the errors are cleared here and the controller is
    // destroyed at the end; a leftover one would react to the next round's messages too.
    fatal.clear();
    NimbrelSDKController* sdk = Make(true);
    EXPECT_TRUE(sdk->WatchDogRunning());
    native.Send("PrivacyPolicyAsked");
    EXPECT_FALSE(sdk->WatchDogRunning());
    Run(40.f);
    EXPECT_TRUE(fatal.empty());
    native.Send("PrivacyPolicyStatus", c.answer);
    EXPECT_EQ(sdk->WatchDogRunning(), c.watching);
    // More than 69 seconds have passed since the start, yet nothing is raised, because the count
    // began at the answer. One more second makes 30.5 since then, enough for the accepted case
    // alone.
    Run(29.5f);
    EXPECT_TRUE(fatal.empty());
    Run(1.f);
    EXPECT_EQ(fatal.size(), c.watching ? 1u : 0u);
    platform::Destroy(&sdk->GetGameObject());
    engine.Frame(0.02f);
  }
}

// Accepted after the three reports: the answer itself opens the gate.
TEST_F(NimbrelSDKControllerTest, APrivacyAnswerAfterTheReportsOpensTheGate) {
  NimbrelSDKController* sdk = Make(true);
  ReportAll();
  EXPECT_FALSE(Gate());
  native.Send("PrivacyPolicyStatus", "true");
  EXPECT_TRUE(Gate());
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(sdk->WatchDogRunning());
  native.Send("PrivacyPolicyStatus", "true");  // open already: no second announcement
  EXPECT_EQ(opened, 1);
}

TEST_F(NimbrelSDKControllerTest, TheWatchdogWaitsAgainWhileALoginRuns) {
  // A login flow, answering after the controller's own guest answer.
  NimbrelSDKController* sdk = Make(true);
  NimbrelLoginStatus status = NimbrelLoginStatus::LogginIn;
  // Subscribed after Make, so this handler runs after the controller's and its value stands. It
  // captures status by reference, which lets the test end the login later by assigning the
  // variable.
  EventManager::Subscribe<SyncNimbrelLoginStatus>(
      this, &status, [&](SyncNimbrelLoginStatus& r) { r.status = status; });
  Run(30.5f);
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(sdk->WatchDogRunning());
  status = NimbrelLoginStatus::Social;
  // The first expiry, near 30 seconds, found a login running and began another wait. This brings
  // the total to about 60.5 seconds, past the second expiry, where the login is over and the error
  // is raised.
  Run(30.f);
  EXPECT_EQ(fatal, std::vector<ErrorCode>{ErrorCode::OnServerConnectionError});
}

TEST_F(NimbrelSDKControllerTest, RestartDropsOnlyTheUserData) {
  NimbrelSDKController* sdk = Make(true);
  native.Send("PrivacyPolicyStatus", "true");
  ReportAll();
  ASSERT_TRUE(Gate());

  sdk->ResetData();
  sdk->Restart();
  EXPECT_EQ(native.CountOf("resetData"), 1);
  // A count of one also shows that the first start did not request user data by itself.
  EXPECT_EQ(native.CountOf("requestUserData"), 1);
  EXPECT_FALSE(Gate());
  EXPECT_TRUE(sdk->GameConfigAvailable());
  EXPECT_TRUE(sdk->GameDataUpdated());
  EXPECT_TRUE(sdk->WatchDogRunning());

  // Privacy, config and game data survived the restart, so this one report is enough to open the
  // gate again.
  native.Send("UserDataAvailable", "{}");
  EXPECT_TRUE(Gate());
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(sdk->WatchDogRunning());
}

TEST_F(NimbrelSDKControllerTest, AGoneControllerHearsNothing) {
  NimbrelSDKController* sdk = Make(true);
  platform::Destroy(&sdk->GetGameObject());
  engine.Frame(0.02f);
  // The callbacks live in the Nimbrel singleton and outlast the controller, so it has to take its
  // handlers out as it goes, or later reports would call into a destroyed object.
  EXPECT_EQ(Nimbrel::Instance().ConfigCallbacks.OnConfigUpdated.Count(), 0);
  EXPECT_EQ(Nimbrel::Instance().UserDataCallbacks.OnUserDataAvailable.Count(), 0);
  ReportAll();
  EXPECT_FALSE(Gate());
  Run(31.f);
  EXPECT_TRUE(fatal.empty());
}

TEST_F(NimbrelSDKControllerTest, AdsHoldTheOneNamedAudioLockAndPushRewardsGoToTheWallet) {
  std::vector<std::string> locks;
  EventManager::Subscribe<EvLockMusic>(this, &locks, [&](const EvLockMusic& e) {
    locks.push_back("music " + e.owner + (e.acquire ? " on" : " off"));
  });
  EventManager::Subscribe<EvLockSound>(this, &locks, [&](const EvLockSound& e) {
    locks.push_back("sound " + e.owner + (e.acquire ? " on" : " off"));
  });
  Make(true);
  // Two starts give two pairs of locks but one finish gives a single release under the same owner.
  // A listener must therefore key locks by owner; one that counted them would stay locked after
  // this sequence.
  native.Send("AdStart", "RewardVideo");
  native.Send("AdStart", "Interstitial");
  native.Send("AdFinished", R"({"type": "RewardVideo"})");
  engine.Frame(0.02f);
  EXPECT_EQ(locks, (std::vector<std::string>{"music NIMBREL_AD on", "sound NIMBREL_AD on",
                                             "music NIMBREL_AD on", "sound NIMBREL_AD on",
                                             "music NIMBREL_AD off", "sound NIMBREL_AD off"}));
  native.Send("OnResponseReceived",
              R"({"type": "NotificationReward", "data": {"eventData": {"currencyId": 2, "reward": 75}}})");
  engine.Frame(0.02f);
  // Asserted first because lastArgs describes only the latest call; the argument checks below mean
  // nothing if another call came after. The currencyId 2 and reward 75 from the nested eventData
  // become the first two arguments.
  ASSERT_EQ(native.calls.back(), "addCurrencyToWallet");
  EXPECT_EQ(native.lastArgs[0], 2);
  EXPECT_EQ(native.lastArgs[1], 75);
  EXPECT_EQ(native.lastArgs[2], "Event Reward");
  EXPECT_EQ(native.lastArgs[3], "Push Notification");
  EXPECT_EQ(native.lastArgs[5], "");
}

// The attribution service hears the end of the service's start and every finished ad, not
// the ad's start.
TEST_F(NimbrelSDKControllerTest, TheSessionStartAndEachFinishedAdReachAttribution) {
  platform::RecordingSink sink;
  Make(true);
  native.Send("AdStart", "RewardVideo");
  EXPECT_TRUE(sink.Names("attribution").empty());
  native.Send("InitializationCompleted");
  native.Send("AdFinished", R"({"type": "RewardVideo"})");
  native.Send("AdFinished", R"({"type": "Interstitial"})");
  EXPECT_EQ(sink.Names("attribution"),
            (std::vector<std::string>{"af_sessionStart", "ad_watched", "ad_watched"}));
  // The ad type in the payload is not passed on: both finished ads arrive under the same name and
  // without parameters.
  for (const auto& e : sink.Of("attribution")) EXPECT_TRUE(e.parameters.empty()) << e.name;
  EXPECT_TRUE(log.Contains("Nimbrel initialization completed!"));
}

TEST_F(NimbrelSDKControllerTest, ThePrivacyListenerDeclinesOnlyOnALaterReport) {
  for (const bool acceptedAtStart : {true, false}) {
    SCOPED_TRACE(acceptedAtStart);
    EventManager::Subscribe<SyncPrivacyCheckStatus>(
        this, &acceptedAtStart, [&](SyncPrivacyCheckStatus& r) { r.accepted = acceptedAtStart; });
    std::vector<std::string> raised;
    GameObject* object = GameObject::Create("privacy");
    auto* listener = object->AddComponent<NimbrelGDPRListener>();
    listener->onPrivacyAccepted.AddListener([&] { raised.push_back("accepted"); });
    listener->onPrivacyDeclined.AddListener([&] { raised.push_back("declined"); });
    engine.Frame(0.02f);
    // At start the listener asks for the current status and raises only an acceptance. A false
    // answer stays silent here, whereas the same value in a later update raises the decline.
    EXPECT_EQ(raised, acceptedAtStart ? std::vector<std::string>{"accepted"} : std::vector<std::string>{});
    raised.clear();
    EventManager::Broadcast(EvPrivacyCheckUpdate{false});
    EventManager::Broadcast(EvPrivacyCheckUpdate{true});
    EXPECT_EQ(raised, (std::vector<std::string>{"declined", "accepted"}));
    platform::Destroy(object);
    engine.Frame(0.02f);
    // The handler refers to the loop variable, so it must be gone before this round ends.
    EventManager::Unsubscribe<SyncPrivacyCheckStatus>(this, &acceptedAtStart);
  }
}

TEST_F(NimbrelSDKControllerTest, TheWaitCommandCompletesWhenTheGateIsOrBecomesOpen) {
  Make(true);
  Executor executor("test");
  bool reached = false;
  executor.AddCommand(std::make_unique<CmdWaitNimbrelSdkInitialized>());
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { reached = true; }));
  // The second command is held behind the waiting one. It runs as soon as the gate opens, with no
  // frame in between.
  EXPECT_FALSE(reached);
  native.Send("PrivacyPolicyStatus", "true");
  ReportAll();
  EXPECT_TRUE(reached);

  // With the gate already open it completes inside Execute.
  reached = false;
  executor.AddCommand(std::make_unique<CmdWaitNimbrelSdkInitialized>());
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { reached = true; }));
  EXPECT_TRUE(reached);
}

TEST_F(NimbrelSDKControllerTest, TheOpenGateMakesOneRecordControllerAndBridgeThatRestartDisposes) {
  NimbrelSDKController* sdk = Make(true);
  SyncNimbrelLoginStatus status;
  EXPECT_FALSE(EventManager::SyncBroadcast(status).InitAndReady());
  EXPECT_EQ(sdk->PrivateGameStateOrNull(), nullptr);
  native.Send("PrivacyPolicyStatus", "true");
  ReportAll();
  PrivateGameStateController* record = sdk->PrivateGameStateOrNull();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(EventManager::SyncBroadcast(status).InitAndReady());
  EXPECT_EQ(status.status, NimbrelLoginStatus::Guest);
  NimbrelPlayerDataController* bridge = sdk->PlayerDataOrNull();
  ASSERT_NE(bridge, nullptr);
  native.Send("ConfigUpdated");
  // The config report announces the gate a second time, but the same two objects must remain;
  // replacing them would leave earlier pointers dangling.
  EXPECT_EQ(sdk->PrivateGameStateOrNull(), record);
  EXPECT_EQ(sdk->PlayerDataOrNull(), bridge) << "one bridge per loaded user data";

  // The new record is written on a fixed step; a change made just before a restart is
  // handed over as the controller goes.
  engine.Frame(0.02f);
  EXPECT_EQ(native.CountOf("setPrivateGameState"), 1);
  EventManager::Broadcast(EvRateTheApp{5});
  sdk->Restart();
  EXPECT_EQ(sdk->PrivateGameStateOrNull(), nullptr);
  EXPECT_EQ(sdk->PlayerDataOrNull(), nullptr);
  // No frame ran since the rating, so this second write comes from Restart itself and not from the
  // fixed step.
  EXPECT_EQ(native.CountOf("setPrivateGameState"), 2);

  // On quit the privacy bridge beside it may go first; the last change is written all the same.
  native.Send("UserDataAvailable", "{}");
  ASSERT_NE(sdk->PrivateGameStateOrNull(), nullptr);
  engine.Frame(0.02f);
  // Taken after a frame that has already written the newly made record, so the one extra write
  // expected below can only be the rating.
  const int before = native.CountOf("setPrivateGameState");
  EventManager::Broadcast(EvRateTheApp{3});
  platform::Destroy(&sdk->GetGameObject());
  engine.Frame(0.02f);
  EXPECT_EQ(native.CountOf("setPrivateGameState"), before + 1);
}

TEST(CmdMilestoneCompleteTest, ChapterMilestonesCountChaptersFromOne) {
  EventManager::CleanUp();
  std::vector<std::string> names;
  EventManager::Subscribe<EvMilestoneAchieved>(
      &names, &names, [&](const EvMilestoneAchieved& e) { names.push_back(e.name); });
  Executor executor("test");
  executor.AddCommand(CmdMilestoneComplete::LoadGameSceneStarted(CaseId::TUT, 0));
  // The chapter index counts from zero and is printed plus one in two digits after the case name:
  // 0 gives TUT01, and 11 gives CT_CT003 followed by 12.
  executor.AddCommand(CmdMilestoneComplete::LoadGameSceneCompleted(CaseId::CT_CT003, 11));
  executor.AddCommand(CmdMilestoneComplete::CustomEvent("application_started"));
  EXPECT_EQ(names, (std::vector<std::string>{"TUT01_game_scene_loading_started",
                                             "CT_CT00312_game_scene_loading_completed",
                                             "application_started"}));
  EventManager::CleanUp();
}

TEST(NimbrelServerTimeSourceTest, TheServiceAnswerReachesTheClocks) {
  EventManager::CleanUp();
  Nimbrel::Instance().Reset();
  ScriptedNative native;
  platform::INimbrelNative* previous = Nimbrel::SetNative(&native);
  {
    NimbrelServerTimeSource source;
    // The source must be current before GlobalTimer is built, because its constructor requests the
    // time at once. The nested scopes end the clocks first, then restore the earlier source, then
    // destroy this one.
    IServerTimeSource* before = IServerTimeSource::SetCurrent(&source);
    {
      GlobalTimer clocks;
      EXPECT_EQ(native.CountOf("requestServerTime"), 1);
      EXPECT_FALSE(clocks.ServerTimeInitialized());
      native.Send("ServerTimeRequestSuccess", std::to_string(GlobalTimer::GetRealTime() + 5000));
      EXPECT_TRUE(clocks.ServerTimeSucceeded());
      // The answer was 5000 ahead of the local clock; the tolerance absorbs the time that passes
      // between sending and reading.
      EXPECT_NEAR(static_cast<double>(clocks.ServerTimeOffset()), 5000.0, 1000.0);
    }
    IServerTimeSource::SetCurrent(before);
  }
  // Shows that the source removed its callback when its scope ended.
  EXPECT_EQ(Nimbrel::Instance().ServerTimeCallbacks.OnServerTimeRequestSuccess.Count(), 0);
  Nimbrel::SetNative(previous);
  EventManager::CleanUp();
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

TEST_F(NimbrelSDKControllerTest, SyncErrorsAskAgainLaterAndThenGiveUp) {
  Make(true);
  native.Send("PrivacyPolicyStatus", "true");
  native.Send("ConfigUpdated");
  native.Send("NimbrelGameDataAvailable", "{}");
  const int before = native.CountOf("requestUserData");
  // Mirrors the controller's backoff, which doubles from one second: 1, 2, 4 and so on. A change
  // to the delays there has to be repeated here.
  int64_t waitMs = 1000;
  for (int i = 0; i < NimbrelSDKController::kMaxSyncRetries; ++i) {
    native.Send("UserDataSyncError");
    native.Send("UserDataSyncError");  // a second report waits for the same retry
    EXPECT_EQ(native.CountOf("requestUserData"), before + i) << "not at once";
    // The extra quarter second carries the clock past the retry time; the first round runs 1.25
    // seconds, five frames.
    Run(static_cast<float>(waitMs) / 1000.f + 0.25f);
    EXPECT_EQ(native.CountOf("requestUserData"), before + i + 1);
    waitMs *= 2;
  }
  // The waits add up, to about 16 seconds after four rounds and over 32 after five, so the
  // watchdog may have fired along the way depending on kMaxSyncRetries. Clearing the list leaves
  // only the error from the exhausted retries to be checked.
  EXPECT_TRUE(fatal.empty() || fatal.size() == 1u);
  fatal.clear();
  native.Send("UserDataSyncError");
  EXPECT_EQ(fatal, std::vector<ErrorCode>{ErrorCode::OnServerConnectionError});
  EXPECT_EQ(native.CountOf("requestUserData"), before + NimbrelSDKController::kMaxSyncRetries);
}

}  // namespace
}  // namespace tc
