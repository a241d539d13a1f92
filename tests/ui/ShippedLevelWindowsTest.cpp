// The shipped level windows over a level: the pre-level window's and the results' star rows
// drawn as stars, the timed-trail descriptions, the pre-level window's milestones, sharing
// through the social layer's checks, the interstitial asked for when the player continues, and
// the prices drawn beside their currency.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/FramePixels.h"
#include "events/EventManager.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/ads/FakeAdMediation.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "services/AdManager.h"
#include "services/FacebookEvents.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/WindowsManager.h"
#include "runtime/Format.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/story/RewardBoxSettings.h"
#include "platform/present/Skeleton.h"
#include "ui/windows/ChallengeTrailsViews.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/MysteryBox.h"
#include "gameplay/story/UnlockStoryElement.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::ScreenRect;
using testing::Recorder;

// A leaderboard panel whose answers the test sets.
class ScriptedBoard : public platform::Component, public ILevelLeaderboardPanel {
 public:
  // Static because the window makes its own panel from a template and the test holds no pointer to
  // it. The values outlive a test, so SetUp clears them.
  static inline bool placeUp = false;
  static inline bool newHiscore = false;
  void Initialize(const LevelId&) override {}
  bool IsPlaceGrowUp() const override { return placeUp; }
  bool IsNewHiscore() const override { return newHiscore; }
};

// Runs the real window templates in an engine and answers the questions they broadcast from the
// fixture's own tables. A test stores a level, opens a window by its id, initialises it, waits
// until it is open and then reads its objects, its pixels or the events it sent.
class ShippedLevelWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Handlers left over from an earlier test would answer this one's questions, so they go before
    // anything is created.
    EventManager::CleanUp();
    RegisterAppComponents();
    // The name given here is the component type that the JSON template below asks for, so the two
    // strings must stay equal.
    platform::ComponentRegistry::Instance().Register<ScriptedBoard>("ScriptedBoard");
    platform::Screen::Reset();
    // Stored under templates/ with a .json ending, while Results names the same template as
    // test/ScriptedBoard.
    engine.PutData("templates/test/ScriptedBoard.json",
                   R"({"name": "Board", "components": [{"type": "RectTransform"}, {"type": "ScriptedBoard"}]})");
    ScriptedBoard::placeUp = ScriptedBoard::newHiscore = false;
    manager = GameObject::Create("Windows")->AddComponent<WindowsManager>();
    manager->LoadCatalog(WindowsManager::kCatalog);
    presenter = std::make_unique<platform::Presenter>(engine, &null);
    // An index without a stored level leaves the request untouched. The pointer handed out still
    // belongs to the map, so a level must stay in it while a window uses it.
    EventManager::Subscribe<SyncLevelObject>(this, &levels, [this](SyncLevelObject& r) {
      const auto it = levels.find(r.id.index);
      if (it != levels.end()) r.level = it->second.get();
    });
    // Without a trail the request keeps its own desc. Because the optional is looked at on each
    // request, TimedTrail can switch the answer between cases.
    EventManager::Subscribe<SyncGetCurrentChallengeTrailsEventDesc>(
        this, &trail, [this](SyncGetCurrentChallengeTrailsEventDesc& r) {
          if (trail) r.desc = &*trail;
        });
  }
  void TearDown() override {
    // The presenter was built on the engine and the renderer, so it goes first; the handlers
    // capture the fixture and are dropped before its members are destroyed.
    presenter.reset();
    EventManager::CleanUp();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.f / 60.f);
  }
  // A level of that name with these star thresholds, as level index `index`.
  void Level(int32_t index, const std::string& name, std::vector<int32_t> thresholds) {
    // Starts from a playable level and replaces the star thresholds alone. Their number, three or
    // five, is what the tests expect to choose the star row. Storing a second level at one index
    // destroys the first.
    nlohmann::json data = testing::RowLevel(4);
    data["scoresForStars"] = thresholds;
    std::string error;
    levels[index] = LevelTemplate::FromJson(name, data, TC_DATA_DIR, error);
    ASSERT_NE(levels[index], nullptr) << error;
  }
  // Sets what the trail request answers: an empty optional means that no trail runs. Call it
  // before the window is initialised, as the cases below do.
  void TimedTrail(bool on) {
    if (!on) {
      trail.reset();
      return;
    }
    trail.emplace();
    trail->id = CaseId::TCT_CT001;
    trail->isTimedChallengeTrail = true;
  }
  // Returns null both when no window was opened and when the one opened is not a W, so callers
  // assert on the result before using it.
  template <class W>
  W* Open(WindowID id) {
    SyncOpenWindow open;
    open.id = id;
    return dynamic_cast<W*>(EventManager::SyncBroadcast(open).window);
  }
  void UntilOpened(Window& w) {
    // Gives up after 120 frames, two seconds at 60 frames a second, without failing by itself; a
    // window that never opens shows up in the checks that follow.
    for (int i = 0; i < 120 && !w.Opened(); ++i) Frames(1);
  }
  // Opens the results for a finished level and returns once the window is up, or null if it could
  // not be opened. The score is fixed at 4200, so the stars come from the argument and not from
  // the thresholds.
  LevelResultsWindow* Results(int32_t index, int32_t stars, bool board = false) {
    auto* w = Open<LevelResultsWindow>(WindowID::LevelResults);
    if (!w) return nullptr;
    // Replaced before Init, so the window is initialised with the scripted panel already in its
    // reference.
    if (board) w->leaderboardPanel = platform::TemplateRef("test/ScriptedBoard");
    LevelStats stats;
    stats.score = 4200;
    stats.stars = stars;
    w->Init(LevelResultsWindowContext(LevelId(CaseId::KZQ, index), stats, false, false));
    UntilOpened(*w);
    return w;
  }
  static GameObject* Find(Window& w, const std::string& path) {
    platform::Transform* t = w.GetTransform().Find(path);
    return t ? &t->GetGameObject() : nullptr;
  }
  // Which stars of the row are drawn gold: most of each star's rectangle is.
  std::vector<bool> GoldStars(Window& w, const std::string& row, int count,
                              const std::string& keepAs) {
    // The layout is brought up to date first, since both the drawn frame and the rectangles
    // measured below depend on it. A missing star object gives an empty result, which fails the
    // comparison with an expected row.
    platform::CanvasLayout::Update();
    const testing::Pixels frame = testing::DrawFrame(*presenter, null, keepAs);
    std::vector<bool> gold;
    for (int i = 0; i < count; ++i) {
      GameObject* star = Find(w, row + "/Star" + std::to_string(i));
      if (!star) return {};
      const ScreenRect r = star->GetComponent<platform::RectTransform>()->WorldRect();
      const int x0 = static_cast<int>(r.x);
      // The rectangle's y runs up from the bottom and the picture's rows run down from the top, so
      // the star's top edge becomes the first row. In a picture 1000 high, a star at y 200 with
      // height 50 starts at row 750.
      const int y0 = frame.Height() - static_cast<int>(r.y + r.h);
      const int inStar = frame.Count(x0, y0, x0 + static_cast<int>(r.w), y0 + static_cast<int>(r.h),
                                     testing::Gold);
      // A five-pointed star fills a little under half of its box.
      gold.push_back(inStar > static_cast<int>(r.w * r.h * 0.25f));
    }
    return gold;
  }

  // Declared first and so destroyed last, after the presenter and the levels that were used with
  // it.
  platform::Engine engine{TC_DATA_DIR};
  platform::ScopedMemoryPreferences prefs;
  platform::NullRenderer null;
  std::unique_ptr<platform::Presenter> presenter;
  WindowsManager* manager = nullptr;
  std::map<int32_t, std::unique_ptr<LevelTemplate>> levels;
  std::optional<ChallengeTrailsEventDesc> trail;
};

TEST_F(ShippedLevelWindowsTest, TheStarsAreDrawnOnTheLevelsRowForBothKindsOfLevel) {
  struct Case {
    const char* name;
    std::vector<int32_t> thresholds;
    bool timedTrail;  // a timed-trail level while a timed trail runs
    int32_t stars;
  };
  const std::vector<Case> cases = {
      {"three, story level", {100, 200, 300}, false, 2},
      {"three, story level, none", {100, 200, 300}, false, 0},
      {"five, story level", {100, 200, 300, 400, 500}, false, 4},
      {"three, trail level", {100, 200, 300}, true, 3},
      {"five, trail level", {100, 200, 300, 400, 500}, true, 1},
  };
  // Each case takes a fresh index, so the level of the case before stays alive while its window
  // closes, and the kept pictures get names of their own.
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.thresholds.size());
    // A trail case needs both halves: the level's name starts with TCT and a timed trail is
    // running.
    Level(index, c.timedTrail ? "TCT_Level" : "Level", c.thresholds);
    TimedTrail(c.timedTrail);
    LevelResultsWindow* w = Results(index, c.stars);
    ASSERT_NE(w, nullptr);
    const std::string row = n == 3 ? "Panel/Stars3" : "Panel/Stars5";
    EXPECT_EQ(Find(*w, "Panel/Stars3")->ActiveSelf(), n == 3);
    EXPECT_EQ(Find(*w, "Panel/Stars5")->ActiveSelf(), n == 5);
    EXPECT_EQ(Find(*w, "Panel/Desc")->ActiveSelf(), !c.timedTrail);
    EXPECT_EQ(Find(*w, "Panel/DescTCT")->ActiveSelf(), c.timedTrail);
    // The stars light one after another once the window is up.
    Frames(150);
    // Stars light from the left: 4 of 5 gives true four times and then false.
    std::vector<bool> expected(static_cast<size_t>(n), false);
    for (int i = 0; i < c.stars; ++i) expected[static_cast<size_t>(i)] = true;
    EXPECT_EQ(GoldStars(*w, row, n, std::string("results-stars-") + std::to_string(index)), expected);
    // No text says the stars instead.
    for (platform::Text* t : w->GetGameObject().GetComponentsInChildren<platform::Text>()) {
      EXPECT_EQ(t->GetText().find("Stars"), std::string::npos) << t->GetText();
    }
    w->Close();
    // One second for the closed window to go before the next case opens its own.
    Frames(60);
    ++index;
  }
}

// Before play: the saved stars on the level's row, and the description of the level's kind;
// the window's opening and going are funnel milestones.
TEST_F(ShippedLevelWindowsTest, PreLevelShowsTheSavedStarsAndTheDescriptionOfTheLevelsKind) {
  int32_t saved = 0;
  // The handler reads saved by reference, so each case sets the variable before Init and needs no
  // new subscription.
  EventManager::Subscribe<SyncLevelStats>(this, &saved, [&](SyncLevelStats& r) { r.levelStats.stars = saved; });
  Recorder<EvMilestoneAchieved> milestones;
  struct Case {
    const char* name;
    std::vector<int32_t> thresholds;
    bool timedTrail;
    int32_t stars;
  };
  const std::vector<Case> cases = {
      {"three, story level", {100, 200, 300}, false, 1},
      {"five, story level", {100, 200, 300, 400, 500}, false, 3},
      {"three, trail level", {100, 200, 300}, true, 0},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that front is this window's opening and back its closing.
    milestones.events.clear();
    const int n = static_cast<int>(c.thresholds.size());
    Level(index, c.timedTrail ? "TCT_Level" : "Level", c.thresholds);
    TimedTrail(c.timedTrail);
    saved = c.stars;
    auto* w = Open<PreLevelWindow>(WindowID::PreLevel);
    ASSERT_NE(w, nullptr);
    w->Init(LevelWindowContext{LevelId(CaseId::KZQ, index)});
    UntilOpened(*w);
    ASSERT_FALSE(milestones.events.empty());
    // The milestone counts levels from 1 with three digits: index 0 gives
    // KZQ-001_window_PreLevel_opened.
    EXPECT_EQ(milestones.events.front().name, "KZQ-" + Format("{0:D3}", index + 1) + "_window_PreLevel_opened");
    EXPECT_EQ(Find(*w, "Panel/Desc")->ActiveSelf(), !c.timedTrail);
    EXPECT_EQ(Find(*w, "Panel/DescTCT")->ActiveSelf(), c.timedTrail);
    // The star rows lie under Panel/Desc, which is hidden for a trail level, so there is no row to
    // compare there.
    if (!c.timedTrail) {
      const std::string row = n == 3 ? "Panel/Desc/Stars3" : "Panel/Desc/Stars5";
      EXPECT_EQ(Find(*w, "Panel/Desc/Stars3")->ActiveSelf(), n == 3);
      EXPECT_EQ(Find(*w, "Panel/Desc/Stars5")->ActiveSelf(), n == 5);
      std::vector<bool> expected(static_cast<size_t>(n), false);
      for (int i = 0; i < c.stars; ++i) expected[static_cast<size_t>(i)] = true;
      EXPECT_EQ(GoldStars(*w, row, n, "prelevel-stars-" + std::to_string(index)), expected);
    }
    w->Close();
    Frames(60);
    EXPECT_EQ(milestones.events.back().name,
              "KZQ-" + Format("{0:D3}", index + 1) + "_window_PreLevel_closed");
    ++index;
  }
}

// The trail's reward window is a reward box too: the tier's skin, a tap on the box opens it and
// shows Take, which takes the rewards and closes the window.
TEST_F(ShippedLevelWindowsTest, TheTrailsRewardBoxOpensAndIsTakenWithTaps) {
  ChallengeTrailsRewardDesc tier;
  tier.isGoldenReward = true;
  tier.rewards = {{ConsumableType::Coins, 100}, {ConsumableType::Life, 2}};
  tier.rewardDesc = "trail_reward_first";
  // The window receives a pointer to the local tier, which stays alive for all the frames this
  // test runs.
  EventManager::Subscribe<SyncCTRewardForGranting>(this, &tier, [&](SyncCTRewardForGranting& r) {
    r.hasReward = true;
    r.reward = &tier;
  });
  Recorder<EvUpdateLocalDelta> released;
  EventManager::Subscribe<SyncGrantChallengeTrailsRewards>(this, &released,
                                                           [&](SyncGrantChallengeTrailsRewards& r) {
                                                             // Grants exactly the two rewards of the tier, so the
                                                             // counts of reward views and of released deltas
                                                             // below can both be checked against 2.
                                                             r.granted = tier.rewards;
                                                           });
  auto* w = Open<ChallengeTrailsRewardWindow>(WindowID::ChallengeTrailsReward);
  ASSERT_NE(w, nullptr);
  w->Init(ChallengeTrailsRewardContext{CaseId::CT_CT001, 1700000000});
  UntilOpened(*w);
  Frames(40);
  auto* skeleton = Find(*w, "Panel/Box/Skeleton")->GetComponent<platform::SkeletonGraphic>();
  ASSERT_TRUE(skeleton && skeleton->GetSkeleton());
  EXPECT_EQ(skeleton->GetSkeleton()->SkinName(), RewardBoxSettings::Shared().goldenBoxSkinName);
  // Take must be hidden before the tap, otherwise the rewards could be taken from a closed box.
  EXPECT_FALSE(Find(*w, "Panel/Take")->ActiveSelf());
  ASSERT_TRUE(platform::TapDriver(engine).Tap(Find(*w, "Panel/Box")));
  EXPECT_EQ(w->CurrentState(), RewardBoxWindow::State::Opened);
  EXPECT_EQ(w->BoxView()->RewardViews().size(), 2u);
  EXPECT_FALSE(Find(*w, "Panel/Hint")->ActiveSelf());
  const platform::TapPoint take = platform::TapDriver(engine).Tap(Find(*w, "Panel/Take"));
  ASSERT_TRUE(take) << take.Reason();
  Frames(60);
  EXPECT_EQ(platform::FindObjectOfType<ChallengeTrailsRewardWindow>(), nullptr);
  // One delta for each reward, coins and lives, released by the time the window has gone.
  EXPECT_EQ(released.size(), 2u);
}

TEST_F(ShippedLevelWindowsTest, ShareOpensTheSharingFlowWhenThePlayerClimbed) {
  // The board is asked whether the player climbed, so its answer is set before the results open.
  // placeUp stays false throughout, and the new high score alone has to bring up the button.
  Level(0, "Level", {100, 200, 300});
  // Not connected to the social network: the way to connect opens.
  ScriptedBoard::newHiscore = true;
  LevelResultsWindow* w = Results(0, 3, true);
  ASSERT_NE(w, nullptr);
  GameObject* share = Find(*w, "Panel/Share");
  ASSERT_TRUE(share && share->ActiveInHierarchy());
  // On the window, clear of the title beside it.
  platform::CanvasLayout::Update();
  const ScreenRect shareRect = share->GetComponent<platform::RectTransform>()->WorldRect();
  const ScreenRect panel = Find(*w, "Panel")->GetComponent<platform::RectTransform>()->WorldRect();
  EXPECT_TRUE(shareRect.x >= panel.x && shareRect.x + shareRect.w <= panel.x + panel.w);
  testing::DrawFrame(*presenter, null, "results-share");
  Recorder<EvFacebookShareLink> shared;
  Recorder<EvTrackShareComplete> tracked;
  const platform::TapPoint tap = platform::TapDriver(engine).Tap(share);
  ASSERT_TRUE(tap) << tap.Reason();
  Frames(60);
  // The tap must have put another window over the results. It is closed again so that the same
  // share button can be reached by the second tap.
  SyncGetTopWindow top;
  ASSERT_NE(EventManager::SyncBroadcast(top).window, nullptr);
  EXPECT_EQ(top.window->id, WindowID::FacebookConnectToShareWindow);
  EXPECT_TRUE(shared.events.empty());
  top.window->Close();
  Frames(60);

  // Connected: the link of the kind of climb goes out, and its completion is tracked.
  EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &shared, [](SyncNimbrelLoginStatus& r) {
    r.status = NimbrelLoginStatus::Social;
  });
  ASSERT_TRUE(platform::TapDriver(engine).Tap(share));
  // Exactly one link after two taps, since the first tap led to the connect window and sent
  // nothing.
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_NE(shared.events[0].link.find("level_score_up"), std::string::npos) << shared.events[0].link;
  // Running the callback by hand plays the part of a completed share; the tracking event is
  // expected from it and not from the tap.
  shared.events[0].callBack();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked.events[0].reason, "LevelScoreUp");
  EXPECT_EQ(tracked.events[0].location, "Level Results Screen KZQ-001");
  w->Close();
  Frames(60);

  // Neither a better place nor a best score: no share is offered.
  ScriptedBoard::newHiscore = false;
  LevelResultsWindow* plain = Results(0, 1, true);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(Find(*plain, "Panel/Share")->ActiveSelf());
}

// Continuing out of the results asks for an interstitial: shown when one is ready and the
// player has bought nothing; one that loads only once the next level is under way is not shown.
TEST_F(ShippedLevelWindowsTest, ContinueShowsAnInterstitialWhenTheAdRulesAllowItAndNeverInALevel) {
  platform::FakeAdMediation ads;
  // The fake lives on this test's stack, so the mediation it replaces is kept and put back at the
  // end.
  platform::IAdMediation* previous = platform::IAdMediation::SetCurrent(&ads);
  GameObject* adObject = GameObject::Create("Ads");
  adObject->AddComponent<AdMediationController>();
  adObject->AddComponent<AdManager>();
  Frames(2);
  // The controller and the manager get two frames to start before the mediation reports that it is
  // initialised, and two more to react to that.
  ads.FinishInitialize();
  Frames(2);
  Level(0, "Level", {100, 200, 300});
  bool levelExists = false;
  // Answers whether a level is under way. It stays false while the results are continued and turns
  // true for the late load at the end.
  EventManager::Subscribe<SyncLevelTime>(this, &ads, [&](SyncLevelTime& r) { r.success = levelExists; });
  struct Case {
    const char* name;
    bool ready;
    bool paid;
    int shown;
  };
  // The case that is not ready has to be last: its continue leaves a request without an ad, and
  // the part after the loop loads that ad.
  for (const Case& c : {Case{"ready", true, false, 1}, Case{"ready, a paying player", true, true, 0},
                        Case{"not ready", false, false, 0}}) {
    SCOPED_TRACE(c.name);
    ads.shows.clear();
    ads.ready[platform::AdUnit::Interstitial] = c.ready;
    prefs->SetInt("IapPurchased", c.paid ? 1 : 0);
    LevelResultsWindow* w = Results(0, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ads.shows[platform::AdUnit::Interstitial], 0) << "nothing before the player continues";
    const platform::TapPoint tap = platform::TapDriver(engine).Tap(Find(*w, "Panel/Continue"));
    ASSERT_TRUE(tap) << tap.Reason();
    Frames(30);
    EXPECT_EQ(ads.shows[platform::AdUnit::Interstitial], c.shown);
  }
  // The one asked for last loads while the next level is under way: it waits for another time.
  levelExists = true;
  ads.Loaded(platform::AdUnit::Interstitial);
  Frames(10);
  // The counts were last cleared at the start of the final case, so this 0 covers its continue as
  // well as the late load.
  EXPECT_EQ(ads.shows[platform::AdUnit::Interstitial], 0);
  platform::IAdMediation::SetCurrent(previous);
}

TEST_F(ShippedLevelWindowsTest, APriceSitsBesideItsCurrencyIconInsideItsWindow) {
  GameConfig config;
  config.keyPriceInCoins = 20;
  config.refillTimerCoinsPrice = 1500;
  GameConfigController controller(config);
  // The controller is local to the test, so the previous one is restored before it goes out of
  // scope.
  auto* previous = GameConfigController::SetCurrent(&controller);
  struct Case {
    WindowID id;
    const char* amount;
    const char* icon;
    std::function<void(Window&)> price;  // sets the price as the window's own code does
    const char* shown;
  };
  // The key price is multiplied by the number of keys missing: 2147483647 * 20 = 42949672940,
  // which does not fit in 32 bits and also gives the longest number to lay out. The 1500 comes
  // straight from the configuration, the 150 through the button's own setter.
  const Case cases[] = {
      {WindowID::NoKeys, "Panel/Price/Amount", "Panel/Price/Coin",
       [](Window& w) { dynamic_cast<NotEnoughKeysWindow&>(w).Init(2147483647); }, "42949672940"},
      {WindowID::OutOfTime, "Panel/Price/Amount", "Panel/Price/Coin", [](Window&) {}, "1500"},
      {WindowID::UnlockChapter, "Panel/Buy/Price/Amount", "Panel/Buy/Price/Key",
       [](Window& w) { Find(w, "Panel/Buy")->GetComponent<UnlockChapter>()->SetText("150"); }, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.id));
    auto* w = Open<Window>(c.id);
    ASSERT_NE(w, nullptr);
    c.price(*w);
    UntilOpened(*w);
    platform::CanvasLayout::Update();
    GameObject* amount = Find(*w, c.amount);
    GameObject* icon = Find(*w, c.icon);
    GameObject* panel = Find(*w, "Panel");
    ASSERT_TRUE(amount && icon && panel);
    auto* text = amount->GetComponent<platform::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), c.shown);
    const auto* amountRect = amount->GetComponent<platform::RectTransform>();
    const ScreenRect a = amountRect->WorldRect();
    const ScreenRect i = icon->GetComponent<platform::RectTransform>()->WorldRect();
    const ScreenRect p = panel->GetComponent<platform::RectTransform>()->WorldRect();
    // PreferredSize with a huge width gives the length of the text on one line in local units, and
    // the world scale brings it to the units of the box. A text 200 wide at scale 0.5 needs 100,
    // so a box of 99.5 still passes.
    EXPECT_GE(a.w + 0.5f, text->PreferredSize(1e6f).x * amountRect->WorldScale().x) << "the number fits its box";
    // Either order is accepted, icon first or number first, as long as the two do not overlap
    // horizontally.
    EXPECT_TRUE(a.x + a.w <= i.x || i.x + i.w <= a.x) << "the number and its icon side by side";
    for (const ScreenRect& r : {a, i}) {
      EXPECT_TRUE(r.x >= p.x && r.x + r.w <= p.x + p.w && r.y >= p.y && r.y + r.h <= p.y + p.h)
          << "inside the window";
    }
    w->Close();
    Frames(60);
  }
  GameConfigController::SetCurrent(previous);
}

}  // namespace
}  // namespace tc
