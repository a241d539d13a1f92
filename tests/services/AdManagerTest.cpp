/*
 * Runs the ad components against two mediations: a fake whose events the tests raise by hand, and
 * the local one, which plays an ad over engine frames. AdWorld makes the mediation current, adds
 * the components and records outcomes. A rewarded request travels over the event bus to the
 * components, and its result comes back twice: through the requester's callback and then as a bus
 * event. The tests cover loading and retries, when interstitials are held back, and how each way
 * of ending a video is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/ads/FakeAdMediation.h"
#include "platform/ads/LocalAdMediation.h"
#include "app/AppComponents.h"
#include "platform/ads/LocalAdScreen.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "services/AdManager.h"
#include "services/AdShow.h"

namespace tc {
namespace {

using platform::AdUnit;
using platform::Nimbrel;

// The ad components on an ad mediation, with the rewarded-video outcomes recorded in order.
template <class Mediation>
class AdWorld {
 public:
  // SetCurrent returns the mediation it replaces, which the destructor puts back. The mediation
  // passed in must outlive this object, so tests declare it first.
  explicit AdWorld(Mediation& m) : previous_(platform::IAdMediation::SetCurrent(&m)) {
    RegisterAppComponents();  // the local ads draw their page
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    auto* object = platform::GameObject::Create("ads");
    controller = object->template AddComponent<AdMediationController>();
    manager = object->template AddComponent<AdManager>();
    object->template AddComponent<RewardedAdhandler>();
    EventManager::Subscribe<EvAdRewardFinished>(this, &seen, [this](const EvAdRewardFinished&) {
      seen.push_back("finished");
    });
    EventManager::Subscribe<EvAdRewardDismissed>(this, &seen, [this](const EvAdRewardDismissed&) {
      seen.push_back("dismissed");
    });
    EventManager::Subscribe<EvAdAvailabilityChanged>(
        this, &availability, [this](const EvAdAvailabilityChanged& e) { availability.push_back(e.available); });
    engine.Frame(0.02f);  // starts the controller
  }
  ~AdWorld() {
    // The subscriptions capture this and push into its members, so they have to go before those
    // members are destroyed.
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::IAdMediation::SetCurrent(previous_);
  }
  // Asks for a rewarded video the way the power-ups do.
  void Watch() {
    // The requester's callbacks write to the same list as the bus events, so a test can see which
    // of the two came first.
    EventManager::Broadcast(EvAdRewardStart{"In Level", "Hint", [this] { seen.push_back("success"); },
                                            [this] { seen.push_back("failed"); }});
  }

  platform::Engine engine{TC_DATA_DIR};
  platform::ScopedMemoryPreferences prefs;
  AdMediationController* controller = nullptr;
  AdManager* manager = nullptr;
  std::vector<std::string> seen;
  std::vector<bool> availability;

 private:
  platform::IAdMediation* previous_;
};

class AdManagerTest : public ::testing::Test {
 protected:
  // Declared first so that it also captures what is logged while the world is being built.
  platform::LogCapture log;
  platform::FakeAdMediation mediation;
  AdWorld<platform::FakeAdMediation> world{mediation};
};

// The first frame, run inside AdWorld, has already asked for initialisation; loading starts once
// that has finished.
TEST_F(AdManagerTest, StartsTheMediationAndLoadsEachUnitOnce) {
  EXPECT_EQ(mediation.initializeCalls, 1);
  EXPECT_EQ(mediation.userId, "USER_ID");
  mediation.FinishInitialize();
  EXPECT_EQ(mediation.loads[AdUnit::Interstitial], 1);
  EXPECT_EQ(mediation.loads[AdUnit::Rewarded], 1);
}

TEST_F(AdManagerTest, FailedLoadsWaitLongerUntilEitherUnitLoads) {
  mediation.FinishInitialize();
  for (int i = 0; i < 7; ++i) mediation.LoadFailed(AdUnit::Rewarded);
  // The delay doubles from 2 seconds and stops at 64, so the seventh failure waits 64 seconds
  // instead of 128.
  EXPECT_EQ(world.controller->RetryDelaysS(), (std::vector<int64_t>{2, 4, 8, 16, 32, 64, 64}));
  // Each failed rewarded load also announces that no video is available, seven times here.
  EXPECT_EQ(world.availability, std::vector<bool>(7, false));
  mediation.Loaded(AdUnit::Interstitial);  // the other unit's success resets the count
  mediation.LoadFailed(AdUnit::Rewarded);
  EXPECT_EQ(world.controller->RetryDelaysS().back(), 2);

  // The reload itself comes after its delay.
  const int before = mediation.loads[AdUnit::Rewarded];
  // 19 frames of 0.1 s make 1.9 s, just short of the 2-second delay, and the next frame passes it.
  // Exactly one reload follows, although the very first failure had asked for a 2-second delay as
  // well.
  for (int i = 0; i < 19; ++i) world.engine.Frame(0.1f);
  EXPECT_EQ(mediation.loads[AdUnit::Rewarded], before);
  world.engine.Frame(0.11f);
  EXPECT_EQ(mediation.loads[AdUnit::Rewarded], before + 1);
  mediation.Loaded(AdUnit::Rewarded);
  EXPECT_EQ(world.availability.back(), true);
}

TEST_F(AdManagerTest, APurchaseOnTheDeviceStopsInterstitialsOnBothPaths) {
  mediation.FinishInitialize();
  mediation.Loaded(AdUnit::Interstitial);
  // The second path: a message from the service. Its type is matched without regard to case or
  // surrounding spaces.
  const auto askedByService = [] {
    Nimbrel::Instance().ReceiveMessage("OnResponseReceived",
                                       R"({"type": "  AdVertisement ", "action": "show"})");
  };
  world.prefs->SetInt("IapPurchased", 1);
  world.manager->ShowInterstitial(nullptr, nullptr);
  askedByService();
  EXPECT_EQ(mediation.shows[AdUnit::Interstitial], 0);

  // The flag is read at each request, so clearing it takes effect without a restart.
  world.prefs->SetInt("IapPurchased", 0);
  askedByService();
  EXPECT_EQ(mediation.shows[AdUnit::Interstitial], 1);
  // Loads a fresh ad so that the capitalised "Show" cannot fail merely for want of one; the direct
  // call afterwards proves the ad was ready.
  mediation.Loaded(AdUnit::Interstitial);
  Nimbrel::Instance().ReceiveMessage("OnResponseReceived", R"({"type": "advertisement", "action": "Show"})");
  EXPECT_EQ(mediation.shows[AdUnit::Interstitial], 1);  // the action is matched exactly
  world.manager->ShowInterstitial(nullptr, nullptr);
  EXPECT_EQ(mediation.shows[AdUnit::Interstitial], 2);
}

TEST_F(AdManagerTest, ARewardedRequestWithoutAVideoSendsNothing) {
  mediation.FinishInitialize();
  world.Watch();
  EXPECT_TRUE(log.Contains("Requested Rewarded ad which is not available!"));
  // Only the requester's own failure callback hears it; no bus outcome.
  EXPECT_EQ(world.seen, std::vector<std::string>{"failed"});
  EXPECT_EQ(mediation.shows[AdUnit::Rewarded], 0);
}

TEST_F(AdManagerTest, RewardedOutcomesRunTheRequestersCallbackFirst) {
  mediation.FinishInitialize();
  struct Case {
    const char* name;
    bool rewardFirst;
    bool displayFails;
    std::vector<std::string> seen;
  };
  // The reward event decides the outcome. In the second case the ad is displayed and then hidden
  // without it, so the requester hears failure first and the bus then reports a dismissal.
  // Comparing the whole list also shows that no outcome is sent twice.
  const Case cases[] = {
      {"watched", true, false, {"success", "finished"}},
      {"closed before the reward", false, false, {"failed", "dismissed"}},
      {"failed to display", false, true, {"failed", "dismissed"}},
  };
  for (const auto& c : cases) {
    world.seen.clear();
    mediation.Loaded(AdUnit::Rewarded);
    world.Watch();
    // Asking for the video must not report anything yet; the outcome waits for the mediation's
    // events.
    EXPECT_TRUE(world.seen.empty()) << c.name;
    auto& events = mediation.Events(AdUnit::Rewarded);
    if (c.displayFails) {
      events.OnDisplayFailed.Raise(-23);
    } else {
      events.OnDisplayed.Raise();
      if (c.rewardFirst) events.OnReceivedReward.Raise();
    }
    events.OnHidden.Raise();  // after a display failure: a later close pays nothing
    EXPECT_EQ(world.seen, c.seen) << c.name;
  }
}

TEST_F(AdManagerTest, UnsupportedTypesAnswerFalse) {
  mediation.FinishInitialize();
  mediation.Loaded(AdUnit::Rewarded);
  EXPECT_TRUE(world.manager->IsAdAvailable(AdType::RewardVideo));
  // False because no interstitial has been loaded; the type itself is supported.
  EXPECT_FALSE(world.manager->IsAdAvailable(AdType::Interstitial));
  // Cleared so that the check for an empty log covers just the banner calls, which are refused
  // silently, unlike MoreApps.
  log.Clear();
  EXPECT_FALSE(world.manager->IsAdAvailable(AdType::Banner));
  world.manager->PreloadAd(AdType::Banner, nullptr, nullptr);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(world.manager->IsAdAvailable(AdType::MoreApps));
  EXPECT_TRUE(log.Contains("AdManager: Unable to check ad with type: MoreApps"));
  world.manager->PreloadAd(AdType::MoreApps, nullptr, nullptr);
  EXPECT_TRUE(log.Contains("AdManager: Unable to request ad with type: MoreApps"));
}

TEST_F(AdManagerTest, PreloadCallbacksRunOnceOnTheUnitsNextLoadResult) {
  mediation.FinishInitialize();
  std::vector<std::string> heard;
  world.manager->PreloadAd(AdType::Interstitial, [&] { heard.push_back("loaded"); },
                           [&] { heard.push_back("failed"); });
  // The first result uses up both callbacks of the request, so the second failure is heard by
  // nobody. The later request passes no failure callback, and its "loaded 2" likewise runs on the
  // first of the two loads alone.
  mediation.LoadFailed(AdUnit::Interstitial);
  mediation.LoadFailed(AdUnit::Interstitial);
  world.manager->PreloadAd(AdType::Interstitial, [&] { heard.push_back("loaded 2"); }, nullptr);
  mediation.LoadFailed(AdUnit::Rewarded);  // another unit's result is not this one's
  mediation.Loaded(AdUnit::Interstitial);
  mediation.Loaded(AdUnit::Interstitial);
  EXPECT_EQ(heard, (std::vector<std::string>{"failed", "loaded 2"}));
}

// The local stand-in: what its viewer does decides the outcome.
TEST(LocalAdMediationTest, TheViewersChoiceDecidesTheOutcome) {
  struct Case {
    const char* viewer;
    int displayFailures;
    std::vector<std::string> seen;
  };
  // With one display failure set, even a viewer who would watch to the end earns nothing.
  const Case cases[] = {
      {"watch", 0, {"success", "finished"}},
      {"skip", 0, {"failed", "dismissed"}},
      {"close", 0, {"failed", "dismissed"}},
      {"watch", 1, {"failed", "dismissed"}},
  };
  for (const auto& c : cases) {
    platform::LocalAdSettings settings;
    settings.viewer = c.viewer;
    settings.displayFailures = c.displayFailures;
    settings.videoLengthS = 2;
    settings.skipAfterS = 1;
    settings.loadDelayMs = 100;
    platform::LocalAdMediation mediation(settings);
    AdWorld<platform::LocalAdMediation> world(mediation);
    // Waits for the 100 ms load, giving up after 30 frames, or 1.5 seconds.
    for (int i = 0; i < 30 && !world.manager->IsAdAvailable(AdType::RewardVideo); ++i) {
      world.engine.Frame(0.05f);
    }
    ASSERT_TRUE(world.manager->IsAdAvailable(AdType::RewardVideo)) << c.viewer;
    world.Watch();
    // 60 frames are 3 seconds, enough for the 2-second video and for the reload that follows it.
    for (int i = 0; i < 60; ++i) world.engine.Frame(0.05f);
    EXPECT_EQ(world.seen, c.seen) << c.viewer << " " << c.displayFailures;
    EXPECT_TRUE(world.manager->IsAdAvailable(AdType::RewardVideo));  // loaded again after
  }
}

// The page of a shown ad: drawn while it plays and gone after, on both sides of the viewer. In
// the game window a person ends it: skip before the end loses the reward, close after it pays.
TEST(LocalAdMediationTest, TheAdsPageCountsDownAndAPersonEndsIt) {
  struct Case {
    bool person;
    const char* tap;  // "skip", "close" or nothing
    double tapAtS;
    std::vector<std::string> seen;
  };
  // Skipping is possible from 1 second and closing from 2, so the taps at 1.5 and 2.5 seconds
  // count, while those at 0.5 and 1.5 come too early and leave the list empty. Without a person
  // the ad ends by itself, before the 2.5 seconds are reached.
  const Case cases[] = {
      {false, "", 2.5, {"success", "finished"}},
      {true, "skip", 1.5, {"failed", "dismissed"}},
      {true, "close", 2.5, {"success", "finished"}},
      {true, "skip", 0.5, {}},   // too early: no skip button yet, the ad plays on
      {true, "close", 1.5, {}},  // no close before the end
  };
  for (const auto& c : cases) {
    platform::LocalAdSettings settings;
    settings.videoLengthS = 2;
    settings.skipAfterS = 1;
    settings.loadDelayMs = 100;
    platform::LocalAdMediation mediation(settings);
    mediation.SetPersonWatches(c.person);
    AdWorld<platform::LocalAdMediation> world(mediation);
    for (int i = 0; i < 30 && !world.manager->IsAdAvailable(AdType::RewardVideo); ++i) {
      world.engine.Frame(0.05f);
    }
    world.Watch();
    world.engine.Frame(0.05f);
    const std::string label = std::string(c.person ? "person " : "file ") + c.tap;
    platform::GameObject* page = mediation.PageOrNull();
    ASSERT_NE(page, nullptr) << label;
    auto* screen = page->GetComponent<platform::LocalAdScreen>();
    // PageOrNull is tested before screen is used because the screen belongs to the page and goes
    // away with it. The limit of 100 frames keeps a stuck ad from hanging the test.
    for (int i = 0; i < 100 && mediation.PageOrNull() && screen->ElapsedS() < c.tapAtS; ++i) {
      world.engine.Frame(0.05f);
    }
    if (std::string(c.tap) == "skip" && mediation.PageOrNull()) screen->Skip();
    if (std::string(c.tap) == "close" && mediation.PageOrNull()) screen->Close();
    world.engine.Frame(0.05f);
    EXPECT_EQ(world.seen, c.seen) << label;
    // The page is gone exactly when an outcome has arrived; after a tap that came too early it
    // must still be there.
    EXPECT_EQ(mediation.PageOrNull() == nullptr, !c.seen.empty()) << label;
  }
}

// The cheats window's ad buttons: an ad not loaded only asks for one, and shows it once loaded.
TEST_F(AdManagerTest, AnAdOnDemandIsShownWhenReadyOrOnceLoaded) {
  mediation.FinishInitialize();
  // Pairs the game's ad type with the mediation unit that serves it, so both kinds go through the
  // same steps.
  for (const auto& [type, unit] : {std::pair{AdType::Interstitial, AdUnit::Interstitial},
                                   std::pair{AdType::RewardVideo, AdUnit::Rewarded}}) {
    EventManager::Broadcast(EvShowAdOnDemand{type});
    EXPECT_EQ(mediation.shows[unit], 0) << ToString(type);
    mediation.Loaded(unit);
    EXPECT_EQ(mediation.shows[unit], 1) << ToString(type);
    // This load must not show anything, since the earlier demand was met by the first one. The
    // direct call then finds an ad ready and brings the count to 2.
    mediation.Loaded(unit);
    ShowAdWhenLoaded(*world.manager, type);
    EXPECT_EQ(mediation.shows[unit], 2) << ToString(type);
  }
}

}  // namespace
}  // namespace tc
