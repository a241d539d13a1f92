/*
 * Checks how long effect copies live and who removes them, with small particle templates whose
 * lifetimes can be worked out by hand. Run advances the engine in fixed frames, and the Ticker
 * turns these into the update events that the timers and effects are driven by. The tests cover
 * the window controller, the single-effect player and the auto-destroyer in turn. Life tokens are
 * taken before a copy is due to go, since a plain pointer could not be asked afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/ParticleEffectController.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/present/ParticleSystem.h"
#include "runtime/FxAutoDestroyer.h"
#include "runtime/GlobalTimer.h"
#include "runtime/ParticleEffectPlayer.h"
#include "runtime/Ticks.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::LogCapture;
using platform::ParticleSystem;

// Sends the frame and fixed-step ticks the way the application object does.
class Ticker : public platform::Component {
 protected:
  void Update() override { EventManager::Broadcast(EvUpdate{}); }
  void FixedUpdate() override { EventManager::Broadcast(EvFixedUpdate{}); }
};

class ParticleEffectsTest : public ::testing::Test {
 protected:
  // The order matters: subscriptions left by an earlier test are cleared before the clocks and the
  // Ticker exist. The destructor mirrors this, ending the clocks before it clears the events. The
  // engine is a member, so it is ready before this body runs and outlives the destructor's body.
  ParticleEffectsTest() {
    EventManager::CleanUp();
    RegisterAppComponents();
    clocks.emplace();
    GameObject::Create("Ticker")->AddComponent<Ticker>();
    // A short burst, a long looping emitter, a burst with a child that keeps emitting.
    engine.PutData("templates/fx/Burst.json", R"({"name": "Burst", "components": [
        {"type": "ParticleSystem", "settings": {"duration": 1.5, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 6}], "startLifetime": 0.4}}]})");
    engine.PutData("templates/fx/Spark.json", R"({"name": "Spark", "components": [
        {"type": "ParticleSystem", "settings": {"duration": 0.3, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 6}], "startLifetime": 0.4}}]})");
    engine.PutData("templates/fx/Loop.json", R"({"name": "Loop", "components": [
        {"type": "ParticleSystem", "settings": {"duration": 1, "loop": true}}]})");
    engine.PutData("templates/fx/WithTrail.json", R"({"name": "WithTrail", "components": [
        {"type": "ParticleSystem", "settings": {"duration": 0.1, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 4}], "startLifetime": 0.2}},
        {"type": "FxAutoDestroyer"}],
      "children": [{"name": "Trail", "components": [{"type": "ParticleSystem",
        "settings": {"duration": 1, "rateOverTime": 20, "startLifetime": 0.3}}]}]})");
  }
  ~ParticleEffectsTest() override {
    clocks.reset();
    EventManager::CleanUp();
  }

  // Frames of 50 ms: each runs two and a half fixed steps of 20 ms.
  void Run(float seconds) {
    // Adding a half rounds to the nearest frame. 1.45 / 0.05 may come out just below 29 in
    // floating point, and plain truncation would then lose a frame.
    const int frames = static_cast<int>(seconds / 0.05f + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Frame(0.05f);
  }

  // Builds a window whose children Box0, Box1 and so on are listed as containers by name. The
  // number in PlayWindowParticleEffect2 picks the template, counted from one, and its argument
  // picks the container, counted from zero.
  ParticleEffectController* Controller(const std::vector<std::string>& templates, int containers) {
    GameObject* o = GameObject::Create("Window");
    auto* c = o->AddComponent<ParticleEffectController>();
    for (const auto& t : templates) c->effectsTemplates.emplace_back(t);
    for (int i = 0; i < containers; ++i) {
      GameObject* box = GameObject::Create("Box" + std::to_string(i), &o->GetTransform());
      c->effectContainer.emplace_back("Box" + std::to_string(i));
      (void)box;
    }
    return c;
  }

  platform::Engine engine;
  std::optional<GlobalTimer> clocks;
};

TEST_F(ParticleEffectsTest, BadIndexesAreReportedAndPlayNothing) {
  ParticleEffectController* c = Controller({"fx/Burst", "fx/Loop"}, 1);
  LogCapture log;
  // The third effect means template index 2, but only 0 and 1 exist. The next call has a good
  // template and asks for container 1 when there is only container 0.
  c->PlayWindowParticleEffect3(0);
  c->PlayWindowParticleEffect1(1);
  ASSERT_EQ(log.Count(platform::LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains("invalid effect template or container indexes 2, 0"));
  EXPECT_TRUE(log.Contains("invalid effect template or container indexes 0, 1"));
  EXPECT_EQ(c->GetGameObject().GetTransform().GetChild(0).ChildCount(), 0);
}

TEST_F(ParticleEffectsTest, LoopingCopiesLastUntilTheControllerGoes) {
  ParticleEffectController* c = Controller({"fx/Burst", "fx/Loop"}, 2);
  for (int i = 0; i < 3; ++i) c->PlayWindowParticleEffect2(1);
  // Five seconds is five times the loop's duration of one second, so a copy removed by its
  // duration would be gone by now.
  Run(5.f);
  ASSERT_EQ(c->Effects().size(), 3u);
  std::vector<LifeToken> copies;
  for (const auto& e : c->Effects()) {
    ASSERT_TRUE(e.Get());
    EXPECT_EQ(e.Get()->GetTransform().Parent()->GetGameObject().Name(), "Box1");
    copies.push_back(e.Get()->Life());
  }
  platform::Destroy(&c->GetGameObject());
  // One frame lets the destruction take effect before the tokens are asked.
  Run(0.05f);
  for (const auto& life : copies) EXPECT_FALSE(life.Alive());
}

TEST_F(ParticleEffectsTest, AnotherCopyGoesAfterItsMainDurationOfGameTime) {
  ParticleEffectController* c = Controller({"fx/Burst"}, 1);
  c->PlayWindowParticleEffect1(0);
  platform::Transform& box = c->GetGameObject().GetTransform().GetChild(0);
  ASSERT_EQ(box.ChildCount(), 1);
  const LifeToken copy = box.GetChild(0).GetGameObject().Life();
  // 29 frames make 1.45 s, just short of the duration of 1.5 s; two more make 1.55 s. The
  // particles live only 0.4 s, so it is the duration and not the last particle that keeps the
  // copy.
  Run(1.45f);
  EXPECT_TRUE(copy.Alive());
  Run(0.1f);
  EXPECT_FALSE(copy.Alive());
  EXPECT_TRUE(c->Effects().empty());
}

TEST_F(ParticleEffectsTest, APlayerReportsTheEndOncePausedTimeIsMadeUp) {
  GameObject* tile = GameObject::Create("Tile");
  auto* player = tile->AddComponent<ParticleEffectPlayer>();
  int completed = 0;
  // Alive for 0.7 s: emitting for 0.3 s, particles living 0.4 s.
  player->Init(platform::Template::Load("fx/Spark"), tile->GetTransform(), {-0.72f, 0.89f, 0.f},
               [&] { ++completed; });
  GameObject* copy = player->CurrentEffect();
  ASSERT_NE(copy, nullptr);
  const LifeToken copyLife = copy->Life();
  EXPECT_EQ(copy->GetTransform().LocalPosition(), (platform::Vector3{-0.72f, 0.89f, 0.f}));
  Run(0.2f);
  auto* effect = copy->GetComponent<ParticleSystem>();
  const int alive = effect->ParticleCount();
  ASSERT_GT(alive, 0);

  // Choreography paused: the copy freezes with its particles and the player waits.
  EventManager::Broadcast(EvToggleGameTimer{false, true});
  EXPECT_TRUE(effect->IsPaused());
  // Two seconds is far longer than a particle's 0.4 s, so an unchanged count proves that the
  // particles stood still.
  Run(2.f);
  EXPECT_EQ(effect->ParticleCount(), alive);
  EXPECT_EQ(completed, 0);

  // 0.25 s of the burst's particles were left.
  EventManager::Broadcast(EvToggleGameTimer{true, true});
  // Time before the pause counts: 0.2 + 0.15 = 0.35 s, when the burst's particles with their 0.4 s
  // are still there. The next run reaches 0.55 s, past both the emission and the particles.
  Run(0.15f);
  EXPECT_EQ(completed, 0);
  Run(0.2f);
  EXPECT_EQ(completed, 1);
  // The player and its copy are checked one frame after the callback, when their removal has gone
  // through.
  Run(0.05f);
  EXPECT_EQ(tile->GetComponent<ParticleEffectPlayer>(), nullptr);
  EXPECT_FALSE(copyLife.Alive());

  // A second start while the first copy lives: a warning and the callback at once.
  auto* second = tile->AddComponent<ParticleEffectPlayer>();
  // The looping effect keeps the first copy alive, so the second Init is sure to find one.
  second->Init(platform::Template::Load("fx/Loop"), tile->GetTransform(), {}, nullptr);
  LogCapture log;
  bool called = false;
  second->Init(platform::Template::Load("fx/Burst"), tile->GetTransform(), {},
               [&] { called = true; });
  EXPECT_TRUE(log.Contains("Player effect has beed already initialized"));
  EXPECT_TRUE(called);
}

TEST_F(ParticleEffectsTest, APlayerDestroyedEarlyTakesItsCopyAndNeverCallsBack) {
  GameObject* tile = GameObject::Create("Tile");
  auto* player = tile->AddComponent<ParticleEffectPlayer>();
  bool completed = false;
  // A looping effect does not finish by itself, so a callback here could come only from the
  // destruction.
  player->Init(platform::Template::Load("fx/Loop"), tile->GetTransform(), {},
               [&] { completed = true; });
  const LifeToken copy = player->CurrentEffect()->Life();
  Run(0.1f);
  platform::Destroy(tile);
  Run(2.f);
  EXPECT_FALSE(copy.Alive());
  EXPECT_FALSE(completed);
}

TEST_F(ParticleEffectsTest, ThePlayerCountsItsOwnParticlesTheAutoDestroyerItsChildrenToo) {
  GameObject* tile = GameObject::Create("Tile");
  auto* player = tile->AddComponent<ParticleEffectPlayer>();
  bool playerDone = false;
  player->Init(platform::Template::Load("fx/WithTrail"), tile->GetTransform(), {},
               [&] { playerDone = true; });
  GameObject* copy = player->CurrentEffect();
  int destroyerDone = 0;
  copy->GetComponent<FxAutoDestroyer>()->Init([&] { ++destroyerDone; });
  // The root's burst is over after about 0.2 s, but its trail emits for 1 s and its last particles
  // live 0.3 s more, about 1.3 s in all. Half a second falls between the two.
  Run(0.5f);
  EXPECT_TRUE(playerDone);  // its burst is over; the trail still emits

  // A copy played on its own: the auto-destroyer waits for the trail.
  GameObject* lone = platform::Instantiate(platform::Template::Load("fx/WithTrail"));
  const LifeToken life = lone->Life();
  lone->GetComponent<FxAutoDestroyer>()->Init([&] { ++destroyerDone; });
  Run(0.5f);
  EXPECT_TRUE(life.Alive());
  Run(1.f);
  EXPECT_FALSE(life.Alive());
  // Both copies add to the same counter, so 1 means that just one auto-destroyer reported: the
  // first copy went with its player.
  EXPECT_EQ(destroyerDone, 1);
}

}  // namespace
}  // namespace tc
