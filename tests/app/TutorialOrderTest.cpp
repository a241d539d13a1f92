#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PresentedShellWorld.h"
#include "app/Headless.h"
#include "app/HeadlessPlay.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/StoryEvents.h"
#include "platform/engine/Random.h"

namespace tc {
namespace {

// A new player plays the tutorial case's first levels the way the game ships, doing what each
// tutorial step asks: which tutorials come, and where, from the first map entry on.
class TutorialOrderTest : public testing::PresentedShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<EvTutorialStepActivated>(this, this);
    EventManager::Unsubscribe<EvTutorialCompleted>(this, this);
    EventManager::Unsubscribe<EvSetupLevel>(this, this);
    platform::Random::SetCurrent(previousRandom_);
    PresentedShellWorld::TearDown();
  }

  platform::Random random_{1};
  platform::Random* previousRandom_ = platform::Random::SetCurrent(&random_);
};

TEST_F(TutorialOrderTest, ANewPlayerMeetsEachTutorialOnceWhereItBelongsThroughTheFirstLevels) {
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  Boot();
  if (HasFatalFailure()) return;
  Present();  // holes and taps are placed on the laid-out screen
  // The tutorials are what this test is about.
  tutorialsAway.reset();
  std::vector<std::string> order;
  EventManager::Subscribe<EvTutorialStepActivated>(this, this, [&](const EvTutorialStepActivated& e) {
    SyncGameState state;
    order.push_back(e.trackingName + (EventManager::SyncBroadcast(state).isLocation ? " on the map" : ""));
  });
  EventManager::Subscribe<EvTutorialCompleted>(this, this, [&](const EvTutorialCompleted& e) {
    order.push_back("completed " + ToString(e.id));
  });
  EventManager::Subscribe<EvSetupLevel>(this, this, [&](const EvSetupLevel& e) {
    order.push_back("level " + ToString(e.id));
  });
  HeadlessOptions options;
  options.playLevels = 3;
  options.tutorials = "tap";
  ::testing::internal::CaptureStdout();
  const int code = PlayLevels(*engine, options, {});
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0) << out;
  const std::vector<std::string> expected = {
      "tutorial_Welcome_step_1 on the map",
      "completed Welcome",
      "tutorial_Pin_step_1 on the map",
      "completed Pin",
      "level TUT-001",
      "tutorial_DetectiveTiles_step_1",
      "completed DetectiveTiles",
      "tutorial_Combo_step_1",
      "completed Combo",
      "level TUT-002",
      "level TUT-003",
      "tutorial_LockedTile_step_1",
      "completed LockedTile",
  };
  EXPECT_EQ(order, expected) << out;
}

}  // namespace
}  // namespace tc
