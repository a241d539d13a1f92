/*
 * Plays the map's reaction to a won level: the camera glides to the next pin, the pin unlocks and,
 * when allowed, is touched as if tapped. SetUp() lays six level pins 2 units apart and a
 * next-chapter pin at 15, so the camera's x tells which pin was chosen. Play() queues the
 * choreography followed by a marker command, and the tests step time with Seconds() between the
 * stages.
 */
#include <gtest/gtest.h>

#include <memory>

#include "StoryWorld.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/PinCommands.h"
#include "runtime/CmdInvokeAction.h"

namespace tc {
namespace {

class PinUnlockTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    Add<Chapter>(*platform::GameObject::Create("Chapter"), [](Chapter& c) {
      c.startLevelIndex = 0;
      c.levels = {"levels/01_footbridge", "levels/02_lantern", "levels/03_keyhole",
                  "levels/04_badge",      "levels/05_magnifier", "levels/06_pipe"};
    });
    MapWithBound(-4.f, 20.f);
    for (int i = 0; i < 6; ++i) {
      // Levels 0 and 1 are open and carry results, the rest are locked, and level 2 alone has the
      // last flag set.
      stats[i] = {i < 2 ? 3 : 0, i < 2 ? 1 : 0, i >= 2, i == 2};
      pins[i] = PlacePin(PinType::Level, i, 2.f * static_cast<float>(i));
    }
    nextChapter = PlacePin(PinType::NextChapter, 0, 15.f);
    EventManager::Subscribe<SyncOpenWindow>(this, &kOpen, [this](SyncOpenWindow& r) {
      // Counts the request and leaves it unanswered, so no window really opens.
      if (r.id == WindowID::PreLevel) ++preLevelAsked;
    });
    Frames(2);
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be removed before the fixture goes away.
    EventManager::Unsubscribe<SyncOpenWindow>(this, &kOpen);
    StoryWorld::TearDown();
  }

  void Play(int won, bool autoOpen) {
    done = false;
    executor.AddCommand(std::make_unique<CmdPlayPinUnlockChoreography>(LevelId(CaseId::TUT, won), 750, false, autoOpen));
    // The executor runs commands in order, so done turns true only once the choreography has
    // finished.
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { done = true; }));
  }
  LevelPin* View(int i) const { return dynamic_cast<LevelPin*>(pins[i]->View()); }

  Pin* pins[6] = {};
  Pin* nextChapter = nullptr;
  Executor executor{"Test"};
  testing::Recorder<EvPinTouched> touched;
  int preLevelAsked = 0;
  bool done = false;

 private:
  // Only its address matters: it is the key that lets TearDown() remove the same subscription.
  static inline const char kOpen = 0;
};

TEST_F(PinUnlockTest, AFirstWinGlidesToTheNextPinUnlocksItAndOpensItAfterThePause) {
  ASSERT_EQ(View(2)->State(), PinState::Locked);
  // Changing the data alone does not redraw the pin: its view stays Locked until the choreography
  // refreshes it.
  stats[2].locked = false;
  Play(1, true);
  // The command starts as soon as it is queued, so input is locked before a frame has run.
  EXPECT_TRUE(ModeOn(Mode::PlayerInputLocked));
  Seconds(1.9f);  // 4 units at 2 u/s
  EXPECT_NEAR(CameraX(), 4.f, 0.05f);
  EXPECT_EQ(View(2)->State(), PinState::Locked);
  Seconds(0.3f);
  EXPECT_EQ(View(2)->State(), PinState::Idle) << "its lock opens on screen";
  EXPECT_EQ(touched.size(), 0u) << "the pause comes first";
  // By 2.2 s the lock was open with no touch; by 3.2 s the pause is over, the touch is sent and
  // input is free again.
  Seconds(1.f);
  EXPECT_EQ(touched.size(), 1u);
  EXPECT_EQ(preLevelAsked, 1);
  EXPECT_TRUE(done);
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked));
  executor.Dispose();
}

TEST_F(PinUnlockTest, AnOpenWindowKeepsTheNextPinShut) {
  windowOpen = true;
  Play(1, true);
  // Longer than the 3.2 s the full sequence takes above, so a late touch would be caught.
  Seconds(4.f);
  EXPECT_TRUE(done);
  EXPECT_EQ(touched.size(), 0u);
  executor.Dispose();
}

TEST_F(PinUnlockTest, TheChaptersLastLevelGlidesToTheNextChapterPinAndTouchesItWithAutoOpenOff) {
  // Level 5 is the last of six, so the target is the next-chapter pin.
  Play(5, false);
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked)) << "neither auto-open nor rating: no lock";
  // At 2 units a second the 15 units take 7.5 s, which leaves time for the touch.
  Seconds(9.f);
  EXPECT_TRUE(done);
  EXPECT_NEAR(CameraX(), 15.f, 0.05f);
  EXPECT_EQ(touched.size(), 1u);
  EXPECT_TRUE(log.Contains("has no chapter 2")) << "TUT has one chapter: the tap is refused";
  executor.Dispose();
}

// Without a known chapter every win would look like the chapter's last: the next level's pin
// is the one, and nothing opens by itself with auto-open off.
TEST_F(PinUnlockTest, WithoutTheChaptersRangeTheNextLevelsPinIsTheNextPin) {
  chapterKnown = false;
  Play(1, false);
  Seconds(4.f);
  EXPECT_TRUE(done);
  EXPECT_NEAR(CameraX(), 4.f, 0.05f);
  EXPECT_EQ(touched.size(), 0u);
  executor.Dispose();
}

TEST_F(PinUnlockTest, FocusJumpsToThePinAndAMissingPinOnlyWarns) {
  Executor focus("Focus");
  focus.AddCommand(std::make_unique<CmdSetupFocusOnPin>(LevelId(CaseId::TUT, 4)));
  // Pin 4 stands at 4 × 2 = 8, and no frame has run: focus sets the camera instead of gliding.
  EXPECT_NEAR(CameraX(), 8.f, 1e-3f);
  // Index 9 has no pin; the log prints level numbers from one, hence TUT-010.
  focus.AddCommand(std::make_unique<CmdSetupFocusOnPin>(LevelId(CaseId::TUT, 9)));
  EXPECT_TRUE(log.Contains("CmdSetupFocusOnPin.Execute : Pin not found for level TUT-010"));
  focus.Dispose();
  executor.Dispose();
}

}  // namespace
}  // namespace tc
