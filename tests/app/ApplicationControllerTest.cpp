/*
 * Drives the application's loading flow from start to finish: start-up, restarts, chapter
 * switches, fatal errors and the back key. A test boots the shell, broadcasts an event, runs
 * frames by hand and then checks the recorded timeline, the loaded scenes and the two input locks.
 * Loading is spread over frames, so the end of a load can be checked only after enough of them
 * have run. The timeline keeps growing during a test, which is why several tests clear it just
 * before the step they count or order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ShellWorld.h"
#include "platform/engine/Input.h"
#include "platform/engine/Physics.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/Executor.h"
#include "ui/CommonWindows.h"
#include "ui/windows/UserActions.h"
#include "ui/Window.h"

namespace tc {
namespace {

using platform::LoadSceneMode;
using platform::SceneManager;
using testing::ShellWorld;

class ApplicationControllerTest : public ShellWorld {
 protected:
  // Looks up a window of the given type and opens nothing; a null result is how the tests tell
  // that the window is not there.
  template <class W>
  static W* OpenWindow() {
    return platform::FindObjectOfType<W>();
  }
  // Only sends the request; the scenes load over the frames that follow. Chapters count from zero
  // while milestones count from one: chapter 0 of TUT is reported as TUT01 and chapter 5 as TUT06.
  void SwitchChapter(CaseId caseId, uint8_t chapter) {
    EventManager::Broadcast(EvSwitchChapter{caseId, chapter});
  }
  // Until the executor has gone quiet: the fader hidden and both locks free for a while.
  void Settle(int frames = 240) { Frames(frames); }
  // Until the flow hands the input back, as a player waits: the story before the first level
  // plays its own fades first.
  void SettleUntilUnlocked(int limit = 1200) {
    // Runs the usual 240 frames first, then up to 1200 single frames, stopping at the first one
    // that finds the input free. Reaching the limit is not an error here, so callers check the
    // result themselves.
    Settle();
    for (int i = 0; i < limit && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
  }
  SyncLoadedChapter LoadedChapter() {
    SyncLoadedChapter r;
    return EventManager::SyncBroadcast(r);
  }
};

TEST_F(ApplicationControllerTest, StartUpFollowsTheRoadToTheMainMenu) {
  BootToMainMenu();
  // The locks go on before the fader shows and come off only after it hides, so the player cannot
  // act on a half-loaded menu. The milestone follows the release of both locks.
  timeline.ExpectInOrder({
      "milestone application_started",
      "PlayerInputLocked on",
      "ButtonBackLocked on",
      "ui ScreenFader show",
      "view shown",
      "load MainMenu",
      "view hidden",
      "ui ScreenFader hide",
      "PlayerInputLocked off",
      "ButtonBackLocked off",
      "milestone main_menu_opened",
      "point timeElapLoad Initial Loading over",
  });
  // Checked apart from the list above because only its place before a hiding of the view is fixed,
  // not its place among the other steps.
  timeline.ExpectInOrder({"sdk open", "view hidden"});
  EXPECT_EQ(timeline.Count("milestone application_started"), 1);
  EXPECT_EQ(Loaded("MainMenu"), 1);
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  EXPECT_FALSE(Locked(Mode::ButtonBackLocked));
  EXPECT_GT(app->ApplicationLoadingTime(), 0.f);
  SyncApplicationLoadingTime time;
  // The time can be had from the controller or by a synchronous request, and both must give the
  // same value.
  EXPECT_EQ(EventManager::SyncBroadcast(time).value, app->ApplicationLoadingTime());
  EXPECT_EQ(platform::GameServices::Instance().AuthenticateCount(), 1);
  EXPECT_EQ(OpenWindow<NewVersionWindow>(), nullptr);
}

// The menu scene may load while the service is silent, but the loading view must stay up, the
// input locked and the loading time at zero until the service has answered.
TEST_F(ApplicationControllerTest, TheMainMenuWaitsForThePublishingService) {
  service.stalled = true;
  Boot();
  Frames(120);
  EXPECT_EQ(Loaded("MainMenu"), 1);
  EXPECT_EQ(timeline.Count("view hidden"), 1);  // only the one at creation
  EXPECT_EQ(timeline.Count("milestone main_menu_opened"), 0);
  SyncApplicationLoadingTime time;
  EXPECT_EQ(EventManager::SyncBroadcast(time).value, 0.f);
  EXPECT_TRUE(Locked(Mode::PlayerInputLocked));

  service.stalled = false;
  // The awaited answers are delivered by hand, one message at a time; the flow then has 60 frames
  // to hide the view and report the menu.
  platform::Nimbrel::Instance().ReceiveMessage("PrivacyPolicyStatus", "true");
  for (const char* m : {"ConfigUpdated", "NimbrelGameDataAvailable", "UserDataAvailable"}) {
    platform::Nimbrel::Instance().ReceiveMessage(m, "{}");
  }
  Frames(60);
  timeline.ExpectInOrder({"sdk open", "view hidden", "milestone main_menu_opened"});
}

TEST_F(ApplicationControllerTest, AStalledStartEndsInTheErrorWindowAfterThirtySeconds) {
  service.stalled = true;
  Boot();
  // Steps of a quarter second bracket the limit: 4 * 29 frames make 29 seconds, still without an
  // error, and the 8 frames below bring the total to 31 seconds, past the thirty.
  Frames(4 * 29, 0.25f);
  EXPECT_EQ(timeline.Count("fatal OnServerConnectionError"), 0);
  Frames(8, 0.25f);
  EXPECT_EQ(timeline.Count("fatal OnServerConnectionError"), 1);
  EXPECT_TRUE(timeline.Contains("ApplicationController.FatalErrorHappened: OnServerConnectionError"));
  auto* window = OpenWindow<ErrorWindow>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Code(), ErrorCode::OnServerConnectionError);
  // The error must free both locks, or the player could not use the window that has just opened.
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  EXPECT_FALSE(Locked(Mode::ButtonBackLocked));
  EXPECT_EQ(timeline.Count("milestone main_menu_opened"), 0);
}

TEST_F(ApplicationControllerTest, TheUpdatePromptShowsOncePerVersionOrAlwaysWhenRequired) {
  struct Case {
    const char* name;
    bool available;
    bool required;
    // One entry per start of the application, in order: {true, false} means that the first start
    // shows the prompt and the second does not, because the first left its mark in the
    // preferences.
    std::vector<bool> shownPerStart;
  };
  const Case cases[] = {
      {"available", true, false, {true, false}},
      {"required", false, true, {true, true}},
      {"none", false, false, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks outlive a start on purpose, so they are wiped between cases; otherwise the "available"
    // case would leave its mark for the ones after it.
    prefs->DeleteAll();
    prefs->SetInt("UpdateNotificationWasShown0.0.1-other", 1);  // another version's mark
    GameConfig updated = TestConfig();
    updated.isUpdateAvailable = c.available;
    updated.isUpdateRequired = c.required;
    ScopedGameConfig scoped(updated);
    for (bool expected : c.shownPerStart) {
      timeline.entries.clear();
      BootToMainMenu();
      EXPECT_EQ(OpenWindow<NewVersionWindow>() != nullptr, expected);
    }
    // A required update stores the mark as well, although the mark does not keep its prompt from
    // showing again.
    EXPECT_EQ(ApplicationController::WasUpdateAvaialbleWasShown(), c.available || c.required);
  }
}

TEST_F(ApplicationControllerTest, RestartUnloadsEveryAdditiveSceneButTheLevelEditor) {
  BootToMainMenu();
  // Two additive scenes of one object each are enough: one that a restart has to unload and the
  // one it has to keep.
  engine->PutData("scenes/LevelEditor.json", R"({"objects": [{"name": "Editor"}]})");
  engine->PutData("scenes/Extra.json", R"({"objects": [{"name": "Extra"}]})");
  ASSERT_TRUE(SceneManager::LoadScene("LevelEditor", LoadSceneMode::Additive));
  ASSERT_TRUE(SceneManager::LoadScene("Extra", LoadSceneMode::Additive));
  std::vector<float> progress;
  app->GetLoadingView()->onProgressChanged.AddListener(
      [&](const float& v) { progress.push_back(v); });
  // Start-up has already reported its milestone, so the zero count below holds only for entries
  // made after this point.
  timeline.entries.clear();

  EventManager::Broadcast(EvRestartApplication{false, WindowID::None});
  Settle();
  EXPECT_EQ(Loaded("Extra"), 0);
  EXPECT_EQ(Loaded("LevelEditor"), 1);
  EXPECT_EQ(Loaded("MainMenu"), 1);
  // The first value of the restart event decides whether the player's data is reset. It is false
  // here, so only the data request may reach the service; the next test sends true and expects the
  // reset.
  EXPECT_EQ(service.CountOf("resetData"), 0);
  EXPECT_EQ(service.CountOf("requestUserData"), 1);
  timeline.ExpectInOrder({"unload MainMenu", "unload Extra", "load MainMenu", "view hidden"});
  EXPECT_EQ(timeline.Count("milestone main_menu_opened"), 0);  // start-up only

  // Three scenes counted (the kept editor too) share 0.25 to 0.3 with the clean-up.
  for (float start : {0.25f, 0.2625f, 0.275f}) {
    // The range of 0.05 is cut into four equal steps of 0.0125: the scenes start at 0.25, 0.2625
    // and 0.275, and the clean-up at 0.2875. The comparison allows for float rounding.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [&](float v) { return std::abs(v - start) < 1e-5f; }))
        << start;
  }
  // Finds the highest progress reported below 0.3, where the clean-up's share ends. It may not
  // pass 0.2875, the start of that share; the small margin keeps a rounded 0.3 out of the search.
  float highestBeforeMenu = 0.f;
  for (float v : progress) {
    if (v < 0.3f - 1e-6f) highestBeforeMenu = std::max(highestBeforeMenu, v);
  }
  EXPECT_LE(highestBeforeMenu, 0.2875f + 1e-5f);
}

TEST_F(ApplicationControllerTest, ARestartAbandonsARunningChapterLoad) {
  BootToMainMenu();
  SwitchChapter(CaseId::TUT, 0);
  // Ten frames put the restart in the middle of the chapter load, before the game has started.
  Frames(10);
  EventManager::Broadcast(EvRestartApplication{true, WindowID::AppUpdateAvailable});
  Settle();
  EXPECT_EQ(timeline.Count("start game"), 0);
  EXPECT_EQ(Loaded("TUT_Levels_1") + Loaded("Game") + Loaded("TUT_Location_1"), 0);
  EXPECT_EQ(Loaded("MainMenu"), 1);
  // Searching for the data request from the reset onwards proves their order: a request made
  // earlier, at start-up, does not count.
  const auto reset = std::find(service.calls.begin(), service.calls.end(), "resetData");
  ASSERT_NE(reset, service.calls.end());
  EXPECT_NE(std::find(reset, service.calls.end(), "requestUserData"), service.calls.end());
  // The window named in the restart event is opened once the restart is through.
  EXPECT_NE(OpenWindow<NewVersionWindow>(), nullptr);
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
}

TEST_F(ApplicationControllerTest, AChapterSwitchLoadsItsScenesAndStartsTheGame) {
  struct Case {
    CaseId caseId;
    const char* levels;
    const char* trail;  // a trail's parts, loaded on top of the game scene; null: none
    const char* location;
    const char* milestone;
  };
  // Both cases use the same levels and location, so what tells them apart is the trail scene, the
  // milestone name and the chapter reported as loaded.
  const Case cases[] = {
      {CaseId::TUT, "TUT_Levels_1", nullptr, "TUT_Location_1", "TUT01"},
      {CaseId::CT_CT001, "TUT_Levels_1", "ChallengeTrailsGame", "TUT_Location_1", "CT_CT00101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milestone);
    BootToMainMenu();
    timeline.entries.clear();
    SwitchChapter(c.caseId, 0);
    SettleUntilUnlocked();
    const std::string m = c.milestone;
    std::vector<std::string> expected = {"milestone " + m + "_game_scene_loading_started", "unload MainMenu",
                                         std::string("load ") + c.levels, "load Game"};
    // The trail scene belongs between the game scene and the location, so it is added before the
    // remaining steps.
    if (c.trail) expected.push_back(std::string("load ") + c.trail);
    for (const std::string& e : {std::string("load ") + c.location,
                                 "milestone " + m + "_game_scene_loading_completed", std::string("start game"),
                                 std::string("view hidden")}) {
      expected.push_back(e);
    }
    timeline.ExpectInOrder(expected);
    EXPECT_EQ(timeline.Count("start game"), 1);
    EXPECT_EQ(Loaded("MainMenu"), 0);
    EXPECT_EQ(Loaded(c.levels) + Loaded("Game") + Loaded(c.location), 3);
    if (c.trail) {
      EXPECT_EQ(Loaded(c.trail), 1);
    }
    EXPECT_EQ(LoadedChapter().caseId, c.caseId);
    EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
    EXPECT_FALSE(Locked(Mode::ButtonBackLocked));
  }
}

// Unlike a restart, a second switch does not abandon the first: both chapters start, one after the
// other, and the first is unloaded again. Hence two starts and twice the usual number of frames.
TEST_F(ApplicationControllerTest, TwoSwitchesInARowLeaveOnlyTheSecondChapterLoaded) {
  BootToMainMenu();
  SwitchChapter(CaseId::TUT, 0);
  SwitchChapter(CaseId::RUV, 0);
  Settle(480);
  EXPECT_EQ(timeline.Count("start game"), 2);
  EXPECT_EQ(Loaded("Game"), 1);
  EXPECT_EQ(Loaded("RUV_Levels_1"), 1);
  EXPECT_EQ(Loaded("RUV_Location_1"), 1);
  EXPECT_EQ(Loaded("TUT_Levels_1") + Loaded("TUT_Location_1") + Loaded("MainMenu"), 0);
  EXPECT_EQ(LoadedChapter().caseId, CaseId::RUV);
}

TEST_F(ApplicationControllerTest, AMissingChapterReturnsToTheMainMenu) {
  BootToMainMenu();
  SwitchChapter(CaseId::RUV, 0);
  Settle();
  timeline.entries.clear();
  std::vector<std::string> tracked;
  EventManager::Subscribe<EvTrackError>(this, &tracked,
                                        [&](const EvTrackError& e) { tracked.push_back(e.message); });
  SwitchChapter(CaseId::TUT, 5);
  // The log entry and the tracked error are checked before any frame runs, so the missing chapter
  // has to be noticed within the broadcast itself.
  EXPECT_TRUE(timeline.Contains("Chapter desc not found for case TUT chapter 5"));
  EXPECT_EQ(tracked, std::vector<std::string>{"Chapter desc not found TUT 5"});
  Settle();
  // The running chapter is unloaded even though the requested one does not exist, so the main menu
  // is the only place left to go.
  timeline.ExpectInOrder({"milestone TUT06_game_scene_loading_started", "unload RUV_Levels_1",
                          "load MainMenu", "view hidden"});
  EXPECT_EQ(timeline.Count("start game"), 0);
  EXPECT_EQ(timeline.Count("milestone TUT06_game_scene_loading_completed"), 0);
  EXPECT_EQ(Loaded("MainMenu"), 1);
  EXPECT_EQ(Loaded("RUV_Levels_1") + Loaded("Game"), 0);
  EXPECT_EQ(LoadedChapter().caseId, CaseId::RUV);  // still the previous chapter
}

TEST_F(ApplicationControllerTest, TheLastPlayedChapterIsTheTutorialUntilTheRecordNamesOne) {
  BootToMainMenu();
  EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
  Settle();
  EXPECT_EQ(LoadedChapter().caseId, CaseId::TUT);
  EXPECT_EQ(Loaded("TUT_Levels_1"), 1);

  // From here on the test answers the request for the last played scene. The first broadcast ran
  // without this answer and led to the tutorial.
  EventManager::Subscribe<SyncLastLoadedStoryScene>(this, &timeline, [](SyncLastLoadedStoryScene& r) {
    r.caseId = CaseId::RUV;
    r.chapterId = 0;
  });
  EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
  Settle();
  EXPECT_EQ(LoadedChapter().caseId, CaseId::RUV);
  EXPECT_EQ(Loaded("RUV_Levels_1"), 1);
}

TEST_F(ApplicationControllerTest, TheBackKeyIsSentOnlyWhileNothingIsLocked) {
  BootToMainMenu();
  std::vector<std::string> frame;
  Mode lockInUpdate = Mode::None;
  // This handler can take a lock in the middle of a frame. As the key is sent after the update, a
  // lock taken here must already hold it back in the same frame.
  EventManager::Subscribe<EvUpdate>(this, &frame, [&](const EvUpdate&) {
    frame.push_back("update");
    if (lockInUpdate != Mode::None) EventManager::Broadcast(EvToggleMode{lockInUpdate, true});
  });
  EventManager::Subscribe<EvButtonUp>(this, &frame, [&](const EvButtonUp& e) {
    frame.push_back("button " + std::to_string(e.code));
  });
  struct Case {
    const char* name;
    Mode lockedBefore;
    Mode lockedInUpdate;
    bool sent;
  };
  const Case cases[] = {
      {"free", Mode::None, Mode::None, true},
      {"back key locked", Mode::ButtonBackLocked, Mode::None, false},
      {"input locked", Mode::PlayerInputLocked, Mode::None, false},
      {"back key locked in this frame", Mode::None, Mode::ButtonBackLocked, false},
      {"input locked in this frame", Mode::None, Mode::PlayerInputLocked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.lockedBefore != Mode::None) EventManager::Broadcast(EvToggleMode{c.lockedBefore, true});
    lockInUpdate = c.lockedInUpdate;
    frame.clear();
    // Press and release both fall into the next frame; the expected "button 27" is the code of the
    // escape key.
    engine->Input().KeyDown(platform::Input::kEscape);
    engine->Input().KeyUp(platform::Input::kEscape);
    Frames(1);
    lockInUpdate = Mode::None;
    if (c.sent) {
      EXPECT_EQ(frame, (std::vector<std::string>{"update", "button 27"}));
    } else {
      EXPECT_EQ(frame, std::vector<std::string>{"update"});
    }
    // A dropped release is not kept for later.
    for (Mode m : {Mode::ButtonBackLocked, Mode::PlayerInputLocked}) {
      // A reset frees the lock whatever the case did to it. The extra frame below then runs
      // unlocked, and a release that had been kept would show up in it.
      EventManager::Broadcast(EvResetMode{m});
    }
    frame.clear();
    Frames(1);
    EXPECT_EQ(frame, std::vector<std::string>{"update"});
  }
}

// The loading start clears the input lock and takes it again in one step: to the rest of the
// game the input stays locked from the start of the loading to its end.
TEST_F(ApplicationControllerTest, ALoadingStartKeepsTheInputLockedThroughItsReset) {
  BootToMainMenu();
  std::vector<bool> hitTriggersOnChange;
  // Samples the trigger setting at the moment of each change to the input lock, so even a brief
  // flip within one frame would be recorded.
  EventManager::Subscribe<EvModeChanged>(this, &hitTriggersOnChange, [&](const EvModeChanged& e) {
    if (e.mode == Mode::PlayerInputLocked) {
      hitTriggersOnChange.push_back(platform::Physics::queriesHitTriggers);
    }
  });
  timeline.entries.clear();
  SwitchChapter(CaseId::TUT, 0);
  ASSERT_TRUE(Locked(Mode::PlayerInputLocked)) << "the loading start locks at once";
  Executor waiter("Waiter");
  // The waiter starts while the input is locked and goes on as soon as it finds it free. If the
  // reset let the lock go for a moment, it would be released before the scenes were loaded.
  waiter.AddCommand(std::make_unique<CmdWaitLockMode>(Mode::PlayerInputLocked, false));
  waiter.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { timeline.Add("waiter released"); }));
  SettleUntilUnlocked();
  ASSERT_EQ(timeline.Count("waiter released"), 1) << timeline.Dump();
  timeline.ExpectInOrder({"load TUT_Levels_1", "view hidden", "PlayerInputLocked off",
                          "waiter released"});
  // Locked at the start and again after the reset (counted from zero), released once.
  timeline.ExpectInOrder({"PlayerInputLocked on", "unload MainMenu", "PlayerInputLocked on",
                          "load TUT_Levels_1"});
  EXPECT_EQ(timeline.Count("PlayerInputLocked off"), 1) << timeline.Dump();
  // Three changes are expected: locked at the start, locked again after the reset, and released at
  // the end, which alone turns trigger hits back on.
  EXPECT_EQ(hitTriggersOnChange, (std::vector<bool>{false, false, true}))
      << "taps ignore trigger volumes throughout: no flicker in between";
  EventManager::Unsubscribe<EvModeChanged>(this, &hitTriggersOnChange);
}

TEST_F(ApplicationControllerTest, AFatalErrorDropsTheFlowAndOpensTheErrorWindow) {
  BootToMainMenu();
  SwitchChapter(CaseId::TUT, 0);
  // Runs frame by frame until the levels scene is loaded, so that the error strikes halfway
  // through. The assertion after the loop catches a load that never got there within 120 frames.
  for (int i = 0; i < 120 && timeline.Count("load TUT_Levels_1") == 0; ++i) Frames(1);
  ASSERT_EQ(timeline.Count("load TUT_Levels_1"), 1);
  // Locks held several times over still end at zero.
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, true});
  EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::AssetBundleNetworkError});
  // No frame has run since the broadcast: the log entry, both freed locks and the window must all
  // be there when it returns.
  EXPECT_TRUE(timeline.Contains("ApplicationController.FatalErrorHappened: AssetBundleNetworkError"));
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  EXPECT_FALSE(Locked(Mode::ButtonBackLocked));
  auto* window = OpenWindow<ErrorWindow>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Code(), ErrorCode::AssetBundleNetworkError);
  // Gives the dropped load ample time to show itself; neither the start of the game nor the
  // completed milestone may still arrive.
  Settle();
  EXPECT_EQ(timeline.Count("start game"), 0);
  EXPECT_EQ(timeline.Count("milestone TUT01_game_scene_loading_completed"), 0);
  EXPECT_TRUE(app->GetLoadingView()->GetGameObject().ActiveSelf());  // left as it was

  // The window's restart button starts over from the loading screen.
  window->GetGameObject().GetComponent<UserActions>()->RestartApplication();
  Settle();
  EXPECT_EQ(Loaded("MainMenu"), 1);
  EXPECT_FALSE(app->GetLoadingView()->GetGameObject().ActiveSelf());
}

TEST_F(ApplicationControllerTest, WithoutTheServiceControllerItsStepsAreSkipped) {
  Boot();
  // The controller is removed right after the boot, before this test runs any frames, so start-up
  // has to manage without it.
  platform::Destroy(platform::FindObjectOfType<NimbrelSDKController>(true));
  Frames(120);
  EXPECT_TRUE(timeline.Contains("no NimbrelSDKController loaded"));
  EXPECT_EQ(timeline.Count("milestone main_menu_opened"), 1);
  // Even a restart that asks for a data reset must reach the menu and free the input when there is
  // no controller to carry the reset out.
  EventManager::Broadcast(EvRestartApplication{true, WindowID::None});
  Settle();
  EXPECT_EQ(Loaded("MainMenu"), 1);
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
}

}  // namespace
}  // namespace tc
