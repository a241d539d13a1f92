/*
 * Records which windows open while a small level runs at its real pace, and checks that the
 * notices come in the right order and number. Each EvWindowOpened adds the window's name to a
 * shared list, which the tests filter and compare. The last test leaves the level out and steps a
 * single bonus notice through its animations, counting the completion events it sends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "platform/present/Skeleton.h"
#include "ui/windows/LevelNotices.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

using testing::Recorder;

// The notices that pace a level: the boosters chosen before it, the bonuses at its end.
class LevelNoticesTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
    opened.onEvent = [&](const EvWindowOpened& e) { order.push_back(ToString(e.id)); };
  }
  // The session goes first, so that the level is gone while the world it was built in still
  // stands.
  void TearDown() override {
    session.reset();
    GameDataWorld::TearDown();
  }
  // The level at its real pace, every animation played.
  void Load(nlohmann::json level, bool autoplay) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    options.autoplay = autoplay;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
  }
  // The condition is asked once more after the loop, so one met on the very last frame still
  // counts. The limit is in frames of 1/60 s: 600 is ten seconds.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
  // Keeps the order of opening, not that of the names given, and lists a window twice if it opened
  // twice. Comparing the result with a list therefore checks presence, order and repeats at once.
  std::vector<std::string> Seen(std::initializer_list<const char*> names) const {
    std::vector<std::string> seen;
    for (const std::string& o : order) {
      for (const char* n : names) {
        if (o == n) seen.push_back(o);
      }
    }
    return seen;
  }

  std::unique_ptr<LevelSession> session;
  Recorder<EvWindowOpened> opened;
  Recorder<EvLevelStarted> started;
  Recorder<EvBonusAnimationComplete> bonusDone;
  std::vector<std::string> order;
};

TEST_F(LevelNoticesTest, TheBoostersChosenBeforeTheLevelEachShowTheirNotice) {
  Load(testing::RowLevel(6), false);
  for (int type : {6, 16, 17}) {  // highlight, time boost, combo boost
    EventManager::Broadcast(EvTogglePreLevelPowerUp{static_cast<ConsumableType>(type)});
  }
  session->Start();
  const auto all = [&] {
    return Seen({"HighlightNotification", "TimeBoostNotification", "ComboBoostNotification"}).size() == 3;
  };
  // The outcome is not asserted here: the two checks below fail with more to tell, the count of
  // starts and the notices seen.
  FramesUntil([&] { return all() && started.size() > 0; }, 3000);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(Seen({"HighlightNotification", "TimeBoostNotification", "ComboBoostNotification"}),
            (std::vector<std::string>{"HighlightNotification", "TimeBoostNotification",
                                      "ComboBoostNotification"}));
  // Each closes by itself.
  EXPECT_TRUE(FramesUntil([] { return platform::FindObjectOfType<TimedNotice>() == nullptr; }, 600));
}

TEST_F(LevelNoticesTest, ALevelWonWithTimeLeftShowsTheTimeBonusBeforeItsResults) {
  Load(testing::RowLevel(4, 120), true);
  session->Start();
  // Stops as soon as the results are the latest window; the list has to be checked for empty
  // before its last entry is read.
  FramesUntil([&] { return !order.empty() && order.back() == "LevelResults"; }, 6000);
  EXPECT_EQ(Seen({"TimeBonusNotification", "LevelResults"}),
            (std::vector<std::string>{"TimeBonusNotification", "LevelResults"}));
  EXPECT_EQ(bonusDone.size(), 1u);
}

// A bonus notice on its own: appear, then its idle's end is announced once; a tap hurries the
// bonus; without a skeleton the completion is not held up.
TEST_F(LevelNoticesTest, ABonusNoticeAnnouncesTheEndOfItsIdleOnceAndATapHurriesTheBonus) {
  Recorder<EvSpeedUpBonusEffect> hurried;
  auto* notice = platform::GameObject::Create("Notice")->AddComponent<BonusNotification>();
  auto* skeleton = platform::GameObject::Create("Skeleton", &notice->GetTransform());
  auto* graphic = skeleton->AddComponent<platform::SkeletonGraphic>();
  graphic->SetSkeletonData(platform::SkeletonData::Load("bonus_notice"));
  notice->skeletonAnimation.Set(skeleton);
  Frames(1);
  // The idle is already queued behind the appear animation, which is still the one playing.
  ASSERT_NE(notice->IdleTrack(), nullptr);
  EXPECT_EQ(graphic->GetAnimationState()->GetCurrent(0)->AnimationName(), "appear");
  Frames(60);  // appear (0.35 s), then most of the second of idle
  EXPECT_EQ(bonusDone.size(), 0u);
  // The idle ends 1.35 s in: the 60 frames before stop short of it and these 30 go past it.
  Frames(30);
  EXPECT_EQ(bonusDone.size(), 1u);
  EXPECT_EQ(graphic->GetAnimationState()->GetCurrent(0)->AnimationName(), "disappear");
  // Time enough for the disappear animation to run on; it must not announce the end a second time.
  Frames(60);
  EXPECT_EQ(bonusDone.size(), 1u);
  notice->OnClick();
  EXPECT_EQ(hurried.size(), 1u);

  platform::GameObject::Create("Bare")->AddComponent<BonusNotification>();
  Frames(1);
  // With no animation to wait for, one frame is enough to raise the count from 1 to 2.
  EXPECT_EQ(bonusDone.size(), 2u);
}

}  // namespace
}  // namespace tc
