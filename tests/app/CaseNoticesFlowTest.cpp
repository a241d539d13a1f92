#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PresentedShellWorld.h"
#include "app/Headless.h"
#include "app/HeadlessPlay.h"
#include "platform/engine/Random.h"
#include "ui/Window.h"

namespace tc {
namespace {

// A new player plays the shipped game on from the tutorial case, doing what each tutorial step
// asks: the tutorial case's end announces the next case, and once the player has seen the shop
// hint a case that is open to buy is announced on the map, each once.
class CaseNoticesFlowTest : public testing::PresentedShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<EvWindowOpened>(this, this);
    platform::Random::SetCurrent(previousRandom_);
    PresentedShellWorld::TearDown();
  }

  platform::Random random_{1};
  platform::Random* previousRandom_ = platform::Random::SetCurrent(&random_);
};

TEST_F(CaseNoticesFlowTest, BothCaseNoticesOpenOnceOnTheWayIntoTheSecondCase) {
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  Boot();
  if (HasFatalFailure()) return;
  Present();
  tutorialsAway.reset();
  std::map<WindowID, int> opened;
  EventManager::Subscribe<EvWindowOpened>(this, this, [&](const EvWindowOpened& e) { ++opened[e.id]; });
  HeadlessOptions options;
  options.playLevels = 8;  // the tutorial case, then the second case's first two levels
  options.tutorials = "tap";
  ::testing::internal::CaptureStdout();
  const int code = PlayLevels(*engine, options, {});
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0) << out;
  // What opened, for a failure's message.
  std::string windows;
  for (const auto& [id, n] : opened) windows += ToString(id) + " " + std::to_string(n) + "\n";
  EXPECT_EQ(opened[WindowID::CaseUnlocked], 1) << windows;
  EXPECT_GE(opened[WindowID::SelectCase], 1) << "the story goes on into case selection";
  EXPECT_EQ(opened[WindowID::NewCaseNotification], 1) << windows << out;
  EXPECT_FALSE(timeline.Contains("no window opened for case selection"));
}

}  // namespace
}  // namespace tc
