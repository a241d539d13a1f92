/*
 * Plays one level frame by frame for two random seeds and checks the folder through three
 * stretches: waiting for it to appear, watching it until the session has a result, then following
 * its flight until its object is gone. Each stretch is a predicate handed to FramesUntil, which
 * advances the engine and gives up after a set number of frames. The predicates also gather
 * evidence in local variables as they run, and the expectations after each wait judge it. The weak
 * reference filled during play links the second stretch to the third.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "app/AppComponents.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldFeature.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "platform/engine/Time.h"
#include "platform/engine/WeakRef.h"

namespace tc {
namespace {

using testing::Recorder;

// The shipped reveal level, played by auto-play at the real pace: the evidence folder lies on
// the level under the hidden item, and when the item is clear the level is won and its
// features are sent off.
class RevealLevelTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
  }
  // The condition is tested before each frame, so one that already holds costs no frame, and it is
  // called once more for the return value. A predicate with side effects must therefore bear an
  // extra call after it turns true.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
};

TEST_F(RevealLevelTest, TheLevelCarriesTheEvidenceUntilClearingTheItemWinsAndSendsItOff) {
  for (const uint64_t seed : {1u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeding and the clock reset come before the session is built, so the second seed's run does
    // not carry on from the first one's random sequence or time.
    random.Seed(seed);
    platform::ScopedMemoryPreferences profile;
    platform::Time::Reset();
    LevelSession::Options options;
    options.levelFile = std::filesystem::path(TC_DATA_DIR) / "levels" / "23_hidden_evidence.json";
    options.autoplay = true;
    options.skipChoreographies = false;
    LevelSession session(std::move(options));
    std::string error;
    ASSERT_TRUE(session.Load(error)) << error;
    Recorder<EvMoveFieldLevelFeature> moved;
    session.Start();
    ASSERT_TRUE(FramesUntil([] { return platform::FindObjectOfType<FieldFeatureAnimated>() != nullptr; }, 600));
    const Level* level = platform::FindObjectOfType<Level>();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->type, LevelType::RevealItem);
    ASSERT_FALSE(level->features.empty());
    EXPECT_NE(dynamic_cast<const HiddenItem*>(level->features.front().get()), nullptr);

    // The folder the level carries while it is played; the win moves the level's features.
    bool carried = true;
    platform::WeakRef<platform::GameObject> folderObject;
    ASSERT_TRUE(FramesUntil([&] {
      // Parentage is checked only until the move event, because leaving the level is right after
      // that. The flag is sticky: a single frame with no folder, or with one outside the level,
      // fails the run.
      if (moved.size() == 0) {
        const FieldFeatureAnimated* folder = platform::FindObjectOfType<FieldFeatureAnimated>();
        carried = carried && folder && folder->GetTransform().IsChildOf(level->GetTransform());
        if (folder) folderObject = &folder->GetGameObject();
      }
      return session.FirstResult().has_value();
    }, 20000));
    EXPECT_TRUE(carried) << "carried by the level until the win";
    EXPECT_FALSE(session.FirstResult()->stats.levelFailed);
    EXPECT_EQ(moved.size(), 1u) << "a won level moves its features";

    // Sent off, the folder outlives the win's frame: it leaves the level and flies toward its
    // destination, nearer each frame.
    ASSERT_TRUE(folderObject.Get() && !folderObject.Get()->IsDestroyed()) << "gone in the win's frame";
    const FieldFeatureAnimated* folder = folderObject.Get()->GetComponent<FieldFeatureAnimated>();
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->Moving());
    EXPECT_EQ(folder->GetTransform().Parent(), nullptr) << "off the level, keeping its place";
    // The folder has no parent by now, so its local scale is its whole scale. The destination is
    // multiplied by it axis by axis: an x of 4 at scale 0.5 means a world x of 2.
    const platform::Vector3 scale = folder->GetTransform().LocalScale();
    const platform::Vector3 to{folder->destinationOnComplete.x * scale.x,
                               folder->destinationOnComplete.y * scale.y,
                               folder->destinationOnComplete.z * scale.z};
    const auto distance = [&to](const platform::Vector3& at) {
      return std::abs(at.x - to.x) + std::abs(at.y - to.y) + std::abs(at.z - to.z);
    };
    const float start = distance(folder->GetTransform().Position());
    float nearest = start;
    bool nearer = true;
    int flying = 0;
    ASSERT_TRUE(FramesUntil([&] {
      const platform::GameObject* f = folderObject.Get();
      // The wait ends only when the object is gone. Frames in which it exists but is not moving
      // are waited through and left out of the count.
      if (!f || f->IsDestroyed()) return true;
      const auto* feature = f->GetComponent<FieldFeatureAnimated>();
      if (!feature || !feature->Moving()) return false;
      const float now = distance(f->GetTransform().Position());
      // The slack absorbs float rounding. Comparing with the best distance so far, not the last
      // one, keeps small backward steps from adding up unnoticed.
      nearer = nearer && now <= nearest + 1e-4f;
      nearest = std::min(nearest, now);
      ++flying;
      return false;
    }, 600)) << "the folder never left";
    EXPECT_TRUE(nearer) << "each frame of the flight nearer its destination";
    EXPECT_GE(flying, 25) << "about 30 frames of flight at 60 frames a second";
    EXPECT_LT(nearest, start * 0.5f);
  }
}

}  // namespace
}  // namespace tc
