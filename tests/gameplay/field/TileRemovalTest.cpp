/*
 * Moves, removes and decorates a tile made from the "tile" template while the tests step the
 * clocks by hand. Callbacks leave their labels in a shared list, so a comparison shows whether
 * they ran, how often and in what order. A life token taken during setup tells whether the tile
 * still exists. The later tests check which sorting layer an effect lands on and how an animation
 * state starts, pauses and ends its effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldFeature.h"
#include "platform/engine/Template.h"
#include "platform/present/PresentComponents.h"
#include "platform/present/Renderers.h"
#include "platform/present/Skeleton.h"

namespace tc {
namespace {

using platform::Vector3;

class TileRemovalTest : public testing::PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    // A disappearance effect that plays for a while.
    engine->PutData(platform::Template::FileOf("effects/tile_disappear"), R"({"name": "Puff"})");
    platform::GameObject* object = platform::Instantiate(platform::Template::Load("tile"));
    ASSERT_NE(object, nullptr);
    tile = object->GetComponent<Tile>();
    tile->tileSettings = content.tileSettings.get();
    life = tile->Life();
  }
  // Each run appends the label again, so a callback that fired twice would show up as a duplicate.
  // The closure holds the fixture by pointer.
  std::function<void()> Note(std::string what) {
    return [this, what = std::move(what)] { calls.push_back(what); };
  }

  Tile* tile = nullptr;
  // Taken while the tile is alive, so its end can be asked about without going through the tile
  // pointer.
  LifeToken life;
  std::vector<std::string> calls;
};

TEST_F(TileRemovalTest, ASkippedMoveCallsBackAtOnceWhereTheTileStands) {
  tile->SetLocalPosition({1.f, 2.f, 0.f});
  // With the skip flag set neither position is applied: the tile stays at (1, 2, 0), and no
  // trajectory is left to step later.
  tile->MoveTo(true, {5.f, 5.f, 0.f}, {9.f, 9.f, 0.f}, Vector3::One(), {750, {}, {}}, Note("moved"));
  EXPECT_EQ(calls, std::vector<std::string>{"moved"});
  EXPECT_EQ(tile->LocalPosition(), (Vector3{1.f, 2.f, 0.f}));
  EXPECT_EQ(tile->trajectoryOrNull, nullptr);
}

TEST_F(TileRemovalTest, WhileMovingTheCoveredLookIsOffAndALayerChangeStopsTheMove) {
  tile->SetTopBlocked(true);
  ASSERT_TRUE(tile->view.animator.GetBool("TopBlocked"));
  tile->MoveTo(false, {}, {4.f, 0.f, 0.f}, Vector3::One(), {100, {}, {}}, Note("moved"));
  EXPECT_FALSE(tile->view.animator.GetBool("TopBlocked"));
  // 200 outlasts the move's 100, so landing, callback and restored look can all be checked after
  // one step.
  Advance(200);
  EXPECT_EQ(calls, std::vector<std::string>{"moved"});
  EXPECT_TRUE(tile->view.animator.GetBool("TopBlocked")) << "back once it has landed";
  EXPECT_NEAR(tile->LocalPosition().x, 4.f, 1e-5f);

  tile->MoveTo(false, {}, {8.f, 0.f, 0.f}, Vector3::One(), {100, {}, {}}, Note("again"));
  Advance(50);
  tile->MoveToLayer("FX");
  // Where half a move ends depends on the easing, so the place is recorded instead of computed.
  // The later comparison is exact because nothing may write the position after the stop.
  const float stoppedAt = tile->LocalPosition().x;
  Advance(200);
  // The list still holds "moved" from the first move, so a size of 1 means that "again" is absent.
  EXPECT_EQ(calls.size(), 1u) << "a stopped move never calls back";
  EXPECT_EQ(tile->LocalPosition().x, stoppedAt);
  EXPECT_EQ(tile->view.sortingLayer, "FX");
}

TEST_F(TileRemovalTest, RemovalCallbacksRunOnceWhenTheDisappearanceEndsInTheOrderGiven) {
  tile->DisappearAndDestroy(Note("first"));
  // A removal already under way keeps its first callback and drops this one. Below, a plain
  // disappearance followed by a removal keeps both.
  tile->DisappearAndDestroy(Note("dropped"));
  EXPECT_TRUE(tile->Matched());
  EXPECT_TRUE(calls.empty()) << "the effect is still playing";
  // The tile counts as matched from the call on but is destroyed only when the effect ends, so for
  // a while it is both matched and alive.
  EXPECT_TRUE(life.Alive());
  NextFixedStep();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_FALSE(life.Alive());

  // A disappearance that began on its own collects the later callbacks.
  platform::GameObject* object = platform::Instantiate(platform::Template::Load("tile"));
  Tile& other = *object->GetComponent<Tile>();
  // Drops "first", left by the first half of the test.
  calls.clear();
  other.Disappear(Note("disappeared"), content.tileSettings->disappearEffectTemplate);
  other.DisappearAndDestroy(Note("destroyed"));
  NextFixedStep();
  EXPECT_EQ(calls, (std::vector<std::string>{"disappeared", "destroyed"}));
  EXPECT_FALSE(other.Life().Alive());
}

TEST_F(TileRemovalTest, ADisappearedTileIsDestroyedAtOnceLater) {
  tile->Disappear(Note("disappeared"), content.tileSettings->disappearEffectTemplate);
  NextFixedStep();
  EXPECT_TRUE(tile->disappeared);
  EXPECT_TRUE(life.Alive()) << "it was not asked to go";
  // The effect has already ended, so there is nothing to wait for: callback and destruction both
  // happen inside this call, with no fixed step in between.
  tile->DisappearAndDestroy(Note("destroyed"));
  EXPECT_FALSE(life.Alive());
  EXPECT_EQ(calls, (std::vector<std::string>{"disappeared", "destroyed"}));
  tile->Disappear(Note("again"), content.tileSettings->disappearEffectTemplate);
  EXPECT_EQ(calls.size(), 2u) << "a tile disappears once";
}

TEST_F(TileRemovalTest, SkippedARemovalEndsWithinTheCall) {
  // No clock is advanced after this, so the callback and the destruction must both come from the
  // call itself.
  Skip(true);
  tile->DisappearAndDestroy(Note("destroyed"));
  EXPECT_EQ(calls, std::vector<std::string>{"destroyed"});
  EXPECT_FALSE(life.Alive());
}

TEST_F(TileRemovalTest, TheGavelCallsBackAfterItsDelayBeforeTheTileDisappears) {
  // Starts as true so that the later check fails both when the callback never runs and when it
  // runs after the tile is matched.
  bool matchedAtCallback = true;
  tile->GavelEffect([&] { matchedAtCallback = tile->Matched(); });
  // The two steps bracket the delay: at 490 the timer is still pending, at 510 it has fired.
  Advance(490);
  EXPECT_TRUE(tile->timerOrNull.has_value());
  EXPECT_FALSE(tile->Matched());
  Advance(20);
  EXPECT_FALSE(matchedAtCallback);
  EXPECT_TRUE(tile->Matched()) << "then it disappears";
  EXPECT_TRUE(tile->destroying);
}

TEST_F(TileRemovalTest, TileEffectsDrawWithTheTilesOnTheFieldAndAboveThemOffIt) {
  platform::RegisterPresentComponents();
  engine->PutData(platform::Template::FileOf("effects/glow"), R"({"name": "Glow",
      "components": [{"type": "SkeletonAnimation"}, {"type": "MeshRenderer"}],
      "children": [{"name": "Spark", "components": [{"type": "MeshRenderer"}]}]})");
  const platform::TemplateRef glow("effects/glow");
  auto layers = [](platform::GameObject* effect) {
    std::vector<std::string> out;
    // The glow template has one renderer on its root and one on its child, which is why two layer
    // names are expected for each effect.
    for (auto* r : effect->GetComponentsInChildren<platform::Renderer>(true)) {
      out.push_back(r->SortingLayerName());
    }
    return out;
  };
  const std::string tiles = content.tileSettings->layerTilesName;
  const std::string fx = content.tileSettings->layerFXName;
  tile->IsOnField = true;
  platform::GameObject* on = tile->PlaySkeletonEffect(glow, false, false);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(layers(on), (std::vector<std::string>{tiles, tiles}));
  tile->IsOnField = false;
  platform::GameObject* off = tile->PlaySkeletonEffect(glow, false, true);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(layers(off), (std::vector<std::string>{fx, fx}));

  // An animation state shows it while it lasts and holds it still while choreographies pause.
  auto* animator = tile->GetGameObject().AddComponent<platform::Animator>();
  PlayEffectForTileAnimation state;
  state.effectTemplate = glow;
  state.onTop = true;
  // Enter and exit are called by hand, so the effect's lifetime is tested without running an
  // animator state machine.
  state.OnStateEnter(*animator, {}, 0);
  platform::GameObject* shown = state.EffectOrNull();
  ASSERT_NE(shown, nullptr);
  auto* skeleton = shown->GetComponent<platform::SkeletonAnimation>();
  Toggle(false, false);  // only the game clocks: the effect runs on
  EXPECT_EQ(skeleton->timeScale, 1.f);
  // The game clocks are resumed first, so the zero time scale below can come only from pausing the
  // choreographies.
  Toggle(true, false);
  Toggle(false, true);
  EXPECT_EQ(skeleton->timeScale, 0.f);
  Toggle(true, true);
  EXPECT_EQ(skeleton->timeScale, 1.f);
  // Leaving the state must both clear its own reference and destroy the effect object.
  state.OnStateExit(*animator, {}, 0);
  EXPECT_EQ(state.EffectOrNull(), nullptr);
  EXPECT_FALSE(shown->IsAlive());
  Toggle(false, true);  // no longer listening
}

}  // namespace
}  // namespace tc
