/*
 * Checks how a timed trail fits its location and its chapter to a list of levels. Build makes a
 * tree of rooms, each with a group of pins, and the tests then hand level numbers to the
 * management component and look at which pins were renumbered, destroyed or announced. The fixture
 * records each announced last pin by subscribing to SyncTCTLocationElements. The last test works
 * on a real chapter instead and follows where completing the last listed level leads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ShellEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/StoryWorld.h"
#include "gameplay/story/TimedTrailLocation.h"
#include "platform/present/EventSystem.h"
#include "platform/engine/GameObject.h"

namespace tc {
namespace {

// A timed trail's location: rooms with a "Pins" group of pins, numbered 100 + their place so
// a pin left alone is told apart.
class TimedTrailLocationTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    // The address of the recording vector doubles as the subscription key, and TearDown must use
    // the same one.
    EventManager::Subscribe<SyncTCTLocationElements>(this, &announced, [this](SyncTCTLocationElements& r) {
      announced.push_back(r.lastPin);
    });
  }
  void TearDown() override {
    EventManager::Unsubscribe<SyncTCTLocationElements>(this, &announced);
    StoryWorld::TearDown();
  }
  // Build({4, 4}) gives rooms RoomA and RoomB with pins at places 0 to 7, so their levels start as
  // 100 to 107. The management component is added last, when the whole tree is in place.
  TCTDynamicLocationManagement* Build(const std::vector<int>& pinsPerRoom) {
    root = platform::GameObject::Create("Location");
    int place = 0;
    for (size_t r = 0; r < pinsPerRoom.size(); ++r) {
      platform::GameObject* room = platform::GameObject::Create("Room" + std::string(1, char('A' + r)));
      room->GetTransform().SetParent(&root->GetTransform());
      rooms.push_back(room);
      platform::GameObject* group = platform::GameObject::Create("Pins");
      group->GetTransform().SetParent(&room->GetTransform());
      std::vector<Pin*> roomPins;
      for (int p = 0; p < pinsPerRoom[r]; ++p) {
        platform::GameObject* o = platform::GameObject::Create("Pin" + std::to_string(p + 1));
        o->GetTransform().SetParent(&group->GetTransform());
        // Pins stand 2 units apart across all rooms, so the third one is at x = 4; the scroll
        // bounds test relies on that.
        o->GetTransform().SetPosition({static_cast<float>(2 * place), 0.f, 0.f});
        // The lambda holds place by reference, but Add runs it at once, before the increment
        // below.
        Pin* pin = Add<Pin>(*o, [&](Pin& x) { x.levelIndex = 100 + place; });
        roomPins.push_back(pin);
        ++place;
      }
      pins.push_back(roomPins);
    }
    // A child without a "Pins" group, which must not upset the search for rooms.
    platform::GameObject* decoy = platform::GameObject::Create("Sky");
    decoy->GetTransform().SetParent(&root->GetTransform());
    return Add<TCTDynamicLocationManagement>(*root);
  }
  // Can also be used for pins already marked destroyed, as long as no frame has run since.
  std::vector<int32_t> Levels(size_t room) const {
    std::vector<int32_t> out;
    for (Pin* p : pins[room]) out.push_back(p->levelIndex);
    return out;
  }

  platform::GameObject* root = nullptr;
  std::vector<platform::GameObject*> rooms;
  std::vector<std::vector<Pin*>> pins;
  std::vector<Pin*> announced;
};

TEST_F(TimedTrailLocationTest, ListedLevelsNumberThePinsAndTheRestGoes) {
  TCTDynamicLocationManagement* location = Build({4, 4});
  const TCTNumbering result = location->NimbrelChangeLevelsInPins({3, 5, 8});
  // Listed numbers count from 1 and pins from 0, so 3, 5 and 8 become 2, 4 and 7. The fourth pin
  // keeps its starting 103, which shows it was dropped without being numbered. The second room
  // received no level and goes as a whole.
  EXPECT_EQ(Levels(0), (std::vector<int32_t>{2, 4, 7, 103}));
  EXPECT_TRUE(pins[0][3]->GetGameObject().IsDestroyed());
  EXPECT_FALSE(pins[0][2]->GetGameObject().IsDestroyed());
  EXPECT_TRUE(rooms[1]->IsDestroyed());
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], pins[0][2]);
  EXPECT_EQ(result.unplaced, 0);

  // The scroll bounds end 3.5 units past the announced pin.
  platform::GameObject* bounds = platform::GameObject::Create("Bounds");
  auto* box = Add<platform::BoxCollider2D>(*bounds, [](platform::BoxCollider2D& b) { b.size = {1.f, 9.f}; });
  auto* scroll = Add<TCTLocationScrollBoundsManagement>(*root, [&](TCTLocationScrollBoundsManagement& s) {
    s.scrollBoundsCollider.Set(bounds);
  });
  scroll->ScrollBoundsManagement(pins[0][2]);
  // The pin is at x = 4 and 3.5 is added on both sides, so the width is 11. With the offset at 2
  // the box runs from -3.5 to 7.5, which is 3.5 past the pin. The height of 9 is kept.
  EXPECT_FLOAT_EQ(box->size.x, 4.f + 7.f);
  EXPECT_FLOAT_EQ(box->size.y, 9.f);
  EXPECT_FLOAT_EQ(box->offset.x, 4.f * 0.5f);
}

TEST_F(TimedTrailLocationTest, AnExactFillAnnouncesNothingAndAnEmptyListChangesNothing) {
  TCTDynamicLocationManagement* location = Build({2, 2});
  location->NimbrelChangeLevelsInPins({});
  EXPECT_EQ(Levels(0), (std::vector<int32_t>{100, 101}));
  // Four levels for four pins leave nothing to remove, and in that case no last pin is announced.
  // GetLastPin still returns the final pin of the final room.
  location->NimbrelChangeLevelsInPins({1, 2, 3, 4});
  EXPECT_EQ(Levels(1), (std::vector<int32_t>{2, 3}));
  EXPECT_TRUE(announced.empty());
  for (const auto& room : pins) {
    for (Pin* p : room) EXPECT_FALSE(p->GetGameObject().IsDestroyed());
  }
  EXPECT_EQ(location->GetLastPin(), pins[1][1]);
}

TEST_F(TimedTrailLocationTest, FewerPinsThanLevelsNumberWhatFitsInOrderAndReportTheRest) {
  TCTDynamicLocationManagement* location = Build({2, 1});
  const TCTNumbering result = location->NimbrelChangeLevelsInPins({4, 5, 6, 7, 9});
  // Numbering runs on from one room into the next: 4 and 5 fill the first room, 6 takes the single
  // pin of the second, and 7 and 9 are left over.
  EXPECT_EQ(Levels(0), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(Levels(1), (std::vector<int32_t>{5}));
  EXPECT_EQ(result.numbered, 3);
  EXPECT_EQ(result.unplaced, 2);
  EXPECT_TRUE(log.Contains("2 listed levels have no pin"));
}

TEST_F(TimedTrailLocationTest, ALocationWithoutPinsHasNoLastPin) {
  // The rooms have their groups, but the groups are empty, so the one listed level stays unplaced
  // and there is no last used pin.
  TCTDynamicLocationManagement* location = Build({0, 0});
  EXPECT_EQ(location->GetLastPin(), nullptr);
  const TCTNumbering result = location->NimbrelChangeLevelsInPins({1});
  EXPECT_EQ(result.unplaced, 1);
  EXPECT_EQ(result.lastUsedOrNull, nullptr);
}

TEST_F(TimedTrailLocationTest, TheLastListedLevelLeadsBackToTheStoryCase) {
  platform::GameObject* object = platform::GameObject::Create("Chapter");
  Chapter* chapter = Add<Chapter>(*object, [](Chapter& c) {
    c.startLevelIndex = 0;
    c.levels = {"levels/01_footbridge", "levels/02_lantern", "levels/03_keyhole"};
  });
  Add<TimedChallengeTrailsCaseOnCompleteManagement>(*object);
  // Reads the level data anew on each call, so it shows the effect of the latest announcement. The
  // index counts from 0, while the announced numbers count from 1.
  const auto target = [&](int32_t i) { return chapter->LevelAt(i)->Data().caseForOpeningOnComplete; };
  const auto announce = [](std::vector<int32_t> levels) {
    SyncLevelsAmountFromConfig r(std::move(levels));
    EventManager::SyncBroadcast(r);
  };
  announce({2, 3});
  EXPECT_EQ(target(2), static_cast<int32_t>(CaseId::KZQ));  // no story case played before
  EXPECT_EQ(target(1), static_cast<int32_t>(CaseId::None));
  CaseId story = CaseId::RUV;
  static const char kKey = 0;
  // The handler refers to the local variable story, so it has to be unsubscribed before this test
  // returns.
  EventManager::Subscribe<SyncLastLoadedStoryScene>(&kKey, &kKey, [&](SyncLastLoadedStoryScene& r) {
    r.caseId = story;
  });
  // The last entry counts, not the highest number: level 1 now leads back to the story case, and
  // level 3, which was set by the previous list, is reset to None.
  announce({3, 1});
  EXPECT_EQ(target(0), static_cast<int32_t>(CaseId::RUV));
  EXPECT_EQ(target(2), static_cast<int32_t>(CaseId::None));
  // A level past the chapter changes nothing and says so.
  announce({2, 9});
  EXPECT_EQ(target(0), static_cast<int32_t>(CaseId::RUV));
  EXPECT_TRUE(log.Contains("the last listed level 9 is not among the chapter's 3 levels"));
  // An empty list has no last level, so the earlier target stays.
  announce({});
  EXPECT_EQ(target(0), static_cast<int32_t>(CaseId::RUV));
  EventManager::Unsubscribe<SyncLastLoadedStoryScene>(&kKey, &kKey);
}

}  // namespace
}  // namespace tc
