/*
 * Runs cut scene behaviours, character views and general animator-state behaviours on simulated
 * frames. Most controllers are written as JSON in the test, parsed onto a new object's animator
 * and stepped with Frames or Seconds. A behaviour acts when its state is entered, played or left,
 * and the test sees the result in the animator's parameters, in recorded events or in the probe's
 * count. Characters are mostly instantiated from templates and then asked for poses, emotions and
 * visibility. Many tests repeat a step on purpose, because reporting or promoting just once is the
 * rule they guard.
 */
#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <string>

#include "StoryWorld.h"
#include "gameplay/story/CutScene.h"
#include "gameplay/story/Heroes.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Camera.h"
#include "platform/present/Animator.h"
#include "platform/present/ImageEffects.h"
#include "runtime/AnimatorBehaviours.h"
#include "runtime/IAnimated.h"

namespace tc {
namespace {

// Counts the completion reports of its object's animator.
class AnimatedProbe : public platform::Component, public IAnimated {
 public:
  void OnAnimationComplete() override { ++completions; }
  int completions = 0;
};

// Animators made from controllers written in the test.
class AnimatorWorld : public testing::StoryWorld {
 protected:
  // Builds an object with a probe and an animator that runs the given controller. Each call
  // overwrites the probe member, so a test that makes two animators has to copy the pointer in
  // between.
  platform::Animator* Make(const std::string& controller, const char* name = "Scene") {
    platform::GameObject* o = platform::GameObject::Create(name);
    probe = o->AddComponent<AnimatedProbe>();
    auto* a = o->AddComponent<platform::Animator>();
    a->SetController(platform::AnimatorController::Parse(platform::ParseJson(controller, "test"), "test"));
    return a;
  }
  // The behaviour of a type on the current state of layer 0, made when it was entered.
  AnimatedProbe* probe = nullptr;
};

class CutSceneTest : public AnimatorWorld {};

TEST_F(CutSceneTest, PromoteAnimationRaisesTheIntAndSetsTheTriggerOnce) {
  platform::Animator* a = Make(R"({"parameters": [{"name": "Step", "type": "Int"}, {"name": "Go", "type": "Trigger"}],
    "layers": [{"defaultState": "A", "states": [{"name": "A", "loop": true}]}]})");
  Frames(1);
  // Used on its own, outside any state, so its settings are filled in by hand instead of being
  // read from a controller.
  CutSceneStateBase step;
  step.promotionIdx = "Step";
  step.trigger = "Go";
  step.PromoteAnimation(*a);
  // The second call must do nothing: the behaviour remembers that it has promoted, and without
  // that memory the int would read 2.
  step.PromoteAnimation(*a);
  EXPECT_EQ(a->GetInteger("Step"), 1);
  EXPECT_TRUE(step.Promoted());
}

TEST_F(CutSceneTest, ALoopingCompleteStatePromotesOnceAndTheSceneReportsItsEndOnce) {
  testing::Recorder<EvCutSceneComplete> complete;
  // The two layers play side by side. The first raises Step when its loop completes, the second
  // reports the end of the scene.
  platform::Animator* a = Make(R"({"parameters": [{"name": "Step", "type": "Int"}],
    "layers": [{"defaultState": "Loop", "states": [
      {"name": "Loop", "length": 0.5, "loop": true,
       "behaviours": [{"type": "CutSceneAnimationCompleteHandler", "settings": {"promotionIdx": "Step"}}]},
      {"name": "Never", "length": 0.5}]},
      {"name": "End", "defaultState": "End", "states": [
      {"name": "End", "length": 0.5, "loop": true, "behaviours": [{"type": "CutSceneCompleteHandler"}]}]}]})");
  // Both loops last 0.5 s, so 3 s give about six passes. A handler that acted on every pass would
  // bring Step to about 6 and send as many events.
  Seconds(3.f);
  EXPECT_EQ(a->GetInteger("Step"), 1);
  EXPECT_EQ(complete.size(), 1u);
}

TEST_F(CutSceneTest, AListenerLeftEarlyIgnoresItsEventAndADialogLineCanPromoteOne) {
  platform::Animator* a = Make(R"({"parameters": [{"name": "Step", "type": "Int"}, {"name": "Leave", "type": "Trigger"}],
    "layers": [{"defaultState": "Wait", "states": [
      {"name": "Wait", "loop": true, "behaviours": [{"type": "CutSceneEventListener", "settings": {"promotionIdx": "Step", "eventId": "Event2"}}],
       "transitions": [{"to": "Elsewhere", "conditions": [{"parameter": "Leave", "mode": "If"}]}]},
      {"name": "Elsewhere", "loop": true}]}]})");
  Frames(1);
  // The wrong event leaves Step alone; the listener answers only to the eventId in its settings.
  EventManager::Broadcast(EvCutSceneEvent{CutSceneEvent::Event1});
  EXPECT_EQ(a->GetInteger("Step"), 0);
  EventManager::Broadcast(EvCutSceneEvent{CutSceneEvent::Event2});
  EXPECT_EQ(a->GetInteger("Step"), 1);

  // A second animator with the same controller, because the first has already promoted and could
  // no longer show that an event was ignored.
  platform::Animator* b = Make(R"({"parameters": [{"name": "Step", "type": "Int"}, {"name": "Leave", "type": "Trigger"}],
    "layers": [{"defaultState": "Wait", "states": [
      {"name": "Wait", "loop": true, "behaviours": [{"type": "CutSceneEventListener", "settings": {"promotionIdx": "Step", "eventId": "Event2"}}],
       "transitions": [{"to": "Elsewhere", "conditions": [{"parameter": "Leave", "mode": "If"}]}]},
      {"name": "Elsewhere", "loop": true}]}]})", "Other");
  Frames(1);
  // Leaves Wait before the event is sent. The two frames give the transition time to reach
  // Elsewhere, and from then on Event2 must not count.
  b->SetTrigger("Leave");
  Frames(2);
  EventManager::Broadcast(EvCutSceneEvent{CutSceneEvent::Event2});
  EXPECT_EQ(b->GetInteger("Step"), 0);
}

TEST_F(CutSceneTest, TwoSecondsOfGradingReachHalfSaturationAtOneSecond) {
  auto* grading = camera->GetGameObject().AddComponent<platform::ColorCorrectionCurves>();
  // Starts switched off, so that the check below shows the behaviour enabling it on entry.
  grading->SetEnabled(false);
  Make(R"({"layers": [{"defaultState": "Grade", "states": [
      {"name": "Grade", "length": 5, "behaviours": [{"type": "CutSceneCameraColorCorrection", "settings": {"durationInSeconds": 2}}]}]}]})");
  // A frame of zero length enters the state without using up any of the 2 seconds, so the fade
  // starts from its beginning in the next step.
  Frames(1, 0.f);
  EXPECT_TRUE(grading->Enabled());
  Frames(10, 0.1f);
  // After 1 of 2 seconds the saturation is 1 - 1/2 = 0.5. One frame of 0.1 s is worth 0.05, more
  // than the tolerance, so a fade that is a frame early or late fails.
  EXPECT_NEAR(grading->saturation, 0.5f, 0.02f);
  Frames(10, 0.1f);
  EXPECT_NEAR(grading->saturation, 0.f, 0.02f);
}

TEST_F(CutSceneTest, GradingMakesColoursGreyAndLeavesGreyAlone) {
  platform::ColorCorrectionCurves grading;
  // Two RGBA pixels: a red one in bytes 0 to 3 and a grey one in bytes 4 to 7.
  std::vector<uint8_t> px{200, 40, 40, 255, 128, 128, 128, 255};
  grading.saturation = 0.f;
  grading.Apply(px);
  EXPECT_EQ(px[0], px[1]);
  EXPECT_EQ(px[1], px[2]);
  EXPECT_EQ(px[4], 128);
  // The alpha byte is not a colour and has to come through unchanged.
  EXPECT_EQ(px[3], 255);
}

TEST_F(CutSceneTest, ACutSceneWithoutAnEndStateIsRefused) {
  const auto none = platform::AnimatorController::Parse(
      platform::ParseJson(R"({"layers": [{"defaultState": "A", "states": [{"name": "A"}]}]})", "t"), "t");
  // The check answers with a text that names the problem, and an empty text means the controller
  // is accepted.
  EXPECT_FALSE(CheckCutSceneController(*none).empty());
  const auto shipped = platform::AnimatorController::Load("cutscene_TUT_1");
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(CheckCutSceneController(*shipped), "");
}

// --- Characters ---

class HeroTest : public testing::StoryWorld {
 protected:
  // Makes a character from its template under story/heroes. Returns null when the object or its
  // view component is missing, so callers assert before they use it.
  HeroViewBase* Hero(const char* id) {
    platform::GameObject* o = platform::Instantiate(platform::TemplateRef(std::string("story/heroes/") + id).Get(), nullptr);
    return o ? o->GetComponent<HeroViewBase>() : nullptr;
  }
};

TEST_F(HeroTest, AnUnknownDefaultPoseStartsAtTheFirstPose) {
  platform::GameObject* o = platform::GameObject::Create("Hero");
  auto* view = Add<HeroViewUI>(*o, [](HeroViewUI& v) {
    // A pose that is not among the two described below, so the search for the default finds
    // nothing and has to fall back to index 0.
    v.defaultPoseId = HeroPoseId::TalkOnPhone;
    v.posesDesc.resize(2);
    v.posesDesc[0].id = HeroPoseId::Idle1;
    v.posesDesc[1].id = HeroPoseId::Idle2;
  });
  EXPECT_EQ(view->CurrentPoseIndex(), 0);
  // The scheduled pose falls back as well. If it differed from the current one, the character
  // would start with a pose change nobody asked for.
  EXPECT_EQ(view->ScheduledPoseIndex(), 0);
}

TEST_F(HeroTest, IdleDelaysLieBetweenTheirBounds) {
  HeroViewBase* view = Hero("Hero000");
  ASSERT_NE(view, nullptr);
  // One value would say little about a delay that can differ from call to call; 200 of them make a
  // slip past either bound likely to show.
  for (int i = 0; i < 200; ++i) {
    const int32_t d = view->GetDelayForIdleAnimation();
    EXPECT_GE(d, 2000);
    EXPECT_LE(d, 5000);
  }
}

TEST_F(HeroTest, TheSameEmotionTwiceChangesNothingNotEvenTheMask) {
  HeroViewBase* view = Hero("Hero000");
  ASSERT_NE(view, nullptr);
  Frames(1);
  HeroEmotionView* face = view->EmotionsView();
  ASSERT_NE(face, nullptr);
  face->SetupEmotion(HeroEmotion::Angry1, false, true);
  auto* graphic = view->GetComponent<platform::SkeletonGraphic>();
  platform::Slot* slot = graphic->GetSkeleton()->FindSlot("face");
  platform::Slot* mask = graphic->GetSkeleton()->FindSlot("mask");
  // A copy, because the slot's attachment is replaced further down and the old name is still
  // needed for comparison.
  const std::string angry = slot->attachment.Name();
  EXPECT_FALSE(mask->attachment.Name().empty());
  // The last argument now asks for no mask, yet the mask stays: an emotion that is already set
  // returns before the mask is touched.
  face->SetupEmotion(HeroEmotion::Angry1, true, false);
  EXPECT_EQ(slot->attachment.Name(), angry);
  EXPECT_FALSE(mask->attachment.Name().empty());
  // The same request for no mask together with a new emotion does clear it, which shows that the
  // call above was skipped as a whole.
  face->SetupEmotion(HeroEmotion::Happy1, false, false);
  EXPECT_NE(slot->attachment.Name(), angry);
  EXPECT_TRUE(mask->attachment.Name().empty());
}

TEST_F(HeroTest, APoseChangeRunsThroughItsTransition) {
  HeroViewBase* view = Hero("Hero000");
  ASSERT_NE(view, nullptr);
  Frames(2);
  view->ScheduleAnimation(HeroPoseId::TalkOnPhone, false, HeroEmotion::Neutral1, false, false);
  // Scheduling only notes the wanted pose. The switch stays pending until the animator has gone
  // through the transition, for which the 60 frames below leave time.
  EXPECT_TRUE(view->NeedSwitchPose());
  Frames(60);
  EXPECT_FALSE(view->NeedSwitchPose());
  EXPECT_EQ(view->GetCurrentPoseDesc().id, HeroPoseId::TalkOnPhone);
}

TEST_F(HeroTest, ASceneCharacterGoesWithThePins) {
  platform::GameObject* o =
      platform::Instantiate(platform::TemplateRef("story/heroes/Hero000_scene").Get(), nullptr);
  ASSERT_NE(o, nullptr);
  auto* mesh = o->GetComponent<platform::MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  EventManager::Broadcast(EvTogglePins{false});
  EXPECT_FALSE(mesh->Enabled());
  // Only the renderer is switched off. The object stays active, and the next event can bring the
  // character back.
  EXPECT_TRUE(o->ActiveSelf());
  EventManager::Broadcast(EvTogglePins{true});
  EXPECT_TRUE(mesh->Enabled());
  SyncHeroViewScene scene;
  // The query goes out empty, and characters in the scene add themselves to it; one was made, so
  // one answers.
  EXPECT_EQ(EventManager::SyncBroadcast(scene).heroes.size(), 1u);
}

// --- Animator-state behaviours ---

class BehavioursTest : public AnimatorWorld {};

TEST_F(BehavioursTest, ACompleteHandlerReportsOnceInTheStateOrOnExit) {
  const char* controller = R"({"parameters": [{"name": "Leave", "type": "Trigger"}],
    "layers": [{"defaultState": "Play", "states": [
      {"name": "Play", "length": 1, "behaviours": [{"type": "AnimationCompleteHandler"}],
       "transitions": [{"to": "Rest", "conditions": [{"parameter": "Leave", "mode": "If"}]}]},
      {"name": "Rest", "loop": true}]}]})";
  platform::Animator* ended = Make(controller, "Ended");
  // Kept before the next Make replaces the member.
  AnimatedProbe* endedProbe = probe;
  platform::Animator* left = Make(controller, "Left");
  AnimatedProbe* leftProbe = probe;
  // 0.6 s of an animation that lasts 1 s, so neither has completed yet.
  Frames(6, 0.1f);
  left->SetTrigger("Leave");  // before its animation ended
  // At 1.6 s both have reported once: one because its animation ended, the other because it left
  // the state early.
  Frames(10, 0.1f);
  EXPECT_EQ(leftProbe->completions, 1);
  EXPECT_EQ(endedProbe->completions, 1);
  ended->SetTrigger("Leave");
  Frames(3, 0.1f);
  // Leaving after the end adds nothing. Either cause reports, but whichever comes second is
  // silent.
  EXPECT_EQ(endedProbe->completions, 1);
}

TEST_F(BehavioursTest, AnIntervalTriggerFiresAfterWholeSecondsOfRealTimeAlsoWithGameClocksPaused) {
  // Pauses the game's clocks. The interval must still run down, as it counts real time.
  EventManager::Broadcast(EvToggleGameTimer{false, true});
  // The delay is drawn anew for every animator, so several runs are needed to meet more than one
  // of its values.
  for (int run = 0; run < 12; ++run) {
    // A trigger is used up by the transition it causes, so the test cannot rely on seeing it. The
    // Done state therefore sets a bool, which stays.
    platform::Animator* a = Make(R"({"parameters": [{"name": "Fire", "type": "Trigger"}, {"name": "Fired", "type": "Bool"}],
      "layers": [{"defaultState": "Wait", "states": [
        {"name": "Wait", "loop": true, "behaviours": [{"type": "SetTriggerByInterval", "settings": {"minDelay": 2, "maxDelay": 5, "triggerName": "Fire"}}],
         "transitions": [{"to": "Done", "conditions": [{"parameter": "Fire", "mode": "If"}]}]},
        {"name": "Done", "loop": true, "behaviours": [{"type": "UpdateBoolOnEnter", "settings": {"fieldName": "Fired", "value": true}}]}]}]})");
    a->unscaledTime = true;
    float waited = 0.f;
    // The limit of 10 s ends the loop if the trigger never fires; the check below then fails
    // instead of the test hanging.
    while (!a->GetBool("Fired") && waited < 10.f) {
      Frames(1, 0.05f);
      waited += 0.05f;
    }
    // Fired on the first frame past 2, 3 or 4 seconds.
    const float whole = std::floor(waited - 0.05f + 1e-3f);
    EXPECT_TRUE(whole == 2.f || whole == 3.f || whole == 4.f) << waited;
    platform::Destroy(&a->GetGameObject());
  }
}

TEST_F(BehavioursTest, ATriggerSetDuringAStateIsClearedOnExitWhenSoAsked) {
  platform::Animator* a = Make(R"({"parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Later", "type": "Trigger"}],
    "layers": [{"defaultState": "A", "states": [
      {"name": "A", "loop": true, "behaviours": [{"type": "UpdateTriggerOnExit", "settings": {"TriggerName": "Later", "triggered": false}}],
       "transitions": [{"to": "B", "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "B", "loop": true, "transitions": [{"to": "C", "conditions": [{"parameter": "Later", "mode": "If"}]}]},
      {"name": "C", "loop": true}]}]})");
  Frames(1);
  // Both triggers are set while A plays, but A has no transition for Later, so it would wait there
  // for B.
  a->SetTrigger("Later");
  a->SetTrigger("Go");
  Frames(3);
  // Leaving A clears Later. Had it survived, the three frames would have let B pass straight on to
  // C.
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
}

}  // namespace
}  // namespace tc
