/*
 * Checks where the story camera stands after it is moved by queued executor commands, by broadcast
 * events or by the scroller's own callback. Most tests build a map with a given horizontal bound,
 * place markers in it, and step simulated time with Seconds while they compare CameraX with a
 * position worked out by hand. Commands run in queue order, so a flag set by a second command
 * tells when the first has completed. The remaining tests leave the camera alone: they look at how
 * the map chooses its bound, how it counts hide requests, and which bounds its loader turns away.
 */
#include <gtest/gtest.h>

#include <memory>

#include "StoryWorld.h"
#include "gameplay/profile/ConditionDesc.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Executor.h"

namespace tc {
namespace {

// Half the view's width in world units. A camera whose view just touches a bound's left edge
// therefore stands at MinX + 2.88, and the expected positions below are built from that.
constexpr float kHalf = 2.88f;  // 5.12 × 540 / 960

class CameraAndScrollTest : public testing::StoryWorld {};

TEST_F(CameraAndScrollTest, AnEasedMoveLastsItsDistanceOverItsSpeed) {
  MapWithBound(-20.f, 20.f);
  platform::GameObject* target = Marker(CameraMarkerID::Marker01, 6.f);
  bool done = false;
  Executor executor("Test");
  // The target is 6 units away and the speed is 2, so the move takes 3 seconds.
  executor.AddCommand(std::make_unique<CmdMoveCameraToObject>(&target->GetTransform(), 0.f, 0.f, 2.f,
                                                              EasingFunction::Ease::Linear));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { done = true; }));
  EXPECT_NEAR(CameraX(), 0.f, 1e-4f);
  Seconds(1.5f);
  EXPECT_NEAR(CameraX(), 3.f, 0.02f) << "half way after half the time";
  EXPECT_FALSE(done);
  // Now at 2.95 s, just short of the end; the next step passes 3 s. The two checks close in on the
  // duration from both sides.
  Seconds(1.45f);
  EXPECT_FALSE(done);
  Seconds(0.3f);
  EXPECT_TRUE(done);
  EXPECT_NEAR(CameraX(), 6.f, 1e-3f);
  executor.Dispose();
}

TEST_F(CameraAndScrollTest, AMarkerJumpWithAPivotEndsAQuarterScreenLeftOfTheEasedMove) {
  MapWithBound(-20.f, 20.f);
  Marker(CameraMarkerID::Marker02, 8.f);
  const CameraMarkerDesc desc{CameraMarkerID::Marker02, 0.5f};
  Executor executor("Test");
  executor.AddCommand(std::make_unique<CmdMoveCameraToMarker>(desc, 2.f, EasingFunction::Ease::EaseInOutQuad));
  // 8 units at speed 2 need 4 seconds, so 8 seconds leave the move well behind before the jump is
  // sent.
  Seconds(8.f);
  const float moved = CameraX();
  EXPECT_NEAR(moved, 8.f, 1e-3f) << "the eased move ends centred on the marker";
  // The same desc gives a different place here: the pivot of 0.5 takes 0.5 × 2.88 = 1.44 off the
  // marker, so the camera lands at 6.56, while the eased move ignored the pivot.
  EventManager::Broadcast(EvMoveCameraToMarkerFast{desc});
  EXPECT_NEAR(CameraX(), moved - 0.5f * kHalf, 1e-3f) << "a quarter of the screen's width";
  executor.Dispose();
}

// A move whose target goes completes at once, with a warning, so the queue behind it goes on.
TEST_F(CameraAndScrollTest, AMoveWhoseTargetGoesCompletesAtOnce) {
  MapWithBound(-20.f, 20.f);
  platform::GameObject* target = Marker(CameraMarkerID::Marker03, 10.f);
  bool after = false;
  Executor executor("Test");
  executor.AddCommand(std::make_unique<CmdMoveCameraToObject>(&target->GetTransform(), 0.f, 0.f, 2.f,
                                                              EasingFunction::Ease::Linear));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { after = true; }));
  Seconds(0.5f);
  // Only 0.5 s of a 5 s move (10 units at speed 2) have passed. The flag can turn true within the
  // next 0.1 s only if the command gives up its wait.
  platform::Destroy(target);
  Seconds(0.1f);
  EXPECT_TRUE(after);
  EXPECT_TRUE(log.Contains("went before the move ended"));
  executor.Dispose();
}

// Disposing a waiting move (its flow ends) lets the move finish without calling back into the
// freed command or its executor.
TEST_F(CameraAndScrollTest, ADisposedMoveForgetsItsExecutor) {
  MapWithBound(-20.f, 20.f);
  platform::GameObject* target = Marker(CameraMarkerID::Marker04, 4.f);
  auto executor = std::make_unique<Executor>("Doomed");
  executor->AddCommand(std::make_unique<CmdMoveCameraToObject>(&target->GetTransform(), 0.f, 0.f, 2.f,
                                                               EasingFunction::Ease::Linear));
  Seconds(0.5f);
  // Disposed first and freed after, while the move still has 1.5 of its 2 seconds to run.
  executor->Dispose();
  executor.reset();
  Seconds(3.f);  // the move goes on and ends: ASan would catch a call into the freed executor
  EXPECT_NEAR(CameraX(), 4.f, 1e-3f);
}

TEST_F(CameraAndScrollTest, TheHighestDoorThatHoldsChoosesTheBound) {
  // Conditions that ask a level's stars: 0 and 2 hold, 1 does not.
  stats[0] = {1, 1, false, false};
  stats[2] = {1, 1, false, false};
  platform::GameObject* root = platform::GameObject::Create("Location");
  location = Add<Location>(*root, [&](Location& l) {
    for (int i = 0; i < 3; ++i) {
      ConditionDesc d;
      d.type = ConditionType::LevelCompleted;
      d.levelId = LevelId(CaseId::TUT, i);
      l.conditionsDesc.push_back(d);
      // Bounds pair with conditions by index, and the right edge tells them apart: 10, 11 and 12,
      // with 0 for the default.
      l.bounds.push_back(Bound(-10.f, 10.f + static_cast<float>(i)));
    }
    l.defaultBound = Bound(-10.f, 0.f);
  });
  // Door 1 is closed, yet door 2 still wins: the choice does not stop at the first condition that
  // fails.
  EXPECT_EQ(location->CurrentBoundIndex(), 2);
  EXPECT_FLOAT_EQ(location->CurrentBound().MaxX(), 12.f);
}

TEST_F(CameraAndScrollTest, TwoHidesAndAShowKeepTheMapHidden) {
  MapWithBound(-10.f, 10.f);
  testing::Recorder<EvToggleUI> shadow;
  EventManager::Broadcast(EvToggleLocation{false});
  EventManager::Broadcast(EvToggleLocation{false});
  // Requests are counted: two hides make 2, this show leaves 1, and the map returns only at 0.
  EventManager::Broadcast(EvToggleLocation{true});
  EXPECT_FALSE(location->GetGameObject().ActiveSelf());
  EventManager::Broadcast(EvToggleLocation{true});
  EXPECT_TRUE(location->GetGameObject().ActiveSelf());
  // One show too many. The count stays at 0, since a count below it would swallow the next hide.
  EventManager::Broadcast(EvToggleLocation{true});
  EXPECT_EQ(location->DisabledRequests(), 0);
  ASSERT_EQ(shadow.size(), 5u) << "every request sends the shadow's toggle";
  // Entry 2 belongs to the first show. The map is still hidden then, so the shadow is told to stay
  // off too.
  EXPECT_EQ(shadow.events[2].visible, false);
  EXPECT_EQ(shadow.back().visibilityGroup, UIGroup::LocationShadow);
  EXPECT_TRUE(shadow.back().visible);
}

TEST_F(CameraAndScrollTest, ScrollValuesPlaceTheCameraInsideTheBound) {
  MapWithBound(-10.f, 30.f);
  ASSERT_TRUE(scroller->Initialized());
  EventManager::Broadcast(EvSetLocationScroll{0.f});
  // Scroll 0 keeps a margin of 0.6 between the view and the bound's edge: -10 + 2.88 + 0.6 =
  // -6.52.
  EXPECT_NEAR(CameraX(), -10.f + kHalf + 0.6f, 1e-4f);
  EventManager::Broadcast(EvSetLocationScroll{-0.1f});
  EXPECT_NEAR(CameraX(), -10.f + kHalf, 1e-4f) << "the elastic margin is the limit";
  // The echo of a placement and changes too small to see do not move the camera.
  EventManager::Broadcast(EvSetLocationScroll{0.5f});
  const float x = CameraX();
  // Moves the camera behind the scroller's back to a place it would not choose. If the scroller
  // wrote a position at all, 100 would be gone.
  camera->GetTransform().SetPosition({100.f, 0.f, -10.f});
  scroller->OnScrollChanged({0.5f + 0.5e-5f, 0.f});
  EXPECT_FLOAT_EQ(CameraX(), 100.f);
  scroller->OnScrollChanged({0.6f, 0.f});
  // The scroll range is 40 - 2 × 3.48 = 33.04 units, so a step of 0.1 moves the camera 3.304, from
  // 10 to 13.304.
  EXPECT_NEAR(CameraX(), x + 0.1f * (40.f - 2.f * (kHalf + 0.6f)), 1e-3f);
}

TEST_F(CameraAndScrollTest, BeforeItsSetupTheScrollerLeavesTheCamera) {
  // MapWithBound is not called here, so the scroller has no map to work on. Both the scroll value
  // and the marker jump must be dropped.
  scroller = Add<LocationScroller>(*platform::GameObject::Create("Scroll"));
  scroller->OnScrollChanged({0.7f, 0.f});
  Marker(CameraMarkerID::Marker05, 9.f);
  EventManager::Broadcast(EvMoveCameraToMarkerFast{{CameraMarkerID::Marker05, 0.f}});
  EXPECT_FALSE(scroller->Initialized());
  EXPECT_FLOAT_EQ(CameraX(), 0.f);
}

// A bound no wider than the view and its margins (any map on a wide enough screen) has no
// scroll range: the map stays centred, whatever the scroll value or the marker says.
TEST_F(CameraAndScrollTest, ANarrowBoundKeepsTheMapCentred) {
  // The bound is 6 wide, but the view and its two margins need 5.76 + 1.2 = 6.96. What remains is
  // the centre, (-1 + 5) / 2 = 2.
  MapWithBound(-1.f, 5.f);
  Marker(CameraMarkerID::Marker06, 4.f);
  EventManager::Broadcast(EvMoveCameraToMarkerFast{{CameraMarkerID::Marker06, 0.f}});
  EXPECT_NEAR(CameraX(), 2.f, 1e-4f);
  for (float s : {0.f, 1.f, -0.1f, 1.1f}) {
    EventManager::Broadcast(EvSetLocationScroll{s});
    EXPECT_NEAR(CameraX(), 2.f, 1e-4f) << s;
  }
}

TEST_F(CameraAndScrollTest, LoadingRefusesBoundsTheMapCannotUse) {
  struct Case {
    const char* name;
    const char* json;
    // Text the error must contain beside the file's path, so that whoever edits the scene finds
    // the faulty entry.
    const char* field;
  };
  const Case cases[] = {
      {"a door without its bound",
       R"({"conditionsDesc": [{"type": 0}], "defaultBound": {"center": [0, 0], "size": [20, 10]}, "bounds": []})",
       "bounds"},
      {"a default bound without width",
       R"({"defaultBound": {"center": [0, 0], "size": [0, 10]}})", "defaultBound"},
      {"a door's bound without height",
       R"({"conditionsDesc": [{"type": 0}], "defaultBound": {"center": [0, 0], "size": [20, 10]},
           "bounds": [{"center": [0, 0], "size": [5, -1]}]})",
       "bounds[0]"},
  };
  // Narrower than the view is fine: how wide the view is depends on the screen.
  Location narrow;
  EXPECT_NO_THROW(platform::FromJson(nlohmann::json::parse(R"({"defaultBound": {"center": [0, 0], "size": [5, 10]}})"),
                                     narrow, "scenes/X_Location_1.json"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh map for each case, so nothing read from an earlier one can hide or cause an error.
    Location l;
    try {
      platform::FromJson(nlohmann::json::parse(c.json), l, "scenes/X_Location_1.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("scenes/X_Location_1.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.field), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace tc
