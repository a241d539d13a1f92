/*
 * Tests the helpers that fade slots, switch skins and animations, toggle renderers and bind
 * animation components through data, plus tweens running on a pausable clock. The fixture builds a
 * hero from a small skeleton given as JSON and a host that runs routines. A fade is a step
 * function that returns true while it wants another frame; tests call it directly or hand it to
 * RunRoutine, which advances the engine at 60 frames a second. EventManager is cleaned before and
 * after each test, because its listeners are static state that would outlast the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "events/EventManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/present/Animator.h"
#include "platform/present/Skeleton.h"
#include "platform/present/Tween.h"
#include "runtime/AnimationExtensions.h"
#include "runtime/GameTweenClock.h"
#include "runtime/GlobalTimer.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/RuntimeComponents.h"
#include "runtime/SkeletonAnimationExtension.h"
#include "runtime/SkeletonUtils.h"
#include "runtime/Ticks.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::LogCapture;

// Built so that changes are visible. The "angry" skin swaps the face from circle to star. "blink"
// holds the mask at alpha 0.2 from its first key, so even time 0 shows. "idle" has no timelines,
// so a mask still at 0.2 under it would be left over from "blink".
constexpr const char* kSkeleton = R"({
  "slots": [{"name": "face", "attachment": "circle"}, {"name": "mask", "attachment": "white"}],
  "skins": [{"name": "angry", "attachments": {"face": "star"}}],
  "animations": [{"name": "blink", "duration": 1,
                  "timelines": [{"slot": "mask", "property": "alpha", "keys": [[0, 0.2], [1, 0.2]]}]},
                 {"name": "idle", "duration": 2}]
})";

// Owns the routines the tests start.
class Host : public platform::Component {};

// A control that hands a bool and a float to what data binds it to.
struct Switch : platform::Component {
  // Both events are serialized under these names, which lets a template bind them to methods of
  // other components.
  BoolEvent onBool;
  FloatEvent onFloat;
  void Serialize(platform::Archive& a) override {
    a.Field("onBool", onBool).Field("onFloat", onFloat);
  }
};

class SkeletonUtilsTest : public ::testing::Test {
 protected:
  SkeletonUtilsTest() {
    EventManager::CleanUp();
    RegisterRuntimeComponents();
    engine.PutData("skeletons/Hero.json", kSkeleton);
    hero = GameObject::Create("Hero");
    hero->AddComponent<platform::MeshRenderer>();
    skeleton = hero->AddComponent<platform::SkeletonAnimation>();
    skeleton->SetSkeletonData(platform::SkeletonData::Load("Hero"));
    host = GameObject::Create("Host")->AddComponent<Host>();
  }
  ~SkeletonUtilsTest() override { EventManager::CleanUp(); }

  // Looks the slot up on each call and dereferences the result unchecked, so the skeleton must be
  // built and have a "mask" slot.
  platform::Slot& Mask() { return *skeleton->GetSkeleton()->FindSlot("mask"); }
  // Frames until the routine ends, at most `limit`.
  int RunRoutine(std::function<bool()> step, int limit = 200) {
    platform::RoutineHandle routine = host->StartRoutine(std::move(step));
    int frames = 0;
    // The limit keeps a routine that never ends from hanging the test; the caller then sees the
    // limit as the frame count.
    while (routine.Running() && frames < limit) {
      engine.Frame(1.f / 60.f);
      ++frames;
    }
    return frames;
  }

  platform::Engine engine;
  GameObject* hero = nullptr;
  platform::SkeletonAnimation* skeleton = nullptr;
  Host* host = nullptr;
};

TEST_F(SkeletonUtilsTest, AFadeInTakesItsTimeAndEndsAFrameAfterReachingOne) {
  // A red tint at alpha 0.6 makes it visible that the fade sets its own start colour instead of
  // going on from the current one.
  Mask().SetColor({1.f, 0.f, 0.f, 0.6f});
  std::vector<float> alphas;
  auto fade = SkeletonUtils::PlayFadeEffectForSlot(*skeleton->GetSkeleton(), "mask", true, 0.5f);
  // The step is wrapped so that the alpha is noted after each call. The fade is captured by copy,
  // and the locals by reference, which is fine because RunRoutine returns before they go.
  const int frames = RunRoutine([&, fade] {
    const bool more = fade();
    alphas.push_back(Mask().color.a);
    return more;
  });
  // Starts hidden (the tint is replaced), about 1/30 a frame, 1 after about 30 frames.
  EXPECT_EQ(Mask().color.r, 1.f);
  EXPECT_EQ(Mask().color.g, 1.f);
  ASSERT_GE(alphas.size(), 3u);
  // At 1/60 s a frame, a 0.5 s fade moves by (1/60) / 0.5 = 1/30 per step.
  EXPECT_NEAR(alphas[1] - alphas[0], 1.f / 30.f, 0.002f);
  EXPECT_FLOAT_EQ(Mask().color.a, 1.f);
  // 0.5 s is 30 frames; up to two more are allowed for the frame held at 1 and for rounding.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
  EXPECT_FLOAT_EQ(alphas[alphas.size() - 2], 1.f);  // one more frame at 1, then the end
}

TEST_F(SkeletonUtilsTest, AFadeOutStartsFullyShownEvenFromHidden) {
  Mask().SetColor({1.f, 1.f, 1.f, 0.f});
  bool first = true;
  // -1 lies outside the alpha range, so the check below fails if the step never ran.
  float firstAlpha = -1.f;
  auto fade = SkeletonUtils::PlayFadeEffectForSlot(*skeleton->GetSkeleton(), "mask", false, 0.25f);
  RunRoutine([&, fade] {
    const bool more = fade();
    if (first) firstAlpha = Mask().color.a;
    first = false;
    return more;
  });
  EXPECT_FLOAT_EQ(firstAlpha, 1.f);  // before any frame has passed
  EXPECT_FLOAT_EQ(Mask().color.a, 0.f);
}

TEST_F(SkeletonUtilsTest, AZeroFadeTimeJumpsInTheFirstStep) {
  auto fade = SkeletonUtils::PlayFadeEffectForSlot(*skeleton->GetSkeleton(), "mask", true, 0.f);
  // The first step still returns true although the fade is complete, so the routine goes on for
  // one more frame before it ends, as with a timed fade.
  EXPECT_TRUE(fade());
  EXPECT_FLOAT_EQ(Mask().color.a, 1.f);
  EXPECT_TRUE(fade());   // waits one frame
  EXPECT_FALSE(fade());  // and ends
}

TEST_F(SkeletonUtilsTest, AMissingSlotWarnsOnceAndChangesNothing) {
  Mask().SetColor({0.5f, 0.5f, 0.5f, 0.5f});
  {
    LogCapture log;
    SkeletonUtils::SetAlphaToSlot(*skeleton->GetSkeleton(), "tail", 1.f);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("Slot not found tail"));
  }
  LogCapture log;
  EXPECT_LE(
      RunRoutine(SkeletonUtils::PlayFadeEffectForSlot(*skeleton->GetSkeleton(), "tail", true, 1.f)),
      2);
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
  EXPECT_EQ(Mask().color, (platform::Color{0.5f, 0.5f, 0.5f, 0.5f}));
  // A slot name must match exactly.
  SkeletonUtils::SetAlphaToSlot(*skeleton->GetSkeleton(), "Mask", 1.f);
  // This capture began after the inner one ended, so the two warnings are the one from the fade
  // and the one for "Mask".
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 2);
}

TEST_F(SkeletonUtilsTest, PlayRestartsFromTheSetupPoseAndShowsTheFirstFrame) {
  SkeletonUtils::Play(skeleton, "blink", false);
  EXPECT_FLOAT_EQ(Mask().color.a, 0.2f);  // applied at once
  SkeletonUtils::Play(skeleton, "idle", true);
  // Starting "idle" resets the slots first; without that the mask would stay at the 0.2 that
  // "blink" left.
  EXPECT_FLOAT_EQ(Mask().color.a, 1.f);  // back to the setup pose, blink gone
  EXPECT_EQ(skeleton->GetAnimationState()->GetCurrent(0)->AnimationName(), "idle");
  EXPECT_TRUE(skeleton->GetAnimationState()->GetCurrent(0)->loop);

  // A skeleton not built yet: nothing happens.
  auto* unbuilt = GameObject::Create("Unbuilt")->AddComponent<platform::SkeletonAnimation>();
  SkeletonUtils::Play(unbuilt, "idle", true);
  SkeletonUtils::SetSkin(unbuilt, "angry");
  EXPECT_FALSE(unbuilt->Valid());
}

TEST_F(SkeletonUtilsTest, ToggleRenderPrefersTheMeshRenderer) {
  GameObject* child = GameObject::Create("Badge", &hero->GetTransform());
  auto* graphic = child->AddComponent<platform::SkeletonGraphic>();
  // The hero has its own MeshRenderer, so that is switched off and the graphic on its child is
  // left alone.
  SkeletonUtils::ToggleRender(hero, false);
  EXPECT_FALSE(hero->GetComponent<platform::MeshRenderer>()->Enabled());
  EXPECT_TRUE(graphic->Enabled());

  GameObject* ui = GameObject::Create("Ui");
  auto* only = GameObject::Create("Skeleton", &ui->GetTransform())
                   ->AddComponent<platform::SkeletonGraphic>();
  // With no MeshRenderer here, the call falls back to the SkeletonGraphic found on a child.
  SkeletonUtils::ToggleRender(ui, false);
  EXPECT_FALSE(only->Enabled());
  SkeletonUtils::ToggleRender(GameObject::Create("Empty"), false);  // nothing to switch
}

TEST_F(SkeletonUtilsTest, DataBoundExtensionsSetSkinsStatesAndParameters) {
  engine.PutData("animators/Door.json", R"({"parameters": [{"name": "Open", "type": "Bool"},
      {"name": "Speed", "type": "Float"}],
    "layers": [{"states": [{"name": "Closed"}, {"name": "Swing", "length": 2}]}]})");
  // A binding names a component and a method. SetValue appears under both events, and the argument
  // type of the event decides which overload runs.
  engine.PutData("templates/Door.json", R"({"name": "Door",
    "components": [
      {"type": "Animator", "settings": {"controller": "Door"}},
      {"type": "AnimatorExtensions", "settings": {"variableName": "Open"}},
      {"type": "AnimationExtensions", "settings": {"animationName": "Swing"}},
      {"type": "MeshRenderer"},
      {"type": "SkeletonAnimation", "settings": {"skeletonData": "Hero"}},
      {"type": "SkeletonAnimationExtension", "settings": {"skinName": "angry"}},
      {"type": "Switch", "settings": {
        "onBool": [{"component": "AnimatorExtensions", "method": "SetValue"}],
        "onFloat": [{"component": "AnimatorExtensions", "method": "SetValue"},
                    {"component": "AnimationExtensions", "method": "SetProgress"}]}}]})");
  // Switch is local to the tests, so it must be registered before the template that names it is
  // loaded.
  platform::ComponentRegistry::Instance().Register<Switch>("Switch");
  GameObject* door = platform::Instantiate(platform::Template::Load("Door"));
  ASSERT_NE(door, nullptr);
  engine.Frame(1.f / 60.f);
  EXPECT_EQ(door->GetComponent<platform::SkeletonAnimation>()
                ->GetSkeleton()
                ->FindSlot("face")
                ->attachment.Name(),
            "star");

  auto* animator = door->GetComponent<platform::Animator>();
  door->GetComponent<Switch>()->onBool.Invoke(true);
  EXPECT_TRUE(animator->GetBool("Open"));
  // The float event reaches the float SetValue, which names "Open" too: a bool, so it warns.
  LogCapture log;
  door->GetComponent<Switch>()->onFloat.Invoke(0.5f);
  EXPECT_TRUE(log.Contains("parameter \"Open\" of type Float does not exist"));
  // The same Invoke also reached SetProgress: the warning from the first listener did not stop the
  // second. 0.5 is a share of the state's length, not seconds.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Swing");
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

  door->GetComponent<SkeletonAnimationExtension>()->UpdateSkin("default");
  EXPECT_EQ(door->GetComponent<platform::SkeletonAnimation>()
                ->GetSkeleton()
                ->FindSlot("face")
                ->attachment.Name(),
            "circle");
}

TEST_F(SkeletonUtilsTest, TweensOnAGameClockHoldWhileItIsPaused) {
  GlobalTimer clocks;
  float value = 0.f;
  platform::TweenFactory::Float(
      0.f, 1.f, 1.f, [&](float v) { value = v; }, {}, GameTweenClock(TimerType::GameGraphic));
  // The engine frame comes first and the update event after it, so a tween sees the clock as the
  // previous frame left it. After two frames of 0.25 the clock stands at 0.5, while the tween has
  // yet to catch up.
  auto frame = [&](float dt) {
    engine.Frame(dt);
    EventManager::Broadcast(EvUpdate{});
  };
  frame(0.25f);
  frame(0.25f);
  EventManager::Broadcast(EvToggleGameTimer{false, false});
  // Tweens read the clock at the start of a frame: they catch up with where it stopped.
  frame(0.25f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  // A whole second passes with the clock stopped; a tween on engine time would have reached 1.
  for (int i = 0; i < 4; ++i) frame(0.25f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EventManager::Broadcast(EvToggleGameTimer{true, false});
  // Half of the 1 s tween is left, and eight frames give 2 s, well over what it needs even with
  // the one frame lag.
  for (int i = 0; i < 8; ++i) frame(0.25f);
  EXPECT_FLOAT_EQ(value, 1.f);
  GameTweenClock(TimerType::GameGraphic).KillAll();
}

}  // namespace
}  // namespace tc
