/*
 * Checks the windows that hand over a level's rewards: the mystery box, which grants what it
 * holds, and the results window, whose new key flies to the HUD. Both hold the HUD's counter back
 * with a negative local delta and release it when the reward is taken or arrives. The fixture
 * listens on the bus and sums these deltas, so a sum of zero at the end means nothing is still
 * held back. Its helpers build a window and run a first frame; the tests then open the box or
 * start the flight and step the frames by hand.
 */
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
#include "gameplay/level/Chapter.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ConditionDesc.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "platform/present/Skeleton.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/MysteryBox.h"

namespace tc {
namespace {

using platform::GameObject;

// Replaces only the list of rewards, so that a test decides the contents while the opening and
// granting are the window's own.
class ScriptedBox : public MysteryBoxController {
 public:
  std::vector<ItemUnit> contents;

 protected:
  std::vector<ItemUnit> Rewards() const override { return contents; }
};

class LevelRewardWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus is global and could still hold handlers from an earlier test, so it is emptied
    // before this one subscribes.
    EventManager::CleanUp();
    RegisterAppComponents();
    // Grants and releases go into the same sum: 50 coins arrive with a delta of -50, and their
    // release adds 50 and brings it back to 0.
    EventManager::Subscribe<EvAddConsumable>(this, this, [this](const EvAddConsumable& e) {
      added.push_back(e);
      offset += e.localDelta;
    });
    EventManager::Subscribe<EvUpdateLocalDelta>(this, this, [this](const EvUpdateLocalDelta& e) {
      offset += e.localDelta;
      // Counted apart from the sum, so that a test can tell one release per reward from a
      // different number of them.
      ++releases;
    });
    EventManager::Subscribe<SyncModeState>(this, this, [this](SyncModeState& r) {
      // Only the input lock is answered; a question about another mode keeps its default.
      if (r.mode == Mode::PlayerInputLocked) r.enabled = inputLocked;
    });
    EventManager::Subscribe<EvToggleMode>(this, this, [this](const EvToggleMode& e) {
      // Each lock adds one and each unlock takes one away, so 0 at the end means that they were
      // balanced.
      if (e.mode == Mode::PlayerInputLocked) locks += e.enabled ? 1 : -1;
    });
  }
  void TearDown() override {
    // Only ResultsWithKey makes the clocks; the other tests have none to dispose of.
    if (clocks) clocks->Dispose();
    EventManager::CleanUp();
  }
  // A results window whose key was granted now, with a key picture under a chain, and the HUD's
  // keys icon at (100, 50).
  LevelResultsWindow* ResultsWithKey(bool withIcon) {
    clocks = std::make_unique<GlobalTimer>();
    // Each engine update is passed on to the bus as EvUpdate, so that what runs on that event
    // keeps step with the frames.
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
    // The two flags at the end make this a key granted now; the test of a key received earlier
    // passes false for both.
    w->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), LevelStats{}, true, true));
    Frames();
    // Stands for the one key the grant would have held back. It is set after the first frame, so
    // that the sum starts from exactly -1 and the window's single release brings it to 0.
    offset = -1;
    return w;
  }
  // A frame is 20 ms, so 50 make a second; the frame counts in the tests rest on this.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  // A box window with the shipped box skeleton and reward view, on no canvas.
  ScriptedBox* Box(std::vector<ItemUnit> contents) {
    auto* box = GameObject::Create("Box")->AddComponent<ScriptedBox>();
    // The level and the contents are set before the first frame runs, so the box has them when it
    // starts. The records test expects this same level id back.
    box->levelId = LevelId(CaseId::KZQ, 3);
    box->contents = std::move(contents);
    GameObject* view = GameObject::Create("View", &box->GetTransform());
    view->AddComponent<platform::RectTransform>();
    view->AddComponent<platform::SkeletonGraphic>()->SetSkeletonData(
        platform::SkeletonData::Load("reward_box"));
    auto* mystery = view->AddComponent<MysteryBox>();
    // Rewards take these names in order, one view each, so a box of five rewards still shows four
    // views.
    mystery->itemAtachments = {"item1", "item2", "item3", "item4"};
    mystery->rewardViewTemplate = platform::TemplateRef("ui/RewardBoxReward");
    box->mysteryBoxView.Set(view);
    Frames();
    return box;
  }
  // The animation now on track 0, marked when it loops, or an empty string when the track has
  // none.
  static std::string Playing(const RewardBoxWindow& box) {
    const platform::TrackEntryPtr entry =
        box.BoxView()->GetComponent<platform::SkeletonGraphic>()->GetAnimationState()->GetCurrent(0);
    return entry ? entry->AnimationName() + (entry->loop ? " (loop)" : "") : "";
  }
  // One entry per reward view, its bone and then its text, such as "item1 +50".
  static std::vector<std::string> Shown(const RewardBoxWindow& box) {
    std::vector<std::string> out;
    for (const MysteryBoxRewardView* v : box.BoxView()->RewardViews()) {
      out.push_back(v->GetComponent<platform::BoneFollowerGraphic>()->BoneName() + " " +
                    v->text.Get<platform::Text>(*v)->GetText());
    }
    return out;
  }

  platform::Engine engine{TC_DATA_DIR};
  std::unique_ptr<GlobalTimer> clocks;
  // These three point at objects the engine owns. They stay null until ResultsWithKey runs, and
  // the icon also when it is called without one.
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
  EXPECT_EQ(Playing(*box), "appear");
  // 0.6 s takes the box past its appear animation into the idle, where the back key opens it.
  Frames(30);
  EXPECT_EQ(Playing(*box), "idle (loop)");
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].localDelta, -50);
  EXPECT_EQ(added[0].info.location, PlayerDataUpdateLocation::MysteryBox);
  EXPECT_EQ(added[0].info.reason, PlayerDataUpdateReason::LevelComplete);
  // The three counts held back together: -50 - 2 - 1.
  EXPECT_EQ(offset, -53);
  // The animation is chosen by the number of rewards shown, here three.
  EXPECT_EQ(Playing(*box), "opening3");
  EXPECT_EQ(Shown(*box), (std::vector<std::string>{"item1 +50", "item2 +2", "item3 +1"}));
  Frames(40);
  EXPECT_EQ(Playing(*box), "open3 (loop)");
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  // The second press finds the box complete already; were it taken again, there would be six
  // releases instead of three.
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 3);
  EXPECT_EQ(box->CurrentState(), RewardBoxWindow::State::Complete);
  EXPECT_EQ(locks, 0);
  EXPECT_TRUE(box->Closed());
}

// What the box grants is what the reward rules make of its list: an item the player cannot use
// arrives as coins of the same count, each with its count held back on the HUD. The box asks
// for exactly as many grants as it holds rewards, so nothing is added to pad it.
TEST_F(LevelRewardWindowsTest, TheBoxGrantsThroughTheRewardRules) {
  const ConsumableType kGavel = static_cast<ConsumableType>(18);
  const ConsumableType kTileSet02 = static_cast<ConsumableType>(10);
  const ConsumableType kShuffle = static_cast<ConsumableType>(4);
  EventManager::Subscribe<SyncFeatureIsLocked>(this, &added, [&](SyncFeatureIsLocked& r) {
    r.locked = r.type == kGavel;
  });
  // The handler reads this variable by reference, so each case can set its own count before its
  // box is opened.
  int32_t tileSetOwned = 0;
  EventManager::Subscribe<SyncConsumable>(this, &added, [&](SyncConsumable& r) {
    if (r.type == kTileSet02) r.count = tileSetOwned;
  });
  EventManager::Subscribe<SyncBundleDesc>(this, &added, [](SyncBundleDesc& r) {
    // The 40 is the count the last two cases turn on: with 39 owned the set is not yet complete,
    // with 40 it is.
    if (r.bundleName == "TileSet02") r.desc = BundleDesc{7, 100, 40};
  });
  // What the box lists and what must arrive from it, in the same order.
  struct Case {
    const char* name;
    std::vector<ItemUnit> contents;
    int32_t tileSetOwned;
    std::vector<ItemUnit> granted;
  };
  // With 39 of 40 owned all three items are still granted, although they go past 40: what counts
  // is the number owned before the grant.
  const std::vector<Case> cases = {
      {"usable items stay", {{ConsumableType::Coins, 50}, {kShuffle, 1}}, 0,
       {{ConsumableType::Coins, 50}, {kShuffle, 1}}},
      {"a locked feature's item is coins", {{kGavel, 2}, {kShuffle, 1}}, 0,
       {{ConsumableType::Coins, 2}, {kShuffle, 1}}},
      {"a tile set not yet complete stays", {{kTileSet02, 3}}, 39, {{kTileSet02, 3}}},
      {"a complete tile set is coins", {{kTileSet02, 3}}, 40, {{ConsumableType::Coins, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture gathers grants over the whole test, so those of the case before are dropped
    // first.
    added.clear();
    tileSetOwned = c.tileSetOwned;
    auto* box = Box(c.contents);
    box->OpenMysteryBox();
    EXPECT_EQ(box->ReceivedRewards(), c.granted);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(added.size(), c.granted.size());
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(ItemUnit(added[i].type, added[i].count), c.granted[i]);
      EXPECT_EQ(added[i].localDelta, -c.granted[i].count);
    }
    // The views show what arrived, not what the list said.
    ASSERT_EQ(box->BoxView()->RewardViews().size(), c.granted.size());
    EXPECT_EQ(box->BoxView()->RewardViews()[0]->Item(), c.granted[0]);
    // The box has to be gone before the next case builds its own.
    platform::Destroy(&box->GetGameObject());
    Frames();
  }
}

// Conditions and achievements learn of the box through the bus: the box answers the question
// whether a box has opened, and the window records the level's box and announces it once.
TEST_F(LevelRewardWindowsTest, AnOpenedBoxIsCountedByTheConditionAndTheRecords) {
  std::vector<EvRewardForLevelReceived> received;
  EventManager::Subscribe<EvRewardForLevelReceived>(
      this, &received, [&](const EvRewardForLevelReceived& e) { received.push_back(e); });
  int announced = 0;
  EventManager::Subscribe<EvMysteryBoxOpened>(this, &announced,
                                              [&](const EvMysteryBoxOpened&) { ++announced; });
  ConditionDesc desc;
  desc.type = ConditionType::HasOpenedMysteryBox;
  std::unique_ptr<ConditionBase> condition = ConditionBuilder::CreateCondition(desc);
  std::vector<bool> calls;
  // Records every call, so the comparison below shows that the condition reported its change once,
  // and neither its first state nor the second opening.
  condition->SetChangeCallback([&](bool v) { calls.push_back(v); });
  auto* box = Box({{ConsumableType::Coins, 50}});
  // A question put to the bus: the one box alive adds its entry, and its presence is asserted
  // before the entry is read.
  SyncMysteryBox before;
  ASSERT_EQ(EventManager::SyncBroadcast(before).boxes.size(), 1u);
  EXPECT_FALSE(before.boxes[0].opened);
  EXPECT_FALSE(condition->Completed());
  box->OpenMysteryBox();
  // Opened twice on purpose: the second call must add no announcement, record or change of the
  // condition.
  box->OpenMysteryBox();
  SyncMysteryBox after;
  ASSERT_EQ(EventManager::SyncBroadcast(after).boxes.size(), 1u);
  EXPECT_TRUE(after.boxes[0].opened);
  EXPECT_TRUE(condition->Completed());
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(announced, 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].levelId, LevelId(CaseId::KZQ, 3));
  EXPECT_EQ(received[0].type, LevelRewardType::MysteryBox);
  // The callback refers to a local that is destroyed before the condition is, so the condition is
  // disposed of by hand while both still exist.
  condition->Dispose();
}

TEST_F(LevelRewardWindowsTest, ATapWhileInputIsLockedDoesNothing) {
  auto* box = Box({{ConsumableType::Coins, 50}});
  // Locked only once the box is up, so that the lock meets nothing but the request to open.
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
  // The animation goes by the four views, not by the five rewards granted.
  EXPECT_EQ(Playing(*box), "opening4");
  EXPECT_EQ(box->BoxView()->RewardViews().size(), 4u);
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
  // Destroyed before the rewards are taken: the window must give back the 52 it holds, or the HUD
  // would stay that much short.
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
  // Relative to the icon, which is the key's parent by now, so the icon's own place on the screen
  // does not enter into it.
  const platform::Vector3 firstEnd = keyObject->GetTransform().LocalPosition();
  EXPECT_FLOAT_EQ(firstEnd.x, 75.f);
  // The height is halved as an integer before it is converted, so an odd height loses its half
  // pixel here.
  EXPECT_FLOAT_EQ(firstEnd.y, -static_cast<float>(height / 2) - 200.f);
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalScale().x, 3.f);
  // The counter rises as the key sets off for the icon, once.
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(releases, 1);
  // 40 frames are 0.8 s, still inside that wait, so the key has not left the end of the first leg.
  Frames(40);  // the second leg waits a second
  EXPECT_TRUE(w->KeyFlying());
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalPosition().x, 75.f);
  Frames(65);
  EXPECT_FALSE(w->KeyFlying());
  // The key has shrunk to nothing by the time it arrives.
  EXPECT_FLOAT_EQ(keyObject->GetTransform().LocalScale().x, 0.f);
  // Started again by the animation, it does nothing.
  w->PlayKeyTrajectory();
  EXPECT_FALSE(w->KeyFlying());
  // The count was released in flight, so closing the window must not release it again.
  platform::Destroy(&w->GetGameObject());
  Frames();
  EXPECT_EQ(releases, 1);
  // The key went with the window although it had moved under the HUD.
  EXPECT_EQ(icon->GetTransform().ChildCount(), 0);
}

TEST_F(LevelRewardWindowsTest, AWindowGoneMidFlightStopsTheKeyAndReleasesItsOffsetOnce) {
  auto* w = ResultsWithKey(true);
  w->PlayKeyTrajectory();
  // 0.2 s is well inside the first leg, before the moment the flight itself would release the
  // count.
  Frames(10);
  EXPECT_EQ(releases, 0);
  platform::Destroy(&w->GetGameObject());
  // Four seconds, longer than a whole flight, which is over within 136 frames in the test above; a
  // key still moving or a second release would show by then.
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
  // Even with no flight the count held back is released once by the time the window is gone.
  EXPECT_EQ(releases, 1);
  // A key received earlier is neither flown nor counted.
  auto* earlier = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
  earlier->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), LevelStats{}, false, false));
  Frames();
  earlier->PlayKeyTrajectory();
  EXPECT_FALSE(earlier->KeyFlying());
  platform::Destroy(&earlier->GetGameObject());
  Frames();
  // Still the one release of the first window; the second had nothing held back.
  EXPECT_EQ(releases, 1);
}

TEST_F(LevelRewardWindowsTest, FirstKeyLegAtFullHdHeight) {
  const KeyFlightLeg leg = FirstKeyLeg(1920);
  EXPECT_EQ(leg.control, (std::array<float, 3>{400.f, -1260.f, 0.f}));
  // The height is halved and another 200 taken off: -960 - 200 = -1160, the same sum that the
  // flight test works out from the actual screen height.
  EXPECT_EQ(leg.end, (std::array<float, 3>{75.f, -1160.f, 0.f}));
  EXPECT_EQ(leg.durationMs, 600);
}

TEST_F(LevelRewardWindowsTest, StarsAreSetWhenTheResultsHaveOpened) {
  nlohmann::json data = testing::RowLevel(4);
  data["scoresForStars"] = {100, 200, 300};
  std::string error;
  const auto level = LevelTemplate::FromJson("Level", data, TC_DATA_DIR, error);
  ASSERT_NE(level, nullptr) << error;
  // The handler hands out a bare pointer; the level itself stays owned by this test.
  EventManager::Subscribe<SyncLevelObject>(this, &error, [&](SyncLevelObject& r) { r.level = level.get(); });
  auto* w = GameObject::Create("Results")->AddComponent<LevelResultsWindow>();
  GameObject* row = GameObject::Create("Stars3", &w->GetTransform());
  auto* animator = row->AddComponent<platform::Animator>();
  animator->SetController(platform::AnimatorController::Load("results_stars_3"));
  // Only the row for three stars is set, and the stats below have three stars, so this animator is
  // the one the window must pick.
  w->starsAnimatorX3.Set(row);
  LevelStats stats;
  stats.stars = 3;
  w->Init(LevelResultsWindowContext(LevelId(static_cast<CaseId>(1), 0), stats, false, false));
  Frames(2);
  ASSERT_EQ(w->StarsAnimatorOrNull(), animator);
  EXPECT_EQ(animator->GetInteger("Stars"), 0) << "the window is still opening";
  // After 0.04 s the count was still 0; another 1.2 s takes the window past its opening, and only
  // then is the count set.
  Frames(60);
  EXPECT_EQ(animator->GetInteger("Stars"), 3);
}

}  // namespace
}  // namespace tc
