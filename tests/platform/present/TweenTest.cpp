/*
 * Runs tweens on clocks that the tests move by hand and checks the values, the callbacks and when
 * a tween is dropped. Most tests advance the fixture's own clock in fixed steps. One lets a clock
 * read its time from a source instead, and the last uses the default clock that follows the
 * engine's frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PresentWorld.h"
#include "platform/present/Tween.h"

namespace tc::platform::testing {
namespace {

// With v from 0 to 1 the cube gives a slow start: from 0 to 10, halfway in time is only 1.25. At v
// = 1 it gives the end value.
float InCubic(float start, float end, float v) { return start + (end - start) * v * v * v; }

class TweenTest : public PresentWorld {
 protected:
  TweenTest() : object(GameObject::Create("Coin")) {}
  // Drops tweens still running before the fixture's members go, since they may point at them.
  ~TweenTest() override { clock.KillAll(); }

  // The margin absorbs rounding in the summed time, so half a second is meant to take ten steps of
  // 0.05.
  void Run(float seconds, float step = 0.05f) {
    for (float t = 0.f; t < seconds - 1e-6f; t += step) clock.Advance(step);
  }

  GameObject* object;
  TweenClock clock{[this] { return now; }};
  // The reading the clock's source returns, in milliseconds: 500 takes a one-second tween halfway.
  int64_t now = 0;
};

TEST_F(TweenTest, APathRunsThroughItsPointsAndCallsBackInOrder) {
  std::vector<std::string> calls;
  const std::vector<Vector3> points{{0.f, 0.f, 0.f}, {1.25f, -0.75f, 0.f}, {3.f, 2.f, 0.f}};
  auto t = TweenFactory::Path(object->GetTransform(), points, 1.f, PathType::CatmullRom, 5, clock);
  t->SetEase(&InCubic).OnStart([&] { calls.push_back("start"); }).OnComplete([&] {
    calls.push_back("complete");
  });
  // Catmull-Rom passes through its middle point: the path comes within reach of it.
  float nearest = 1e9f;
  for (int i = 0; i < 100; ++i) {
    clock.Advance(0.01f);
    const Vector3 p = object->GetTransform().Position();
    // The path is seen only once per step and may pass the point between two of them, so the
    // smallest distance is kept and a little slack allowed.
    nearest = std::min(nearest, std::hypot(p.x - 1.25f, p.y + 0.75f));
  }
  EXPECT_LT(nearest, 0.05f);
  const Vector3 end = object->GetTransform().Position();
  EXPECT_NEAR(end.x, 3.f, 1e-4f);
  EXPECT_NEAR(end.y, 2.f, 1e-4f);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "complete"}));
  EXPECT_EQ(clock.Count(), 0u);
}

TEST_F(TweenTest, APunchSwingsAndComesBackToTheStartScale) {
  auto t =
      TweenFactory::PunchScale(object->GetTransform(), {0.75f, 0.75f, 0.f}, 1.f, 0, 0.f, clock);
  Run(0.5f);
  // With no vibration the punch is a single swing that peaks halfway, at 1 + 0.75 = 1.75.
  EXPECT_NEAR(object->GetTransform().LocalScale().x, 1.75f, 1e-3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.f);
  EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().z, 1.f);
}

TEST_F(TweenTest, ARotationBeyond360TurnsTheWholeCircle) {
  object->GetTransform().SetLocalRotation(0.f);
  TweenFactory::Rotate(object->GetTransform(), {0.f, 0.f, 360.f}, 1.f, RotateMode::FastBeyond360,
                       clock);
  Run(0.5f);
  EXPECT_NEAR(object->GetTransform().LocalRotation(), 180.f, 1e-3f);
  Run(0.5f);
  EXPECT_NEAR(object->GetTransform().LocalRotation(), 360.f, 1e-3f);

  // The short way round: 350 degrees is ten back.
  object->GetTransform().SetLocalRotation(0.f);
  TweenFactory::Rotate(object->GetTransform(), {0.f, 0.f, 350.f}, 1.f, RotateMode::Fast, clock);
  Run(0.5f);
  // The short way to 350 is -10 degrees, so half the time gives -5.
  EXPECT_NEAR(object->GetTransform().LocalRotation(), -5.f, 1e-3f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsGoneStopsWithoutCallbacks) {
  bool completed = false;
  auto t = TweenFactory::Path(object->GetTransform(), {{0, 0, 0}, {1, 0, 0}}, 1.f, PathType::Linear,
                              5, clock);
  t->OnComplete([&] { completed = true; });
  Run(0.5f);
  Destroy(object);
  // One more second would have finished the half-done tween, so the silence comes from the lost
  // target and not from lack of time.
  Run(1.f);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(clock.Count(), 0u);
}

TEST_F(TweenTest, AClockReadFromASourceHoldsWhileItDoesNotMove) {
  float value = 0.f;
  TweenFactory::Float(
      0.f, 10.f, 1.f, [&](float v) { value = v; }, {}, clock);
  TweenClock::AdvanceAll(0.f);  // the first reading only starts the clock
  now = 500;
  TweenClock::AdvanceAll(0.f);
  EXPECT_NEAR(value, 5.f, 1e-4f);
  TweenClock::AdvanceAll(1.f);  // the engine's time passes, this clock's does not
  EXPECT_NEAR(value, 5.f, 1e-4f);
  now = 400;  // a clock that went back starts again from there
  TweenClock::AdvanceAll(0.f);
  // 500 milliseconds on from the new start at 400. Together with the first 500 this fills the
  // tween's one second.
  now = 900;
  TweenClock::AdvanceAll(0.f);
  EXPECT_FLOAT_EQ(value, 10.f);
}

TEST_F(TweenTest, TheEngineClockRunsOnFrameTime) {
  bool started = false;
  auto t = TweenFactory::Float(0.f, 1.f, 0.5f, [](float) {});
  t->SetDelay(0.25f).OnStart([&] { started = true; });
  // 0.2 seconds, still inside the delay of 0.25. The next ten frames reach 0.4 and start it, and
  // the last thirty reach 1.0, past the 0.25 + 0.5 at which it ends.
  Frames(10, 0.02f);
  EXPECT_FALSE(started);
  Frames(10, 0.02f);
  EXPECT_TRUE(started);
  Frames(30, 0.02f);
  EXPECT_TRUE(t->IsComplete());
}

}  // namespace
}  // namespace tc::platform::testing
