#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/engine/Engine.h"
#include "platform/present/Screen.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "runtime/GlobalTimer.h"
#include "runtime/TimeManager.h"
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
  void TearDown() override {
    if (clocks) clocks->Dispose();
    EventManager::CleanUp();
  }
  // A results window whose key was granted now, with a key picture under a chain, and the HUD's
  // keys icon at (100, 50).
  LevelResultsWindow* ResultsWithKey(bool withIcon) {
    clocks = std::make_unique<GlobalTimer>();
    engine.AddHook(platform::LoopHook::Update, [] { EventManager::Broadcast(EvUpdate{}); });
    if (withIcon) {
      icon = GameObject::Create("KeysIcon");
      icon->GetTransform().SetPosition({100.f, 50.f, 0.f});
      TutorialAnchor::AddTo(*icon, TutorialAnchorId::KeysIcon, nullptr);
    }
    auto* w = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
    keyObject = GameObject::Create("Key", &w->GetTransform());
    keyObject->GetTransform().SetPosition({10.f, -20.f, 0.f});
    chainObject = GameObject::Create("Chain", &keyObject->GetTransform());
    w->key.Set(keyObject);
    w->chain.Set(chainObject);
    w->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), LevelStats{}, true, true));
    Frames();
    offset = -1;
    return w;
  }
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
  std::unique_ptr<GlobalTimer> clocks;
  GameObject* icon = nullptr;
  GameObject* keyObject = nullptr;
  GameObject* chainObject = nullptr;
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

TEST_F(LevelRewardWindowsTest, TheKeyFliesToTheKeysIconAndReleasesItsOffsetOnce) {
  auto* w = ResultsWithKey(true);
  const int32_t height = platform::Screen::height;
  w->PlayKeyTrajectory();
  // Moved under the icon where it stood, its chain off.
  ASSERT_EQ(keyObject->GetTransform().Parent(), &icon->GetTransform());
  EXPECT_FALSE(chainObject->ActiveSelf());
  EXPECT_TRUE(w->KeyFlying());
  Frames(31);  // past the first leg's 600 ms
  const platform::Vector3 firstEnd = keyObject->GetTransform().LocalPosition();
  EXPECT_FLOAT_EQ(firstEnd.x, 75.f);
  EXPECT_FLOAT_EQ(firstEnd.y, -static_cast<float>(height / 2) - 200.f);
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalScale().x, 3.f);
  // The counter rises as the key sets off for the icon, once.
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 1);
  Frames(40);  // the second leg waits a second
  EXPECT_TRUE(w->KeyFlying());
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalPosition().x, 75.f);
  Frames(65);
  EXPECT_FALSE(w->KeyFlying());
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalScale().x, 0.f);
  // Started again by the animation, it does nothing.
  w->PlayKeyTrajectory();
  EXPECT_FALSE(w->KeyFlying());
  platform::Destroy(&w->GetGameObject());
  Frames();
  EXPECT_EQ(releases, 1);
  // The key went with the window although it had moved under the HUD.
  EXPECT_EQ(icon->GetTransform().ChildCount(), 0);
}

TEST_F(LevelRewardWindowsTest, AWindowGoneMidFlightStopsTheKeyAndReleasesItsOffsetOnce) {
  auto* w = ResultsWithKey(true);
  w->PlayKeyTrajectory();
  Frames(10);
  EXPECT_EQ(releases, 0);
  platform::Destroy(&w->GetGameObject());
  Frames(200);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(icon->GetTransform().ChildCount(), 0);
}

TEST_F(LevelRewardWindowsTest, WithoutAKeysIconOrAGrantedKeyNothingFlies) {
  auto* w = ResultsWithKey(false);
  w->PlayKeyTrajectory();
  EXPECT_FALSE(w->KeyFlying());
  EXPECT_EQ(keyObject->GetTransform().Parent(), &w->GetTransform());
  platform::Destroy(&w->GetGameObject());
  Frames();
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 1);
  // A key received earlier is neither flown nor counted.
  auto* earlier = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
  earlier->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), LevelStats{}, false, false));
  Frames();
  earlier->PlayKeyTrajectory();
  EXPECT_FALSE(earlier->KeyFlying());
  platform::Destroy(&earlier->GetGameObject());
  Frames();
  EXPECT_EQ(releases, 1);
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
