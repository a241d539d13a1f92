/*
 * Checks the animation base class and what is built on it: straight and curved flights, the
 * controller that flies an object and then destroys it, and the integer counter. Frame(t) from the
 * clock fixture sets the time in milliseconds and ticks whatever is running, so each expected
 * value follows from elapsed time over duration, passed through an ease. That clock is separate
 * from the engine's own frame, which is what frees destroyed objects. The tests also fix what
 * happens on pausing, on disposing early and on losing the moved object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "runtime/AnimableBase.h"
#include "runtime/IntAnimation.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/ClockWorld.h"
#include "runtime/FlyController.h"
#include "runtime/LinearTrajectory.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Vector3;
using Ease = EasingFunction::Ease;

constexpr TimerType kClock = TimerType::GameGraphic;

// Records the progress of every Animate call.
class Recorder : public AnimableBase {
 public:
  Recorder(int32_t delay, int32_t duration, std::function<void()> onComplete)
      : AnimableBase(kClock, delay, duration, std::move(onComplete)) {}
  std::vector<float> progress;

 protected:
  void Animate(float p) override { progress.push_back(p); }
};

class TrajectoryTest : public testing::ClockWorld {
 protected:
  // The clock is set up before the engine and the object is created last, inside the running
  // engine; TearDown goes the other way round.
  void SetUp() override {
    ClockWorld::SetUp();
    engine.emplace();
    object = GameObject::Create("Tile");
  }
  void TearDown() override {
    engine.reset();
    ClockWorld::TearDown();
  }
  platform::Transform& Moved() { return object->GetTransform(); }

  std::optional<platform::Engine> engine;
  GameObject* object = nullptr;
  int completions = 0;
};

// Even with no duration, nothing is animated or completed in the constructor; the work waits for
// the first tick.
TEST_F(TrajectoryTest, ZeroDurationAnimatesToTheEndTwiceThenCompletesOnTheFirstTick) {
  // Filled in once the Recorder exists. The callback reads through it, which relies on completion
  // not happening during construction.
  std::vector<float>* seen = nullptr;
  Recorder anim(0, 0, [&] {
    ++completions;
    EXPECT_EQ(seen->size(), 2u) << "the callback comes after both Animate(1)";
  });
  seen = &anim.progress;
  EXPECT_TRUE(anim.progress.empty()) << "nothing at construction";
  Frame(16);
  EXPECT_EQ(anim.progress, (std::vector<float>{1.f, 1.f}));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(anim.Running());
  Frame(32);
  EXPECT_EQ(anim.progress.size(), 2u) << "no ticks after completion";
}

TEST_F(TrajectoryTest, AStartDelayHoldsProgressAtZeroThenItRises) {
  Recorder anim(100, 200, nullptr);
  Frame(50);
  Frame(100);
  Frame(200);
  Frame(300);
  // At 50 and 100 ms the delay is still running, so progress is 0. At 200 ms it is (200 - 100) /
  // 200 = 0.5. At 300 ms it reaches 1, and completion animates to 1 once more in the same tick.
  EXPECT_EQ(anim.progress, (std::vector<float>{0.f, 0.f, 0.5f, 1.f, 1.f}));
}

TEST_F(TrajectoryTest, DisposeStopsAnimatingAndDropsTheCallbackEvenFromInsideIt) {
  Recorder early(0, 100, [&] { ++completions; });
  Frame(50);
  early.Dispose();
  Frame(200);
  EXPECT_EQ(early.progress, (std::vector<float>{0.5f}));
  EXPECT_EQ(completions, 0);

  // Declared before it is assigned so that the callback can reach the Recorder through it. The
  // animation starts at 200 ms on the clock and ends at 300; the second Dispose inside the
  // callback must do nothing.
  std::unique_ptr<Recorder> owned;
  owned = std::make_unique<Recorder>(0, 100, [&] {
    owned->Dispose();
    owned->Dispose();
    ++completions;
  });
  Frame(300);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(owned->Running());
  // Freed inside its own callback: the completion must not touch it afterwards.
  owned = std::make_unique<Recorder>(0, 100, [&] { owned.reset(); });
  Frame(500);
  EXPECT_EQ(owned, nullptr);
}

// Both flights from (0, 0, 0) to (10, 0, 0), sampled at every frame.
struct FlightCase {
  const char* name;
  bool bezier;
  Ease ease;
  bool overshoots;  // passes beyond the destination on the way
};
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class FlightTest : public TrajectoryTest, public ::testing::WithParamInterface<FlightCase> {};

// A linear flight cuts off eased progress above 1, so it stops at the destination, while a Bezier
// flight evaluates the curve beyond its end. Both must finish on the destination itself and
// complete once.
TEST_P(FlightTest, LandsExactlyOnTheDestinationOvershootingOnlyAlongTheCurve) {
  const FlightCase& c = GetParam();
  const Vector3 destination{10.f, 0.f, 0.f};
  // The first ease drives the position and the second the scale.
  const TrajectoryParameters params(500, c.ease, Ease::Linear);
  std::unique_ptr<TrajectoryBase> flight;
  if (c.bezier) {
    // With the control point halfway between start and destination, the curve's x is simply 10
    // times the eased progress, so an ease value of 1.1 puts the object at 11.
    flight = std::make_unique<BezierTrajectory>(kClock, Moved(), Vector3{5.f, 0.f, 0.f},
                                                destination, Vector3{2.f, 2.f, 2.f}, params, 0,
                                                [&] { ++completions; });
  } else {
    flight = std::make_unique<LinearTrajectory>(kClock, Moved(), destination,
                                                Vector3{2.f, 2.f, 2.f}, params,
                                                [&] { ++completions; });
  }
  float furthest = 0.f;
  // Steps of 10 ms end exactly on the duration, so the last frame is the one that lands and
  // completes.
  for (int64_t t = 10; t <= 500; t += 10) {
    Frame(t);
    furthest = std::max(furthest, Moved().LocalPosition().x);
    EXPECT_LE(Moved().LocalScale().x, 2.f) << "the scale is clamped to its segment";
  }
  EXPECT_EQ(furthest > 10.f, c.overshoots) << furthest;
  EXPECT_EQ(Moved().LocalPosition(), destination);
  EXPECT_EQ(Moved().LocalScale(), (Vector3{2.f, 2.f, 2.f}));
  EXPECT_EQ(completions, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Eases, FlightTest,
    ::testing::Values(FlightCase{"LinearCutsTheBack", false, Ease::EaseOutBack, false},
                      FlightCase{"BezierCarriesTheBack", true, Ease::EaseOutBack, true},
                      FlightCase{"LinearElastic", false, Ease::EaseOutElastic, false},
                      FlightCase{"BezierElastic", true, Ease::EaseOutElastic, true},
                      FlightCase{"ExpoStillLands", true, Ease::EaseOutExpo, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrajectoryTest, APausedClockHoldsAFlightWhereItIs) {
  LinearTrajectory flight(kClock, Moved(), {10.f, 0.f, 0.f}, Vector3::One(),
                          {100, Ease::Linear, Ease::Linear});
  Frame(50);
  EXPECT_FLOAT_EQ(Moved().LocalPosition().x, 5.f);
  // The flight has used 50 of its 100 ms. The 350 ms spent paused do not count, so the frame at
  // 425 sees 50 + 25 = 75 ms and x is 7.5.
  Toggle(false, false);
  Frame(400);
  EXPECT_FLOAT_EQ(Moved().LocalPosition().x, 5.f);
  Toggle(true, false);
  Frame(425);
  EXPECT_FLOAT_EQ(Moved().LocalPosition().x, 7.5f);
}

TEST_F(TrajectoryTest, ScaleRunsOnItsOwnEase) {
  Moved().SetLocalScale({0.f, 0.f, 0.f});
  LinearTrajectory flight(kClock, Moved(), {1.f, 0.f, 0.f}, Vector3::One(),
                          {400, Ease::EaseInSine, Ease::Linear});
  // A quarter of the way in time, the linear scale is 0.25 but the sine ease gives 1 - cos(22.5°),
  // about 0.076. At half time the values are 0.5 and about 0.293.
  Frame(100);
  EXPECT_FLOAT_EQ(Moved().LocalScale().x, 0.25f);
  EXPECT_LT(Moved().LocalPosition().x, 0.1f) << "the position starts slow";
  Frame(200);
  EXPECT_FLOAT_EQ(Moved().LocalScale().x, 0.5f);
  EXPECT_LT(Moved().LocalPosition().x, 0.3f);
}

TEST_F(TrajectoryTest, DuringTheStartDelayTheObjectIsPinnedToItsStart) {
  Moved().SetLocalPosition({1.f, 1.f, 0.f});
  BezierTrajectory flight(kClock, Moved(), {2.f, 3.f, 0.f}, {4.f, 1.f, 0.f}, Vector3::One(),
                          {100, Ease::EaseOutQuad, Ease::Linear}, 500);
  EXPECT_EQ(flight.Start(), (Vector3{1.f, 1.f, 0.f})) << "the start is taken at construction";
  // Moving the object from outside during the delay has no lasting effect: each tick writes the
  // start position taken at construction.
  Moved().SetLocalPosition({9.f, 9.f, 0.f});
  Frame(200);
  EXPECT_EQ(Moved().LocalPosition(), (Vector3{1.f, 1.f, 0.f}));
  // The delay ends at 500 ms, so 50 of 100 ms have passed. EaseOutQuad turns 0.5 into 1 - 0.5 *
  // 0.5 = 0.75, the curve parameter expected below.
  Frame(550);
  EXPECT_EQ(Moved().LocalPosition(), TrajectoryBase::Bezier2({1.f, 1.f, 0.f}, {2.f, 3.f, 0.f},
                                                             {4.f, 1.f, 0.f}, 0.75f));
}

TEST_F(TrajectoryTest, DisposedHalfwayTheObjectStaysThereWithoutACallback) {
  LinearTrajectory flight(kClock, Moved(), {10.f, 0.f, 0.f}, Vector3::One(),
                          {100, Ease::Linear, Ease::Linear}, [&] { ++completions; });
  Frame(50);
  flight.Dispose();
  Frame(500);
  EXPECT_FLOAT_EQ(Moved().LocalPosition().x, 5.f);
  EXPECT_EQ(completions, 0);
}

TEST_F(TrajectoryTest, ADestroyedObjectIsNoLongerMovedButTheFlightStillEnds) {
  LinearTrajectory flight(kClock, Moved(), {10.f, 0.f, 0.f}, Vector3::One(),
                          {100, Ease::Linear, Ease::Linear}, [&] { ++completions; });
  Frame(50);
  // No engine frame runs in this test, so the object is marked as destroyed but can still be read
  // through Moved().
  platform::Destroy(object);
  Frame(100);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(Moved().LocalPosition().x, 5.f) << "still in memory until the frame ends";
}

TEST_F(TrajectoryTest, AFlyerRunsItsCallbackOnceThenItsObjectIsDestroyed) {
  bool destroyedInCallback = true;
  // The callback given to AddFlyer takes the place of the trajectory's own, which must not run.
  // The object has to be alive while the callback runs and is destroyed after it, when the
  // controller has also let go of the trajectory.
  auto* controller = FlyController::AddFlyer(
      *object,
      std::make_unique<LinearTrajectory>(kClock, Moved(), Vector3{1.f, 0.f, 0.f}, Vector3::One(),
                                         TrajectoryParameters{100, Ease::Linear, Ease::Linear},
                                         [&] { ADD_FAILURE() << "the trajectory's own callback"; }),
      [&] {
        ++completions;
        destroyedInCallback = object->IsDestroyed();
      });
  ASSERT_NE(controller, nullptr);
  Frame(100);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(destroyedInCallback);
  EXPECT_TRUE(object->IsDestroyed());
  EXPECT_EQ(controller->TrajectoryOrNull(), nullptr);

  GameObject* early = GameObject::Create("Coin");
  FlyController::AddFlyer(
      *early,
      std::make_unique<LinearTrajectory>(kClock, early->GetTransform(), Vector3{1.f, 0.f, 0.f},
                                         Vector3::One(),
                                         TrajectoryParameters{100, Ease::Linear, Ease::Linear}),
      [&] { ++completions; });
  platform::Destroy(early);
  engine->Frame(0.016f);  // the end of the frame frees it
  // Runs the clock far beyond the flight's 100 ms; a controller that still held on to its freed
  // object would run the callback here.
  Frame(1000);
  EXPECT_EQ(completions, 1) << "destroyed early: no callback";
}

// A one-shot count: truncated toward zero on the way, exactly the target at the end.
TEST_F(TrajectoryTest, AnIntAnimationCountsToItsTargetAndTruncatesOnTheWay) {
  struct Case {
    int32_t start, target;
    std::vector<int32_t> seen;  // at 0, 250, 500, 750, 1000 ms, then the last step
  };
  // At 250 ms the count is at 2.5 and shows 2; counting down, -2.5 shows -2, where rounding down
  // would give -3. The target appears twice at the end, like the doubled final progress in the
  // Recorder tests.
  const std::vector<Case> cases = {
      {0, 10, {0, 2, 5, 7, 10, 10}},
      {0, -10, {0, -2, -5, -7, -10, -10}},
      {7, 7, {7, 7, 7, 7, 7, 7}},
  };
  // The clock is shared by the cases and is not set back, so each animation begins at the time the
  // previous one reached.
  int64_t now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<int32_t> seen;
    int done = 0;
    IntAnimation anim(kClock, [&](int32_t v) { seen.push_back(v); }, c.start, c.target, 1000,
                      EasingFunction::Ease::Linear, [&] { ++done; });
    const int64_t begin = now;
    Frame(now);
    for (int64_t t = 250; t <= 1000; t += 250) Frame(now = begin + t);
    // One frame past the end must add neither a value nor a second completion.
    Frame(now += 16);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(done, 1);
  }
}

}  // namespace
}  // namespace tc
