#include <gtest/gtest.h>

#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Engine.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "gameplay/profile/ProfileEvents.h"
#include "ui/windows/LevelRewardWindows.h"

namespace tc {
namespace {

using platform::GameObject;

class ScriptedBox : public RewardBoxWindow {
 public:
  std::vector<ItemUnit> contents;

 protected:
  std::vector<ItemUnit> Rewards() const override { return contents; }
};

class LevelRewardWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    EventManager::Subscribe<EvAddConsumable>(this, this, [this](const EvAddConsumable& e) {
      added.push_back(e);
      offset += e.localDelta;
    });
    EventManager::Subscribe<EvUpdateLocalDelta>(this, this, [this](const EvUpdateLocalDelta& e) {
      offset += e.localDelta;
      ++releases;
    });
    EventManager::Subscribe<SyncModeState>(this, this, [this](SyncModeState& r) {
      if (r.mode == Mode::PlayerInputLocked) r.enabled = inputLocked;
    });
    EventManager::Subscribe<EvToggleMode>(this, this, [this](const EvToggleMode& e) {
      if (e.mode == Mode::PlayerInputLocked) locks += e.enabled ? 1 : -1;
    });
  }
  void TearDown() override { EventManager::CleanUp(); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  ScriptedBox* Box(std::vector<ItemUnit> contents) {
    auto* box = GameObject::Create("Box")->AddComponent<ScriptedBox>();
    box->contents = std::move(contents);
    Frames();
    return box;
  }

  platform::Engine engine;
  std::vector<EvAddConsumable> added;
  int offset = 0;
  int releases = 0;
  int locks = 0;
  bool inputLocked = false;
};

const ConsumableType kHint = static_cast<ConsumableType>(5);

TEST_F(LevelRewardWindowsTest, OpeningGrantsWithTheCountHeldBackAndTheBackKeyTakesOnce) {
  auto* box = Box({{ConsumableType::Coins, 50}, {kHint, 2}, {ConsumableType::Life, 1}});
  std::string once, loop;
  box->playOnce.AddListener([&](const std::string& s) { once = s; });
  box->playLoop.AddListener([&](const std::string& s) { loop = s; });
  std::vector<std::string> texts;
  box->rewardTexts.AddListener([&](const std::vector<FormatArg>& args) {
    for (const FormatArg& a : args) texts.push_back(Format("{0}", a));
  });
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  // Three rewards on four places: the fourth place is left empty, not a bare "{3}".
  EXPECT_EQ(texts, (std::vector<std::string>{"+50", "+2", "+1", ""}));
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].localDelta, -50);
  EXPECT_EQ(offset, -53);
  EXPECT_EQ(once, "opening3");
  EXPECT_EQ(loop, "open3");
  ASSERT_EQ(box->Views().size(), 3u);
  EXPECT_EQ(box->Views()[2].second, "item3");
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 3);
  EXPECT_EQ(box->CurrentState(), RewardBoxWindow::State::Complete);
  EXPECT_EQ(locks, 0);
}

TEST_F(LevelRewardWindowsTest, ATapWhileInputIsLockedDoesNothing) {
  auto* box = Box({{ConsumableType::Coins, 50}});
  inputLocked = true;
  box->OpenMysteryBox();
  EXPECT_EQ(box->CurrentState(), RewardBoxWindow::State::Wait);
  EXPECT_TRUE(added.empty());
}

TEST_F(LevelRewardWindowsTest, MoreRewardsThanBonesAreAllGrantedWithOneViewPerBone) {
  auto* box = Box({{ConsumableType::Coins, 1}, {ConsumableType::Coins, 2}, {ConsumableType::Coins, 3},
                   {ConsumableType::Coins, 4}, {ConsumableType::Coins, 5}});
  box->OpenMysteryBox();
  EXPECT_EQ(added.size(), 5u);
  EXPECT_EQ(box->Views().size(), 4u);
}

TEST_F(LevelRewardWindowsTest, AnEmptyBoxRecordsNothing) {
  bool recorded = false;
  EventManager::Subscribe<EvRewardForLevelReceived>(
      this, &recorded, [&](const EvRewardForLevelReceived&) { recorded = true; });
  auto* box = Box({});
  box->OpenMysteryBox();
  EXPECT_FALSE(recorded);
  EXPECT_TRUE(added.empty());
}

TEST_F(LevelRewardWindowsTest, OffsetsHeldBackAreReleasedWhenTheBoxGoesAnotherWay) {
  auto* box = Box({{ConsumableType::Coins, 50}, {kHint, 2}});
  box->OpenMysteryBox();
  EXPECT_EQ(offset, -52);
  platform::Destroy(&box->GetGameObject());
  Frames();
  EXPECT_EQ(offset, 0);
}

TEST_F(LevelRewardWindowsTest, TheKeyOffsetIsReleasedOnceWhetherTheFlightEndsOrTheWindowGoes) {
  for (bool arrives : {true, false}) {
    offset = -1;
    releases = 0;
    auto* w = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
    w->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), LevelStats{}, true, true));
    Frames();
    w->PlayKeyTrajectory();
    if (arrives) w->OnKeyArrived();
    platform::Destroy(&w->GetGameObject());
    Frames();
    EXPECT_EQ(offset, 0) << arrives;
    EXPECT_EQ(releases, 1) << arrives;
  }
}

TEST_F(LevelRewardWindowsTest, FirstKeyLegAtFullHdHeight) {
  const KeyFlightLeg leg = FirstKeyLeg(1920);
  EXPECT_EQ(leg.control, (std::array<float, 3>{400.f, -1260.f, 0.f}));
  EXPECT_EQ(leg.end, (std::array<float, 3>{75.f, -1160.f, 0.f}));
  EXPECT_EQ(leg.durationMs, 600);
}

TEST_F(LevelRewardWindowsTest, StarsAreSetWhenTheResultsHaveOpened) {
  auto* w = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
  int stars = -1;
  w->stars.AddListener([&](int32_t s) { stars = s; });
  LevelStats stats;
  stats.stars = 3;
  w->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), stats, false, false));
  Frames(2);
  EXPECT_EQ(stars, 3);
}

}  // namespace
}  // namespace tc
