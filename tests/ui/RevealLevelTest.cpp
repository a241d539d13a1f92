#include <gtest/gtest.h>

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
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
};

TEST_F(RevealLevelTest, TheLevelCarriesTheEvidenceUntilClearingTheItemWinsAndSendsItOff) {
  for (const uint64_t seed : {1u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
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
    ASSERT_TRUE(FramesUntil([&] {
      if (moved.size() == 0) {
        const FieldFeatureAnimated* folder = platform::FindObjectOfType<FieldFeatureAnimated>();
        carried = carried && folder && folder->GetTransform().IsChildOf(level->GetTransform());
      }
      return session.FirstResult().has_value();
    }, 20000));
    EXPECT_TRUE(carried) << "carried by the level until the win";
    EXPECT_FALSE(session.FirstResult()->stats.levelFailed);
    EXPECT_EQ(moved.size(), 1u) << "a won level moves its features";
  }
}

}  // namespace
}  // namespace tc
