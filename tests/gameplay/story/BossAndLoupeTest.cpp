/*
 * Tests two story pieces: a boss whose face and animation react to progress, and a loupe that
 * drives magnifier effects on the camera. The boss tests call OnProgressChanged and step time to
 * see how the reaction timer and later progress interact. The loupe tests activate the loupe
 * object, toggle the clocks by event, and check both the lens components and the image passes that
 * BuildDrawList makes from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "StoryWorld.h"
#include "gameplay/story/BossAndLoupe.h"
#include "gameplay/story/Heroes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/present/Presenter.h"
#include "platform/present/Skeleton.h"
#include "runtime/GlobalTimer.h"

namespace tc {
namespace {

class BossCharacterTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    object = platform::Instantiate(platform::TemplateRef("features/boss_character").Get(), nullptr);
    boss = object->GetComponent<BossCharacter>();
    face = object->GetComponent<HeroEmotionView>();
    // Gives the new object a frame before a test looks at its idle face.
    Frames(1);
  }
  // Name of the animation on track 0, or an empty string when there is no state or nothing is
  // playing.
  std::string Animation() const {
    auto* state = object->GetComponent<platform::SkeletonGraphic>()->GetAnimationState();
    auto entry = state ? state->GetCurrent(0) : nullptr;
    return entry ? entry->AnimationName() : std::string();
  }

  platform::GameObject* object = nullptr;
  BossCharacter* boss = nullptr;
  HeroEmotionView* face = nullptr;
};

TEST_F(BossCharacterTest, AReactionShowsItsFaceForTheWholeEmotionDurationThenIdles) {
  ASSERT_TRUE(boss && face);
  EXPECT_EQ(face->CurrentEmotion(), boss->idleEmotion) << "idle face from the start";
  boss->OnProgressChanged(0.5f);
  EXPECT_EQ(Animation(), "react");
  EXPECT_EQ(face->CurrentEmotion(), boss->reactEmotion);
  Seconds(1.4f);
  EXPECT_EQ(face->CurrentEmotion(), boss->reactEmotion) << "1.5 s of reaction";
  // 1.4 s and then 1.6 s after the reaction bracket the 1.5 s at which the face must change back.
  Seconds(0.2f);
  EXPECT_EQ(face->CurrentEmotion(), boss->idleEmotion);
  Seconds(0.6f);
  EXPECT_EQ(Animation(), "idle") << "the idle loop follows the reaction";
}

// Dropping the fraction of the seconds would give a half-second reaction no time at all.
TEST_F(BossCharacterTest, AShortReactionFaceLastsItsRoundedMilliseconds) {
  struct Case {
    float seconds;
    int64_t ms;
  };
  // 0.0004 s is 0.4 ms and rounds to 0, while 0.5 s must keep its full 500 ms.
  for (const Case& c : {Case{1.5f, 1500}, Case{0.5f, 500}, Case{0.0004f, 0}, Case{2.f, 2000}}) {
    boss->emotionDuration = c.seconds;
    EXPECT_EQ(boss->EmotionDurationMs(), c.ms) << c.seconds;
  }
  boss->emotionDuration = 0.5f;
  boss->OnProgressChanged(0.25f);
  // Looks at 0.3 s and at 0.6 s, on either side of the half second.
  Seconds(0.3f);
  EXPECT_EQ(face->CurrentEmotion(), boss->reactEmotion);
  Seconds(0.3f);
  EXPECT_EQ(face->CurrentEmotion(), boss->idleEmotion);
}

TEST_F(BossCharacterTest, TheFinalAnimationNeverGoesBackToIdleEvenWhenAReactionTimerEndsLater) {
  boss->OnProgressChanged(0.75f);
  Seconds(0.5f);
  // The final step comes 0.5 s into a reaction and does not stop its timer. When that timer ends,
  // it must find the final state and leave the face alone.
  boss->OnProgressChanged(1.f);
  EXPECT_EQ(Animation(), "final");
  EXPECT_EQ(face->CurrentEmotion(), boss->finalEmotion);
  EXPECT_TRUE(boss->ReactionTimerRunning()) << "the reaction's timer still runs";
  Seconds(3.f);
  EXPECT_FALSE(boss->ReactionTimerRunning());
  EXPECT_EQ(face->CurrentEmotion(), boss->finalEmotion);
}

TEST_F(BossCharacterTest, NoProgressAfterAReactionShowsTheIdleFaceAtOnce) {
  boss->OnProgressChanged(0.5f);
  boss->OnProgressChanged(0.f);
  // Progress 0 does not wait for the reaction to end, and the timer still running must not bring
  // back another face later.
  EXPECT_EQ(face->CurrentEmotion(), boss->idleEmotion);
  Seconds(2.f);
  EXPECT_EQ(face->CurrentEmotion(), boss->idleEmotion) << "the timer ran out and changed nothing";
  // Without a reaction animation a step of progress plays the final one.
  boss->reactAnimation.clear();
  boss->OnProgressChanged(0.5f);
  EXPECT_EQ(Animation(), "final");
}

TEST_F(BossCharacterTest, ABossWithoutAFaceOnlyAnimates) {
  platform::GameObject* plain = platform::GameObject::Create("Plain");
  plain->AddComponent<platform::SkeletonGraphic>()->SetSkeletonData(platform::SkeletonData::Load("boss"));
  // There is no HeroEmotionView on this object, yet a reaction emotion is set. Both the start of
  // the reaction and the end of its 0.2 s timer have to cope with the missing face.
  auto* other = Add<BossCharacter>(*plain, [](BossCharacter& b) {
    b.idleAnimation = "idle";
    b.reactAnimation = "react";
    b.reactEmotion = HeroEmotion::Angry1;
    b.emotionDuration = 0.2f;
  });
  Frames(1);
  other->OnProgressChanged(0.5f);
  Seconds(0.8f);
  auto entry = plain->GetComponent<platform::SkeletonGraphic>()->GetAnimationState()->GetCurrent(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->AnimationName(), "idle");
}

class LoupeTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    glass = camera->GetGameObject().AddComponent<LoupeMagifierGlassVolume>();
    // Starts switched off, so a lens found enabled later was turned on by the loupe.
    glass->SetEnabled(false);
    loupeObject = platform::GameObject::Create("Loupe");
    loupeObject->GetTransform().SetPosition({1.f, 2.f, 0.f});
    // Inactive before the component is added, so the loupe does not start until a test activates
    // it.
    loupeObject->SetActive(false);
    loupe = Add<Loupe>(*loupeObject, [](Loupe& l) {
      l.radius = 1.5f;
      l.distortion = 3.f;
      l.form = 0.4f;
    });
  }
  void TearDown() override {
    // The support flag is static and would otherwise stay off for the tests that follow.
    platform::ImageEffect::SetSupported(true);
    StoryWorld::TearDown();
  }
  // The second flag includes the choreography clock; with false there, only the game clocks are
  // switched.
  static void Choreography(bool run) { EventManager::Broadcast(EvToggleGameTimer{run, true}); }
  // An unanswered request keeps its default position of 0, which differs from the loupe's 1 and 2.
  static platform::Vector3 LoupeAt() {
    SyncLoupePosition request;
    return EventManager::SyncBroadcast(request).position;
  }

  LoupeMagifierGlassVolume* glass = nullptr;
  platform::GameObject* loupeObject = nullptr;
  Loupe* loupe = nullptr;
};

TEST_F(LoupeTest, TheLensFollowsTheLoupeAndFreezesWithTheChoreographyClock) {
  EXPECT_FLOAT_EQ(LoupeAt().x, 0.f) << "nobody answers before a loupe is enabled";
  loupeObject->SetActive(true);
  EXPECT_TRUE(glass->Enabled());
  EXPECT_FLOAT_EQ(glass->radius, 1.5f);
  EXPECT_FLOAT_EQ(glass->distortion, 3.f);
  EXPECT_FLOAT_EQ(glass->form, 0.4f);
  Frames(1);
  // 93.75 pixels a unit at size 5.12 on 540 × 960.
  EXPECT_NEAR(glass->position.x, 0.5f + 93.75f / 540.f, 1e-4f);
  // The loupe is 2 units up: 187.5 of 960 pixels above the middle, so about 0.695 of the height.
  EXPECT_NEAR(glass->position.y, 0.5f + 2.f * 93.75f / 960.f, 1e-4f);
  platform::DrawList list;
  platform::BuildDrawList(540, 960, list);
  ASSERT_EQ(list.imagePasses.size(), 1u);
  EXPECT_EQ(list.imagePasses[0].material.shader, platform::Material::kGlassVolume);
  EXPECT_FLOAT_EQ(list.imagePasses[0].material.GetVector("_Center")[0], glass->position.x);
  EXPECT_FLOAT_EQ(list.imagePasses[0].material.GetFloat("_Distortion"), 3.f);

  Choreography(false);
  EXPECT_FALSE(glass->Enabled());
  // The same list is filled again, so the pass from the first build must be gone too.
  platform::BuildDrawList(540, 960, list);
  EXPECT_TRUE(list.imagePasses.empty());
  Choreography(true);
  EXPECT_TRUE(glass->Enabled());
  EventManager::Broadcast(EvToggleGameTimer{false, false});
  EXPECT_TRUE(glass->Enabled()) << "the game clocks alone leave the lens on";
  EventManager::Broadcast(EvToggleGameTimer{true, false});

  loupeObject->SetActive(false);
  EXPECT_FALSE(glass->Enabled());
  // Switching the clock back on would enable the lens if the loupe still listened after being
  // deactivated.
  Choreography(false);
  Choreography(true);
  EXPECT_FALSE(glass->Enabled()) << "without a loupe the clock switches nothing";
}

TEST_F(LoupeTest, WithoutALensTheLoupeStillAnswersItsPosition) {
  platform::Destroy(glass);
  // Lets the destruction take effect before the loupe is enabled and looks for its lens.
  Frames(1);
  loupeObject->SetActive(true);
  EXPECT_EQ(loupe->GlassOrNull(), nullptr);
  EXPECT_FLOAT_EQ(LoupeAt().x, 1.f);
  EXPECT_FLOAT_EQ(LoupeAt().y, 2.f);
  // With no lens to switch, both clock changes simply have to pass without a failure.
  Choreography(false);
  Choreography(true);
}

TEST_F(LoupeTest, ADeviceWithoutImageEffectsSwitchesTheLensesOff) {
  // Turned off before the loupe is activated, because activation would otherwise enable the lens.
  platform::ImageEffect::SetSupported(false);
  auto* multi = camera->GetGameObject().AddComponent<LoupeMagnifierGlass>();
  loupeObject->SetActive(true);
  Frames(1);
  EXPECT_FALSE(glass->Enabled());
  EXPECT_FALSE(multi->Enabled());
}

TEST_F(LoupeTest, TheMultiGlassMagnifierIsRoundOnScreenAndItsGlassFollowsTheLoupe) {
  auto* multi = Add<LoupeMagnifierGlass>(camera->GetGameObject(), [](LoupeMagnifierGlass& m) {
    // Counts from 0, while the shader names count from 1, so glass 2 appears below as Radial3 and
    // Outer3.
    m.m_GlassIndex = 2;
    m.m_UseComplicated = true;
  });
  loupeObject->SetActive(true);
  Frames(2);
  // The radius is a fraction of each screen side. 0.1 of 960 is 96 pixels; the same 96 on a width
  // of 540 takes about 0.178.
  EXPECT_NEAR(multi->m_InitialRadiusX, 0.1f * 960.f / 540.f, 1e-5f);
  EXPECT_EQ(multi->Pass(), static_cast<int>(platform::MagnifierPass::ComplicatedSingle));
  platform::DrawList list;
  platform::BuildDrawList(540, 960, list);
  ASSERT_EQ(list.imagePasses.size(), 2u) << "both lenses of the camera";
  const platform::Material& m = list.imagePasses[1].material;
  EXPECT_EQ(list.imagePasses[1].pass, 2);
  const auto radial = m.GetVector("_ComplicatedCenterRadial3");
  EXPECT_NEAR(radial[0], glass->position.x, 1e-5f);
  EXPECT_NEAR(radial[1], glass->position.y, 1e-5f);
  EXPECT_NEAR(radial[2] * 540.f, radial[3] * 960.f, 1e-3f) << "as wide as high in pixels";
  EXPECT_FLOAT_EQ(m.GetFloat("_ComplicatedRadiusOuter3"), 0.6f);
  // Glass 8 is not the chosen one, yet its values must reach the material as well.
  EXPECT_FLOAT_EQ(m.GetFloat("_SimpleAmount8"), 0.5f) << "every glass gets its start values";
}

}  // namespace
}  // namespace tc
