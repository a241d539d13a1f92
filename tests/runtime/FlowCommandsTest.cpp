/*
 * Runs the move, camera and sound commands through a real executor on a controlled clock. After
 * the command under test an action that counts is usually queued, so the counter shows whether the
 * flow moved on and when. The move tests use a small tile whose flight belongs to the tile and not
 * to the command, which decides what happens when a command is cleared in mid-air.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/TestWav.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/AudioEvents.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/ClockWorld.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdMoveTile.h"
#include "runtime/CmdPlaySound.h"
#include "runtime/CmdSetupCamera.h"
#include "runtime/Executor.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Vector3;
using Ease = EasingFunction::Ease;

// A tile that flies the way the field's tiles do: a Bézier flight on the choreography clock.
class FlyingTile : public ITileMover {
 public:
  explicit FlyingTile(platform::Transform& transform) : transform_(transform) {}

  void MoveTo(bool skipChoreographies, Vector3 mid, Vector3 destination, Vector3 targetScale,
              const TrajectoryParameters& parameters, std::function<void()> onMove) override {
    ++moves;
    // Ends any earlier flight before a new one starts on the same transform. It comes before the
    // skip check, so a skipped move leaves no flight behind.
    flight.reset();
    // Reports inside the call and leaves the transform alone, so the command completes within its
    // own Execute.
    if (skipChoreographies) {
      if (onMove) onMove();
      return;
    }
    flight = std::make_unique<BezierTrajectory>(TimerType::GameChoreographyGraphic, transform_,
                                                mid, destination, targetScale, parameters, 0,
                                                std::move(onMove));
  }

  // Ties the mover's life to its game object, so that the move command can notice a destroyed tile
  // without calling MoveTo.
  LifeToken MoverLife() const override { return transform_.GetGameObject().Life(); }

  int moves = 0;
  std::unique_ptr<BezierTrajectory> flight;

 private:
  platform::Transform& transform_;
};

class FlowCommandsTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    // The engine has to exist before game objects are created in it.
    engine.emplace();
    tileObject = GameObject::Create("Tile");
    tile.emplace(tileObject->GetTransform());
  }
  void TearDown() override {
    // Takes things down in reverse order of use: commands refer to the tile, and the tile's flight
    // refers to a transform that belongs to the engine's objects.
    executor.ClearCommands();
    tile.reset();
    engine.reset();
    ClockWorld::TearDown();
  }
  // Queues the move and then an action that counts, so movedOn becomes 1 only after the move has
  // completed. The flight lasts 300 and passes by way of x = 1 to x = 2.
  void QueueMove(bool skip) {
    executor.AddCommand(std::make_unique<CmdMoveTile>(
        *tile, skip, Vector3{1.f, 2.f, 0.f}, Vector3{2.f, 0.f, 0.f}, Vector3{0.5f, 0.5f, 1.f},
        TrajectoryParameters{300, Ease::EaseOutQuad, Ease::Linear}));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  }

  std::optional<platform::Engine> engine;
  GameObject* tileObject = nullptr;
  std::optional<FlyingTile> tile;
  Executor executor{"Test"};
  int movedOn = 0;
};

TEST_F(FlowCommandsTest, AMoveThatSkipsChoreographiesCompletesInsideExecuteWithoutFlying) {
  QueueMove(true);
  EXPECT_EQ(movedOn, 1);
  EXPECT_EQ(tile->flight, nullptr);
  // The tile is still at the origin: the command does not place it, but leaves that to the mover.
  EXPECT_EQ(tileObject->GetTransform().LocalPosition(), (Vector3{}));
}

TEST_F(FlowCommandsTest, AMoveCompletesWhenTheTileLandsOnTheChoreographyClock) {
  QueueMove(false);
  EXPECT_EQ(movedOn, 0);
  // Pausing the game clocks without the choreography ones leaves the flight going.
  Toggle(false, false);
  Frame(150);
  EXPECT_EQ(movedOn, 0);
  // Half way through the 300, EaseOutQuad has reached 1 - 0.5^2 = 0.75, so x is past the middle at
  // 1 but short of 2.
  EXPECT_GT(tileObject->GetTransform().LocalPosition().x, 1.f);
  EXPECT_LT(tileObject->GetTransform().LocalPosition().x, 2.f);
  Frame(300);
  EXPECT_EQ(movedOn, 1);
  EXPECT_EQ(tileObject->GetTransform().LocalPosition(), (Vector3{2.f, 0.f, 0.f}));
  EXPECT_EQ(tileObject->GetTransform().LocalScale(), (Vector3{0.5f, 0.5f, 1.f}));
}

TEST_F(FlowCommandsTest, AMoveClearedMidFlightLetsTheTileLandAndReportsToNobody) {
  QueueMove(false);
  Frame(100);
  // Drops the queued counter as well as the move. The flight lives on in the tile, so it still
  // lands, and its late callback must not restart anything.
  executor.ClearCommands();
  Frame(1000);
  EXPECT_EQ(movedOn, 0);
  EXPECT_EQ(tileObject->GetTransform().LocalPosition(), (Vector3{2.f, 0.f, 0.f}));
}

TEST_F(FlowCommandsTest, AMoveOfADestroyedTileWarnsAndMovesOn) {
  platform::LogCapture log;
  // Destroyed before the move is queued, so the command has to find out by itself and complete, or
  // the flow would hang.
  platform::Destroy(tileObject);
  QueueMove(false);
  EXPECT_EQ(movedOn, 1);
  EXPECT_EQ(tile->moves, 0) << "the tile is not asked";
  EXPECT_TRUE(log.Contains("the tile is gone"));
}

TEST_F(FlowCommandsTest, SetupCameraPlacesTheMainCameraOrWarnsWithoutOne) {
  platform::LogCapture log;
  // No camera exists yet, so the command can only warn. It must still complete, since the commands
  // added below would otherwise stay queued.
  executor.AddCommand(std::make_unique<CmdSetupCamera>(Vector3{1.f, 2.f, -10.f}, 7.5f));
  EXPECT_TRUE(log.Contains("no main camera")) << "and the flow goes on";

  auto* camera = GameObject::Create("Main Camera")->AddComponent<platform::Camera>();
  executor.AddCommand(std::make_unique<CmdSetupCamera>(Vector3{1.f, 2.f, -10.f}, 7.5f));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  EXPECT_EQ(movedOn, 1);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 7.5f);
  EXPECT_EQ(camera->GetTransform().Position(), (Vector3{1.f, 2.f, -10.f}));
}

// Notes the clip names in the order the play events arrive.
struct SoundProbe {
  std::vector<std::string> played;
  void OnPlaySound(const EvPlaySound& ev) { played.push_back(ev.clip.Name()); }
};

TEST_F(FlowCommandsTest, PlaySoundAsksForTheClipAndMovesOnAtOnce) {
  // The data is registered first so that loading the same path below finds it.
  engine->PutData("audio/tap.wav", testing::SilentWav(2.0));
  SoundProbe probe;
  EventManager::Subscribe<&SoundProbe::OnPlaySound>(&probe);
  executor.AddCommand(std::make_unique<CmdPlaySound>(AudioEvent{platform::AudioClip::Load("audio/tap.wav")}));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  EXPECT_EQ(probe.played, (std::vector<std::string>{"audio/tap.wav"}));
  EXPECT_EQ(movedOn, 1) << "it does not wait for the sound to end";
  // The subscription holds the address of a local variable, so it must end before the probe goes
  // out of scope.
  EventManager::Unsubscribe<&SoundProbe::OnPlaySound>(&probe);
}

}  // namespace
}  // namespace tc
