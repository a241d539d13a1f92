#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/AppComponents.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/level/LocalConsumables.h"
#include "gameplay/profile/Consumables.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/TapDriver.h"
#include "ui/Window.h"
#include "runtime/PauseHandler.h"
#include "ui/windows/PowerUpButtons.h"

namespace tc {
namespace {

using testing::Recorder;

bool Overlap(const platform::ScreenRect& a, const platform::ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The gavel as a player uses it: its button in the level's bottom bar, its window over the
// level, a tap on a tile.
class GavelFlowTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
  }
  void TearDown() override {
    session.reset();
    GameDataWorld::TearDown();
  }
  bool FramesUntil(const std::function<bool()>& done, int limit = 1200) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
  static Window* GavelWindow() {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::Gavel && !w->GetGameObject().IsDestroyed()) return w;
    }
    return nullptr;
  }
  static platform::GameObject* Button(ConsumableType type) {
    for (PowerUpButtonController* b : platform::FindObjectsOfType<PowerUpButtonController>()) {
      if (b->type == type) return &b->GetGameObject();
    }
    return nullptr;
  }
  static platform::GameObject* GavelButton() { return Button(Consumables::Gavel); }

  std::unique_ptr<LevelSession> session;
  Recorder<EvLevelStarted> started;
  Recorder<EvTilesMatched> matched;
};

TEST_F(GavelFlowTest, TheButtonRaisesTheGavelWithItsHintAndATapOnATileBringsItDown) {
  LevelSession::Options options;
  options.levelData = testing::RowLevel(8, 100);
  session = std::make_unique<LevelSession>(std::move(options));
  std::string error;
  ASSERT_TRUE(session->Load(error)) << error;
  // Drawn as on a screen, so that taps find what they press.
  platform::NullRenderer screen;
  platform::Presenter presenter(*engine, &screen);
  session->Start();
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0 && GavelButton(); }));
  // The goal notice goes by itself; then the bar takes taps.
  ASSERT_TRUE(FramesUntil([] { return platform::FindTapPoint(GavelButton()).miss == platform::TapMiss::None; }));
  platform::TapDriver hand(*engine);
  const platform::TapPoint press = hand.Tap(GavelButton());
  ASSERT_TRUE(press) << press.Reason();
  ASSERT_TRUE(FramesUntil([] { return GavelWindow() && GavelWindow()->Opened(); }));
  EXPECT_FALSE(log.Contains("Window not found")) << "the gavel's window has a template";
  EXPECT_EQ(platform::FindObjectOfType<LocalConsumables>()->Balance(Consumables::Gavel), 2);

  // The hint lies clear of the field, so every tile can still be seen and tapped.
  platform::ScreenRect hint;
  platform::Transform* panel = GavelWindow()->GetTransform().Find("Panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(platform::DrawnRect(panel->GetGameObject(), hint));
  Tile* target = nullptr;
  for (Tile* t : platform::FindObjectOfType<Field>()->tiles) {
    platform::ScreenRect face;
    ASSERT_TRUE(platform::DrawnRect(t->GetGameObject(), face));
    EXPECT_FALSE(Overlap(hint, face)) << "the hint covers a tile";
    if (!target && !t->Blocked()) target = t;
  }
  ASSERT_NE(target, nullptr);
  const platform::TapPoint smash = hand.Tap(&target->GetGameObject());
  ASSERT_TRUE(smash) << smash.Reason();
  // The tile's animator shows it is about to be smashed.
  EXPECT_NE(target->GetTransform().Find("highlight"), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return matched.size() > 0; }));
  EXPECT_EQ(matched.back().reason, MatchReason::Gavel);
  EXPECT_TRUE(FramesUntil([] { return GavelWindow() == nullptr; })) << "the hint goes with the gavel";
}

// The time stop's button holds the level's clock: the timer shows it stopped while it holds,
// and not once the clock runs again.
TEST_F(GavelFlowTest, TheTimerShowsTheTimeStopWhileItHolds) {
  LevelSession::Options options;
  options.levelData = testing::RowLevel(8, 100);
  session = std::make_unique<LevelSession>(std::move(options));
  std::string error;
  ASSERT_TRUE(session->Load(error)) << error;
  platform::NullRenderer screen;
  platform::Presenter presenter(*engine, &screen);
  session->Start();
  const auto button = [] { return Button(Consumables::TimeStop); };
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0 && button(); }));
  ASSERT_TRUE(FramesUntil([&] { return platform::FindTapPoint(button()).miss == platform::TapMiss::None; }));
  PauseHandler* timer = platform::FindObjectOfType<PauseHandler>();
  ASSERT_NE(timer, nullptr) << "the level's timer watches the clocks";
  platform::Transform* stopped = timer->GetTransform().Find("Stopped");
  ASSERT_NE(stopped, nullptr);
  EXPECT_FALSE(stopped->GetGameObject().ActiveSelf());

  platform::TapDriver hand(*engine);
  const platform::TapPoint press = hand.Tap(button());
  ASSERT_TRUE(press) << press.Reason();
  EXPECT_TRUE(FramesUntil([&] { return stopped->GetGameObject().ActiveSelf(); }, 60)) << "shown stopped";
  // Ten seconds on, the clock runs again.
  EXPECT_TRUE(FramesUntil([&] { return !stopped->GetGameObject().ActiveSelf(); }, 60 * 12));
}

}  // namespace
}  // namespace tc
