/*
 * Checks the order and the clock readings of one engine frame, and how input is handed out during
 * it. Frame adds its time, runs as many fixed steps as fit, then runs the update and draw stages;
 * time too short for a step waits for a later frame. Components and hooks append to a shared
 * journal or bump counters, which the tests compare after the frames. Time and Input are read
 * through static members.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"

namespace tc::platform {
namespace {

using Journal = std::vector<std::string>;

// Notes the time readings it sees in each step.
class Clockwatcher : public Component {
 public:
  // Static because AddComponent creates the component without arguments. It must point at a live
  // journal whenever a frame runs, since Note does not check it.
  static inline Journal* journal = nullptr;

 protected:
  void FixedUpdate() override { Note("fixed"); }
  void Update() override { Note("update"); }

 private:
  void Note(const char* what) {
    journal->push_back(std::string(what) + " t=" + Rounded(Time::time) +
                       " dt=" + Rounded(Time::deltaTime));
  }
  // Three decimals hide float rounding, so that the journal can be compared as exact text.
  static std::string Rounded(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
  }
};

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { Clockwatcher::journal = &journal; }
  // The journal is declared after the engine and so is destroyed before it; the pointer is cleared
  // while both still exist.
  void TearDown() override { Clockwatcher::journal = nullptr; }

  Engine engine;
  Journal journal;
};

TEST_F(FrameLoopTest, FixedStepsSeeFixedReadingsAndTheFrameSeesItsOwn) {
  GameObject::Create("w")->AddComponent<Clockwatcher>();
  engine.Frame(0.05f);
  engine.Frame(0.01f);
  // The first frame fits steps at 0.02 and 0.04 and leaves 0.01 over. The second brings the time
  // to 0.06, just enough for one more step. Within a step the time and delta are the step's own,
  // and the update after it sees the frame's again.
  EXPECT_EQ(journal,
            (Journal{"fixed t=0.020 dt=0.020", "fixed t=0.040 dt=0.020", "update t=0.050 dt=0.050",
                     "fixed t=0.060 dt=0.020", "update t=0.060 dt=0.010"}));
  EXPECT_EQ(Time::frameCount, 2);
  EXPECT_FLOAT_EQ(Time::unscaledTime, 0.06f);
  EXPECT_FALSE(Time::inFixedTimeStep);
}

// Components that have only one of the two loops, switched off and on between frames.
class FixedOnly : public Component {
 public:
  int steps = 0;

 protected:
  void FixedUpdate() override { ++steps; }
};
class UpdateOnly : public Component {
 public:
  int updates = 0;

 protected:
  void Update() override { ++updates; }
};

TEST_F(FrameLoopTest, EachLoopKeepsTheComponentsThatHaveItAcrossDisableAndEnable) {
  auto* fixed = GameObject::Create("f")->AddComponent<FixedOnly>();
  auto* update = GameObject::Create("u")->AddComponent<UpdateOnly>();
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  // One is switched off as a component and the other through its game object; both ways must take
  // it out of its loop and bring it back.
  fixed->SetEnabled(false);
  update->GetGameObject().SetActive(false);
  engine.Frame(0.02f);
  fixed->SetEnabled(true);
  update->GetGameObject().SetActive(true);
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  // Each frame is exactly one step long. Two frames run before the switch-off, one is missed, and
  // two follow: 4 of 5.
  EXPECT_EQ(fixed->steps, 4);
  EXPECT_EQ(update->updates, 4);
}

TEST_F(FrameLoopTest, StepCountFollowsScaleStepAndCap) {
  struct Case {
    const char* name;
    float timeScale;
    float fixedDelta;
    std::vector<float> frames;
    int fixedSteps;
    float time;
  };
  // Steps are the scaled time divided by the step, rounded down over the whole run. Four frames of
  // 0.015 give 0, 1, 0 or 1 more steps as the remainder builds up, 3 in all by 0.06. The 5 s stall
  // is cut to 1/3 s, and 0.333 / 0.02 gives 16.
  const Case cases[] = {
      {"exact fifths", 1.f, 0.02f, {0.1f, 0.1f, 0.1f}, 15, 0.3f},
      {"remainders carry over", 1.f, 0.02f, {0.015f, 0.015f, 0.015f, 0.015f}, 3, 0.06f},
      {"double speed", 2.f, 0.02f, {0.1f}, 10, 0.2f},
      {"paused", 0.f, 0.02f, {0.1f, 0.1f}, 0, 0.f},
      {"a stall counts as a third of a second", 1.f, 0.02f, {5.f}, 16, 1.f / 3.f},
      {"a coarser step", 1.f, 0.1f, {0.25f, 0.25f}, 5, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects time to count from zero, so it gets its own engine. Scale and step are set
    // after the engine is built and before its first frame.
    Engine fresh;
    Time::timeScale = c.timeScale;
    Time::fixedDeltaTime = c.fixedDelta;
    int steps = 0;
    fresh.AddHook(LoopHook::FixedStep, [&] { ++steps; });
    for (float dt : c.frames) fresh.Frame(dt);
    EXPECT_EQ(steps, c.fixedSteps);
    EXPECT_NEAR(Time::time, c.time, 1e-5f);
  }
}

TEST_F(FrameLoopTest, HooksRunAroundTheComponentsAndStepsCanBeTakenByHand) {
  GameObject::Create("w")->AddComponent<Clockwatcher>();
  engine.AddHook(LoopHook::FixedStep, [&] { journal.push_back("fixed hook"); });
  const int update = engine.AddHook(LoopHook::Update, [&] { journal.push_back("update hook"); });
  engine.AddHook(LoopHook::Draw, [&] { journal.push_back("draw hook"); });
  engine.Frame(0.02f);
  // In both the fixed and the update stage the hook runs before the components, and drawing comes
  // last.
  EXPECT_EQ(journal, (Journal{"fixed hook", "fixed t=0.020 dt=0.020", "update hook",
                              "update t=0.020 dt=0.020", "draw hook"}));

  journal.clear();
  engine.RemoveHook(update);
  // A step by hand moves fixed time from 0.02 to 0.04 and runs the fixed stage alone, with no
  // update or draw.
  engine.StepFixed();
  EXPECT_EQ(journal, (Journal{"fixed hook", "fixed t=0.040 dt=0.020"}));
  EXPECT_FLOAT_EQ(Time::time, 0.02f);  // the frame's reading again
}

TEST_F(FrameLoopTest, TickMeasuresTheTimeSource) {
  ManualTimeSource clock;
  // The source starts at 100 to show that only the change since it was handed over counts: the
  // startup time reads 0.25, not 100.25.
  clock.Set(100.0);
  engine.SetTimeSource(&clock);
  clock.Advance(0.25);
  engine.Tick();
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.25f);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup, 0.25);
}

TEST_F(FrameLoopTest, PointerEventsReachTheHandlerInTheNextFrame) {
  std::vector<std::string> seen;
  engine.Input().SetPointerHandler([&](const PointerEvent& e) {
    // Indexed by the event type's number, so the names must stay in the order of the enum.
    static const char* kNames[] = {"down", "drag", "up", "click"};
    seen.push_back(std::string(kNames[static_cast<int>(e.type)]) + " " +
                   std::to_string(static_cast<int>(e.position.x)));
  });
  InputState& input = engine.Input();
  input.PointerDown(0, {100.f, 50.f});
  input.PointerMove(0, {104.f, 50.f});  // within the drag threshold
  input.PointerUp(0, {104.f, 50.f});
  // Events are queued until a frame runs; the handler is not called from inside the Pointer calls.
  EXPECT_TRUE(seen.empty());
  engine.Frame(0.01f);
  // A move of 4 is too small to be a drag, so the release also counts as a click.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 100", "up 104", "click 104"}));

  seen.clear();
  input.PointerDown(1, {0.f, 0.f});
  input.PointerMove(1, {30.f, 0.f});
  input.PointerMove(1, {40.f, 0.f});
  input.PointerUp(1, {40.f, 0.f});
  input.PointerMove(1, {90.f, 0.f});  // released: hovering reports nothing
  engine.Frame(0.01f);
  // The move to 30 passes the threshold and starts a drag. Later moves are then reported too, and
  // the release brings no click.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 0", "drag 30", "drag 40", "up 40"}));
}

TEST_F(FrameLoopTest, AReleasedKeyReadsUpForThatFrameOnly) {
  std::vector<KeyEvent> keys;
  engine.Input().SetKeyHandler([&](const KeyEvent& e) { keys.push_back(e); });
  bool upDuringUpdate = false;
  // Read inside the update stage and overwritten each frame, so the variable shows what a
  // component would see in the latest frame.
  engine.AddHook(LoopHook::Update, [&] { upDuringUpdate = Input::GetKeyUp(Input::kEscape); });

  engine.Input().KeyDown(Input::kEscape);
  engine.Frame(0.01f);
  EXPECT_TRUE(Input::GetKey(Input::kEscape));
  EXPECT_FALSE(upDuringUpdate);
  engine.Input().KeyUp(Input::kEscape);
  engine.Frame(0.01f);
  EXPECT_TRUE(upDuringUpdate);
  engine.Frame(0.01f);
  EXPECT_FALSE(upDuringUpdate);
  // One event for the press and one for the release; the last frame, with no change, adds none.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].code, 27);
  EXPECT_FALSE(keys[1].pressed);
}

}  // namespace
}  // namespace tc::platform
