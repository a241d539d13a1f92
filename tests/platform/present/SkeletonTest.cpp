/*
 * Checks skeleton data from its JSON text to the items drawn. One parsed SkeletonData is shared by
 * an AnimationState, which keeps time on its tracks and raises events, and by Skeletons, which
 * hold the slots' current look. Update moves the tracks on, and Apply then writes their pose into
 * a skeleton. The fixture records the state's events as "kind:animation" strings, so a test can
 * compare both their number and their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresentWorld.h"
#include "platform/engine/Log.h"
#include "platform/present/Skeleton.h"

namespace tc::platform::testing {
namespace {

// Only "appear" has a timeline, fading the glow in over its whole half second. The other two
// animations change no slot and serve to test timing and events.
constexpr const char* kSkeleton = R"({
  "slots": [{"name": "body", "attachment": "circle", "size": [2, 2]},
            {"name": "glow", "attachment": "tile/glow", "color": [1, 0.9, 0.2, 1]}],
  "skins": [{"name": "gold", "attachments": {"body": "star"}}],
  "animations": [
    {"name": "appear", "duration": 0.5,
     "timelines": [{"slot": "glow", "property": "alpha", "keys": [[0, 0], [0.5, 1]]}]},
    {"name": "idle", "duration": 1.0},
    {"name": "warning", "duration": 0.25}]
})";

class SkeletonTest : public PresentWorld {
 protected:
  // One loop hooks all three event lists, and the label is picked by comparing addresses. The
  // listeners keep this, which holds because the state they sit in is a member of the same
  // fixture.
  SkeletonTest() : data(SkeletonData::Parse(ParseJson(kSkeleton, "test"), "test")), state(data) {
    for (auto* list : {&state.Start, &state.Complete, &state.End}) {
      const char* kind = list == &state.Start      ? "start"
                         : list == &state.Complete ? "complete"
                                                   : "end";
      list->push_back([this, kind](TrackEntry& e) {
        events.push_back(std::string(kind) + ":" + e.AnimationName());
      });
    }
  }
  // The small margin stops a rounding error in the summed time from adding a step: 1 second at
  // 0.05 is meant to be 20 steps, even if the sum ends a hair under 1.
  void Run(float seconds, float step = 1.f / 60.f) {
    for (float t = 0.f; t < seconds - 1e-6f; t += step) state.Update(step);
  }

  // Has to stay declared before state, which is built from it; members are initialised in the
  // order they are declared.
  std::shared_ptr<const SkeletonData> data;
  AnimationState state;
  std::vector<std::string> events;
};

TEST_F(SkeletonTest, ACompleteEventFiresOncePerPlay) {
  // Two seconds run far past the half-second length, so a complete event that repeated on later
  // updates would show up in the list.
  state.SetAnimation(0, "appear", false);
  Run(2.f);
  EXPECT_EQ(events, (std::vector<std::string>{"start:appear", "complete:appear"}));
  EXPECT_TRUE(state.GetCurrent(0)->IsComplete());

  // Played again: the first ends, the second starts and completes once more.
  events.clear();
  // The finished entry was still current on the track, which is why the replay reports an end
  // before its own start.
  state.SetAnimation(0, "appear", false);
  Run(2.f);
  EXPECT_EQ(events, (std::vector<std::string>{"end:appear", "start:appear", "complete:appear"}));
}

TEST_F(SkeletonTest, ALoopCompletesOnEveryPass) {
  state.SetAnimation(0, "warning", true);
  Run(1.f, 0.05f);  // four passes of 0.25 s
  EXPECT_EQ(std::count(events.begin(), events.end(), "complete:warning"), 4);
}

TEST_F(SkeletonTest, TimeScaleZeroHoldsTheTrack) {
  TrackEntryPtr entry = state.SetAnimation(0, "appear", false);
  Run(0.25f);
  state.timeScale = 0.f;
  Run(5.f);
  // Half of the animation's 0.5 seconds; the five seconds at scale zero must add nothing to it.
  EXPECT_NEAR(entry->TrackTime(), 0.25f, 1e-4f);
  EXPECT_EQ(std::count(events.begin(), events.end(), "complete:appear"), 0);

  // The entry's own scale holds it the same way.
  state.timeScale = 1.f;
  entry->timeScale = 0.f;
  Run(5.f);
  EXPECT_EQ(std::count(events.begin(), events.end(), "complete:appear"), 0);
  entry->timeScale = 1.f;
  // 0.25 seconds were left when the track was held, so 0.3 more carries it over the end exactly
  // once.
  Run(0.3f);
  EXPECT_EQ(std::count(events.begin(), events.end(), "complete:appear"), 1);
}

TEST_F(SkeletonTest, AQueuedAnimationFollowsTheOneBefore) {
  state.SetAnimation(0, "appear", false);
  state.AddAnimation(0, "idle", true, 0.f);
  Run(0.6f);
  EXPECT_EQ(events, (std::vector<std::string>{"start:appear", "complete:appear", "end:appear",
                                              "start:idle"}));
  EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "idle");
  // The 0.6 seconds run less the 0.5 of "appear" leave 0.1 for the follower. The tolerance is a
  // little more than one step of 1/60 second.
  EXPECT_NEAR(state.GetCurrent(0)->TrackTime(), 0.1f, 0.02f);
}

TEST_F(SkeletonTest, AListenerMaySetTheNextAnimation) {
  TrackEntryPtr appear = state.SetAnimation(0, "appear", false);
  // The track is replaced from inside its own complete event, while the state is still in the
  // middle of an update. This listener sits on the entry, not on the state.
  appear->Complete.push_back([this](TrackEntry&) { state.SetAnimation(0, "idle", true); });
  Run(0.6f);
  EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "idle");
  EXPECT_EQ(events.back(), "start:idle");
}

TEST_F(SkeletonTest, SkinsSetupPoseAndTimelinesMoveTheSlots) {
  Skeleton skeleton(data);
  EXPECT_EQ(skeleton.FindSlot("body")->attachment.Name(), "circle");
  EXPECT_TRUE(skeleton.SetSkin("gold"));
  EXPECT_EQ(skeleton.FindSlot("body")->attachment.Name(), "star");
  {
    LogCapture log;
    // An unknown skin is refused with a log line, and the skin already worn stays on.
    EXPECT_FALSE(skeleton.SetSkin("silver"));
    EXPECT_TRUE(log.Contains("skin \"silver\" not found"));
    EXPECT_EQ(skeleton.FindSlot("body")->attachment.Name(), "star");
  }
  state.SetAnimation(0, "appear", false);
  state.Update(0.25f);
  state.Apply(skeleton);
  // At 0.25 seconds the track is halfway between the keys at 0 and 0.5, so alpha is halfway from 0
  // to 1.
  EXPECT_NEAR(skeleton.FindSlot("glow")->color.a, 0.5f, 1e-5f);
  skeleton.SetToSetupPose();
  EXPECT_FLOAT_EQ(skeleton.FindSlot("glow")->color.a, 1.f);
  EXPECT_FLOAT_EQ(skeleton.FindSlot("glow")->color.g, 0.9f);
  EXPECT_EQ(skeleton.FindSlot("body")->attachment.Name(), "star");  // the skin stays
  EXPECT_EQ(skeleton.FindSlot("tail"), nullptr);

  LogCapture log;
  EXPECT_EQ(state.SetAnimation(0, "dance", false), nullptr);
  EXPECT_TRUE(log.Contains("animation \"dance\" not found"));
}

TEST_F(SkeletonTest, SlotsDrawAsTintedSprites) {
  MakeCamera(5.f);  // 96 pixels a unit
  GameObject* o = GameObject::Create("Effect");
  o->AddComponent<MeshRenderer>();
  auto* skeleton = o->AddComponent<SkeletonAnimation>();
  skeleton->SetSkeletonData(data);
  // Set straight on the slot with no animation playing, so the drawn colour can come only from the
  // slot itself.
  skeleton->GetSkeleton()->FindSlot("body")->SetColor({0.f, 1.f, 0.f, 0.5f});
  Frames(1);
  const auto& items = renderer.Last().items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].sprite, SpriteAtlas::Find("circle"));
  EXPECT_EQ(items[0].color, (Color{0.f, 1.f, 0.f, 0.5f}));
  // The slot is 2 units wide, which is 192 pixels at 96 a unit. Centred on column 270, its left
  // edge is at 270 - 96 = 174.
  EXPECT_FLOAT_EQ(items[0].rect.w, 192.f);
  EXPECT_FLOAT_EQ(items[0].rect.x, 270.f - 96.f);
  EXPECT_EQ(items[1].color, (Color{1.f, 0.9f, 0.2f, 1.f}));

  // Hidden with its renderer.
  o->GetComponent<MeshRenderer>()->SetEnabled(false);
  Frames(1);
  EXPECT_TRUE(renderer.Last().items.empty());
}

TEST_F(SkeletonTest, SkeletonDataIsCheckedWhenRead) {
  try {
    SkeletonData::Parse(ParseJson(R"({"slots": [{"name": "a"}], "animations": [{"name": "x",
        "timelines": [{"slot": "b", "property": "alpha", "keys": [[0, 1]]}]}]})",
                                  "s"),
                        "s");
    // Reached only if Parse let the bad data through, since a DataError jumps straight to the
    // handler.
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    // The message must give the path to the faulty entry and the slot name it could not find.
    EXPECT_NE(std::string(e.what()).find("animations[0].timelines[0].slot: no slot \"b\""),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tc::platform::testing
