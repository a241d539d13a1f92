/*
 * Checks how long a particle effect lives, how it pauses and fades, and when a timed object goes.
 * Each test loads an effect from JSON through Effect(), steps the engine with Frames(), 1/60 s a
 * frame by default, and reads the state left behind, so the frame counts decide what is seen.
 */
#include <gtest/gtest.h>

#include "PresentWorld.h"
#include "platform/engine/Template.h"
#include "platform/present/ParticleSystem.h"

namespace tc::platform::testing {
namespace {

class ParticleSystemTest : public PresentWorld {
 protected:
  // Settings are read in through Serialize before the test runs a frame, so its first frame
  // already uses them.
  ParticleSystem* Effect(const std::string& settings, Transform* parent = nullptr) {
    GameObject* o = GameObject::Create("Effect", parent);
    auto* p = o->AddComponent<ParticleSystem>();
    Json j = ParseJson(settings, "test");
    Archive a(j, ReadSite{"test"});
    p->Serialize(a);
    return p;
  }
};

TEST_F(ParticleSystemTest, AnEffectIsAliveWhileItEmitsOrItsParticlesLive) {
  ParticleSystem* p = Effect(R"({"duration": 0.5, "rateOverTime": 40, "startLifetime": 1})");
  Frames(1);
  EXPECT_TRUE(p->IsPlaying());
  Frames(30);  // emission over, particles still alive
  EXPECT_GT(p->ParticleCount(), 0);
  EXPECT_TRUE(p->IsAlive());
  Frames(60);  // the last ones, from 0.5 s, live until 1.5 s
  EXPECT_EQ(p->ParticleCount(), 0);
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(ParticleSystemTest, ChildEffectsCountOnlyWhenAsked) {
  ParticleSystem* main =
      Effect(R"({"duration": 0.1, "bursts": [{"time": 0, "count": 5}], "startLifetime": 0.2})");
  Effect(R"({"duration": 2, "rateOverTime": 20, "startLifetime": 0.5})", &main->GetTransform());
  // After 0.5 s the parent's burst is dead (0.2 s) while the child emits until 2 s.
  Frames(30);
  EXPECT_FALSE(main->IsAlive(false));
  EXPECT_TRUE(main->IsAlive(true));
}

TEST_F(ParticleSystemTest, APausedEffectHoldsItsParticles) {
  ParticleSystem* p =
      Effect(R"({"duration": 0.2, "bursts": [{"time": 0, "count": 8}], "startLifetime": 0.5})");
  Frames(6);
  const int count = p->ParticleCount();
  ASSERT_GT(count, 0);
  p->Pause();
  // Two seconds, four times the 0.5 s life: without the pause no particle would be left.
  Frames(120);
  EXPECT_EQ(p->ParticleCount(), count);
  EXPECT_TRUE(p->IsAlive());
  p->Play();
  Frames(60);
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(ParticleSystemTest, ParticlesDrawAndFadeOverTheirLife) {
  MakeCamera();
  ParticleSystem* p = Effect(R"({"duration": 1, "bursts": [{"time": 0, "count": 3}],
      "rateOverTime": 0, "startLifetime": 1, "startSpeed": 0, "startColor": [1, 1, 1, 1], "endColor": [1, 1, 1, 0],
      "sortingLayerName": "FX"})");
  // 31/60 s is just over half the life, so alpha has dropped from 1 to about 0.48.
  Frames(31);
  ASSERT_EQ(renderer.Last().items.size(), 3u);
  EXPECT_NEAR(renderer.Last().items[0].color.a, 0.5f, 0.05f);
  EXPECT_EQ(p->SortingLayerName(), "FX");
}

TEST_F(ParticleSystemTest, TimedDestroyRemovesTheObjectAfterGameTime) {
  GameObject* o = GameObject::Create("Copy");
  const LifeToken life = o->Life();
  TimedDestroy::Schedule(*o, 1.5f);
  Frames(80, 0.0125f);  // 1.0 s
  EXPECT_TRUE(life.Alive());
  // 121 frames of 0.0125 s make 1.5125 s, just past the 1.5 s asked for.
  Frames(41, 0.0125f);
  EXPECT_FALSE(life.Alive());
}

}  // namespace
}  // namespace tc::platform::testing
