/*
 * Places pins on a map and checks what they show, how they answer taps and which tutorial anchors
 * they announce. A test fills stats and builds a chapter first, places its pins, and then runs two
 * frames so that the pins have views to inspect. Later changes to stats reach a view through
 * EvUpdatePin. Touches go either straight to OnTouch() or through PinsTouchHandler with screen
 * points taken from the pins, and recorders count the events that result.
 */
#include <gtest/gtest.h>

#include <memory>

#include "StoryWorld.h"
#include "app/ShellEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/SpecialTileBase.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/story/PinsTouchHandler.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/present/Animator.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Renderers.h"
#include "platform/present/Skeleton.h"

namespace tc {
namespace {

class PinsTest : public testing::StoryWorld {
 protected:
  // A chapter of the first tutorial levels, so level pins find their templates.
  Chapter* TutorialChapter(int count) {
    // The chapter is returned so that a caller can move startLevelIndex before a grid reads it.
    auto* chapter = Add<Chapter>(*platform::GameObject::Create("Chapter"), [&](Chapter& c) {
      c.startLevelIndex = 0;
      const char* files[] = {"levels/01_footbridge", "levels/02_lantern", "levels/03_keyhole",
                             "levels/04_badge",      "levels/05_magnifier", "levels/06_pipe"};
      // Stops at the six files listed, even if the count asks for more.
      for (int i = 0; i < count && i < 6; ++i) c.levels.push_back(files[i]);
    });
    return chapter;
  }
  // Gives null both for a missing pin and for a view that is absent or not a LevelPin, so tests
  // assert on it before reading further.
  static LevelPin* View(Pin* pin) { return pin ? dynamic_cast<LevelPin*>(pin->View()) : nullptr; }
  static std::string Number(Pin* pin) {
    platform::Transform* t = pin->View()->GetTransform().Find("Body/Number");
    // A view without that child gives an empty text, so the comparison fails instead of the test
    // crashing. The pin itself must already have a view.
    return t ? t->GetGameObject().GetComponent<platform::TextMesh>()->Text() : "";
  }
  static platform::Vector2 ScreenOf(Pin* pin) {
    platform::Vector2 p;
    // The point is meaningful only if the lookup succeeds, so a failure is reported here and not
    // as a missed tap later.
    EXPECT_TRUE(platform::EventSystem::ScreenPointOf(pin->View()->GetGameObject(), p));
    return p;
  }
  static platform::PointerEventData At(platform::Vector2 p) {
    platform::PointerEventData d;
    d.position = p;
    return d;
  }
};

TEST_F(PinsTest, ALockedPinShowsAQuestionMarkAndIgnoresTapsButAnnouncesOne) {
  TutorialChapter(2);
  stats[0] = {3, 1, false, false};
  stats[1] = {0, 0, true, false};
  Pin* open = PlacePin(PinType::Level, 0, 0.f);
  Pin* locked = PlacePin(PinType::Level, 1, 2.f);
  Frames(2);
  ASSERT_NE(View(locked), nullptr);
  EXPECT_EQ(View(locked)->State(), PinState::Locked);
  EXPECT_EQ(Number(locked), "?");
  EXPECT_EQ(Number(open), "1");
  // Created after the setup frames, so it counts only the touches made below.
  testing::Recorder<EvPinTouched> touched;
  int windows = 0;
  static const char key = 0;
  // The handler counts the request but supplies no window, which is why the open pin ends with the
  // log line checked below.
  EventManager::Subscribe<SyncOpenWindow>(this, &key, [&](SyncOpenWindow&) { ++windows; });
  locked->OnTouch();
  EXPECT_EQ(touched.size(), 1u);
  EXPECT_EQ(windows, 0) << "a locked pin opens nothing";
  open->OnTouch();
  EXPECT_EQ(touched.size(), 2u) << "one announcement a tap";
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(log.Contains("Prelevel window not found"));
  // The handler refers to a local counter and must not outlive this test.
  EventManager::Unsubscribe<SyncOpenWindow>(this, &key);
}

// The box on a pin wears the skin the reward-box settings name for its level's box type; a
// level of no box type keeps the skeleton's own look.
TEST_F(PinsTest, APinsBoxTakesItsSkinFromTheRewardBoxSettings) {
  // The skin names are crossed with the box names on purpose: a pin that used its box type's own
  // colour would fail. Level 3 expects "golden", which comes from the red entry, and level 4
  // expects "red", from the silver one.
  engine->PutData("config/reward_box_settings.json",
                  R"({"redBoxSkinName": "golden", "silverBoxSkinName": "red", "goldenBoxSkinName": "silver"})");
  TutorialChapter(5);
  struct Case {
    int32_t level;  // its box type in the level file
    const char* skin;
  };
  for (const Case& c : {Case{2, "default"}, Case{3, "golden"}, Case{4, "red"}}) {
    SCOPED_TRACE(c.level);
    stats[c.level] = {};
    Pin* pin = PlacePin(PinType::Level, c.level, static_cast<float>(c.level));
    Frames(2);
    ASSERT_TRUE(View(pin) && View(pin)->HasRewardBoxView());
    platform::Transform* box = View(pin)->GetTransform().Find("BoxSlot/RewardBox");
    ASSERT_NE(box, nullptr);
    const auto* skeleton = box->GetGameObject().GetComponent<platform::SkeletonAnimation>();
    ASSERT_TRUE(skeleton && skeleton->GetSkeleton());
    EXPECT_EQ(skeleton->GetSkeleton()->SkinName(), c.skin);
  }
}

TEST_F(PinsTest, ThreeStarThresholdsGiveTheThreeStarFace) {
  TutorialChapter(1);
  Pin* pin = PlacePin(PinType::Level, 0, 0.f);
  // The chapter holds only level 0, so index 4 lies beyond it.
  Pin* outside = PlacePin(PinType::Level, 4, 3.f);  // no level object: five stars
  Frames(2);
  ASSERT_NE(View(pin), nullptr);
  EXPECT_EQ(View(pin)->StarSlots(), 3);
  ASSERT_NE(View(outside), nullptr);
  EXPECT_EQ(View(outside)->StarSlots(), 5);
}

TEST_F(PinsTest, GridPinsFillColumnsFromTheTop) {
  struct Place {
    int i;
    float x;
    float y;
  };
  // With 3 pins a column and steps of 3 and 2, pin 5 lands in column 5 / 3 = 1 and row 5 % 3 = 2,
  // so x is 3 and y is −4. Pin 6 opens the next column at the top.
  const Place places[] = {{0, 0.f, 0.f}, {2, 0.f, -4.f}, {3, 3.f, 0.f}, {5, 3.f, -4.f}, {6, 6.f, 0.f}};
  for (const Place& p : places) {
    const platform::Vector3 at = PinsGridAllocator::PlaceOf(p.i, 3, 3.f, 2.f);
    EXPECT_FLOAT_EQ(at.x, p.x) << p.i;
    EXPECT_FLOAT_EQ(at.y, p.y) << p.i;
  }
  // A count of zero must not be used as a divisor; pin 4 then stays in column 0.
  EXPECT_FLOAT_EQ(PinsGridAllocator::PlaceOf(4, 0, 3.f, 2.f).x, 0.f) << "no count: one column";
  // One pin a level of the chapter, from the shipped placeholder.
  TutorialChapter(6);
  platform::GameObject* grid = platform::GameObject::Create("Grid");
  Add<PinsGridAllocator>(*grid, [](PinsGridAllocator& g) {
    g.pinTemplate = platform::TemplateRef("map/pin");
    g.pinsInColumnCount = 3;
    g.horizontalStep = 3.f;
    g.verticalStep = 2.f;
  });
  // The grid fills itself while it is being added: no frame has run yet.
  ASSERT_EQ(grid->GetTransform().ChildCount(), 6);
  EXPECT_FLOAT_EQ(grid->GetTransform().GetChild(5).LocalPosition().x, 3.f);
  EXPECT_EQ(grid->GetTransform().GetChild(5).GetGameObject().GetComponent<Pin>()->levelIndex, 5);
}

TEST_F(PinsTest, GridPinsNameTheLevelsOfTheirOwnChapter) {
  // Level ids count across the case, so a second chapter's grid starts past the first's levels.
  struct Case {
    const char* what;
    int32_t chapter;
    int32_t first;
    int32_t count;
  };
  const Case cases[] = {{"first chapter", 0, 0, 3}, {"second chapter", 1, 16, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chapterIndex = c.chapter;
    minLevel = c.first;
    // The range includes its last level: a chapter of 4 starting at 16 ends at 19.
    maxLevel = c.first + c.count - 1;
    Chapter* chapter = TutorialChapter(c.count);
    // Must be set before the grid is added, because the grid numbers its pins from it.
    chapter->startLevelIndex = c.first;
    for (int32_t i = 0; i < c.count; ++i) stats[c.first + i] = {1, 1, false, false};
    ShippedPinTemplates();
    platform::GameObject* grid = platform::GameObject::Create("Grid");
    Add<PinsGridAllocator>(*grid, [](PinsGridAllocator& g) { g.pinTemplate = platform::TemplateRef("map/pin"); });
    Frames(2);
    ASSERT_EQ(grid->GetTransform().ChildCount(), c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      Pin* pin = grid->GetTransform().GetChild(i).GetGameObject().GetComponent<Pin>();
      EXPECT_EQ(pin->levelIndex, c.first + i);
      ASSERT_NE(View(pin), nullptr);
      // Labels count from one while indices count from zero, so level 16 shows "17".
      EXPECT_EQ(Number(pin), std::to_string(c.first + i + 1));
    }
    // The grid and the chapter are removed, and a frame passes, before the next case builds its
    // own; leftovers would leave two chapters in the world.
    platform::Destroy(grid);
    platform::Destroy(&chapter->GetGameObject());
    Frames(1);
  }
}

TEST_F(PinsTest, LockedToIdlePlaysTheUnlockOnce) {
  TutorialChapter(2);
  stats[1] = {0, 0, true, false};
  Pin* pin = PlacePin(PinType::Level, 1, 0.f);
  Frames(2);
  auto* animator = View(pin)->GetComponent<platform::Animator>();
  EXPECT_TRUE(animator->GetBool("Locked"));
  EXPECT_FALSE(animator->GetBool("PlayEffect"));
  // Only the data changes here; the view keeps its old look until a refresh for its own level
  // arrives.
  stats[1] = {0, 0, false, true};
  EventManager::Broadcast(EvUpdatePin{LevelId(CaseId::TUT, 2)});
  EXPECT_TRUE(animator->GetBool("Locked")) << "another level's refresh changes nothing";
  EventManager::Broadcast(EvUpdatePin{LevelId(CaseId::TUT, 1)});
  EXPECT_FALSE(animator->GetBool("Locked"));
  // The effect belongs to the change from locked to idle. The second refresh below finds the pin
  // already idle and clears the flag, so the unlock is not replayed.
  EXPECT_TRUE(animator->GetBool("PlayEffect"));
  EXPECT_TRUE(animator->GetBool("IsCurrent"));
  EventManager::Broadcast(EvUpdatePin{LevelId(CaseId::TUT, 1)});
  EXPECT_FALSE(animator->GetBool("PlayEffect")) << "once";
}

TEST_F(PinsTest, ATapIsAPressAndReleaseOnOnePinUnderTwentyPixels) {
  TutorialChapter(2);
  stats[0] = {0, 0, false, true};
  stats[1] = {0, 0, false, false};
  Pin* a = PlacePin(PinType::Level, 0, 0.f);
  Pin* b = PlacePin(PinType::Level, 1, 2.f);
  auto* handler = Add<PinsTouchHandler>(*platform::GameObject::Create("Touch"));
  Frames(2);
  testing::Recorder<EvPinTouched> touched;
  struct Case {
    const char* name;
    float releaseDx;
    bool viaOther;
    bool tap;
  };
  const platform::Vector2 pa = ScreenOf(a);
  // The limit is exclusive: 19 pixels is still a tap and 20 is not. Releasing on another pin gives
  // neither pin a tap.
  for (const Case& c : {Case{"19 px", 19.f, false, true}, Case{"20 px", 20.f, false, false},
                        Case{"released on another pin", 0.f, true, false}}) {
    SCOPED_TRACE(c.name);
    // The recorder runs across the cases, so each one compares with the count before it.
    const size_t before = touched.size();
    auto down = At(pa);
    handler->OnPointerDown(down);
    EXPECT_TRUE(a->Touched()) << "pressed look";
    auto up = At(c.viaOther ? ScreenOf(b) : platform::Vector2{pa.x + c.releaseDx, pa.y});
    handler->OnPointerUp(up);
    EXPECT_EQ(touched.size() - before, c.tap ? 1u : 0u);
    // A release clears the pressed look whether or not it counted as a tap.
    EXPECT_FALSE(a->Touched());
    EXPECT_FALSE(b->Touched());
  }
  // Off the pin and back on: the drag cleared the selection.
  auto down = At(pa);
  handler->OnPointerDown(down);
  auto off = At({pa.x, pa.y + 200.f});
  // Moving 200 pixels away drops the selected pin, and dragging back does not pick it up again.
  // The total stays at 1, from the 19 pixel case.
  handler->OnDrag(off);
  auto back = At(pa);
  handler->OnDrag(back);
  handler->OnPointerUp(back);
  EXPECT_EQ(touched.size(), 1u);
  // Input locked between press and release: no tap, and the pressed look stays.
  handler->OnPointerDown(down);
  // The release is ignored as a whole while input is locked, so it neither taps nor resets the
  // pin.
  EventManager::Broadcast(EvModeChanged{Mode::PlayerInputLocked, true});
  handler->OnPointerUp(down);
  EXPECT_EQ(touched.size(), 1u);
  EXPECT_TRUE(a->Touched());
}

TEST_F(PinsTest, ATileAnchorAskedForAnOpenTileAnswersOnlyWhileItsTileIsFree) {
  platform::GameObject* object = platform::GameObject::Create("Tile");
  Tile* tile = object->AddComponent<Tile>();
  tile->SetBlocked(true);
  // Must exist before the anchor is added, since the announcement is sent during that call.
  testing::Recorder<EvTutorialAnchorChanged> changed;
  SpecialTileBase::AddTutorialAnchor(*object, static_cast<int32_t>(TutorialAnchorId::Tile1_1));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.back().id, TutorialAnchorId::Tile1_1) << "its own id from the first announcement";
  // True when some anchor with this id answers under the given condition; an unanswered request
  // keeps a null transform.
  auto ask = [](TutorialAnchorState state) {
    SyncTutorialAnchor r;
    r.id = TutorialAnchorId::Tile1_1;
    r.state = state;
    return EventManager::SyncBroadcast(r).transform != nullptr;
  };
  // Asking with None sets no condition, so a blocked tile answers too; TileOpened is refused until
  // the tile is free.
  EXPECT_TRUE(ask(TutorialAnchorState::None));
  EXPECT_FALSE(ask(TutorialAnchorState::TileOpened));
  testing::Recorder<EvTileAnchorStateChanged> state;
  tile->SetBlocked(false);
  // Freeing the tile announces the change once, so a waiting listener knows when to ask again.
  EXPECT_EQ(state.size(), 1u);
  EXPECT_TRUE(ask(TutorialAnchorState::TileOpened));
  SyncTilesWithAnchor tiles;
  tiles.id = TutorialAnchorId::Tile1_1;
  EXPECT_EQ(EventManager::SyncBroadcast(tiles).tiles.size(), 1u);
}

// The first level pin's anchor is added at run time with its id already set.
TEST_F(PinsTest, APinsAnchorAnnouncesItsOwnId) {
  TutorialChapter(1);
  testing::Recorder<EvTutorialAnchorChanged> changed;
  Pin* pin = PlacePin(PinType::Level, 0, 0.f);
  // The id has to be in place before the frames below, in which the pin adds its anchor.
  pin->tutorialAnchorId = TutorialAnchorId::Pin1;
  Frames(2);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.back().id, TutorialAnchorId::Pin1);
  EXPECT_TRUE(changed.back().active);
  SyncTutorialAnchor r;
  r.id = TutorialAnchorId::Pin1;
  // The touch target is the pin's own object, not the view hanging from it.
  EXPECT_EQ(EventManager::SyncBroadcast(r).touchTargerOrNull, &pin->GetGameObject());
}

// A chapter pin that leads past the case's chapters is ignored with a log.
TEST_F(PinsTest, AChapterPinOutsideTheCaseDoesNothing) {
  testing::Recorder<EvSwitchChapter> switched;
  Pin* previous = PlacePin(PinType::PreviousChapter, 0, 0.f);
  Pin* next = PlacePin(PinType::NextChapter, 0, 2.f);
  Frames(2);
  previous->OnTouch();
  next->OnTouch();  // TUT has one chapter
  EXPECT_EQ(switched.size(), 0u);
  // The log counts chapters from one: the single chapter is 1, so its neighbours are 0 and 2.
  EXPECT_TRUE(log.Contains("has no chapter 0"));
  EXPECT_TRUE(log.Contains("has no chapter 2"));
}

}  // namespace
}  // namespace tc
