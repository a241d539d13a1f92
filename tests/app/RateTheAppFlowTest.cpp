/*
 * Plays the first level from the main menu to a win and checks how the rating prompt fits into the
 * flow that follows. SetUp swaps in a recording URL opener and a seeded random source, then
 * WinFirstLevel drives the session frame by frame and counts prompts and pre-level windows. Each
 * test supplies only a stored rating and an answer, then compares the counts, the rating kept
 * afterwards and the addresses opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellWorld.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Random.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/Widgets.h"
#include "services/RateTheAppWindow.h"
#include "ui/Window.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

class RecordingOpener : public platform::IUrlOpener {
 public:
  // The view is copied into an owned string, since the caller's text may be gone when the test
  // reads it.
  void Open(std::string_view url) override { opened.emplace_back(url); }
  std::vector<std::string> opened;
};

// A new profile wins TUT-001, which the configuration lists for the rating prompt.
class RateTheAppFlowTest : public testing::ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    previousOpener = platform::IUrlOpener::SetCurrent(&opener);
    // The same deal every time: one that auto-play wins.
    previousRandom = platform::Random::SetCurrent(&random);
  }
  void TearDown() override {
    // Both globals point at members of this fixture, so they are put back before those members are
    // destroyed.
    platform::Random::SetCurrent(previousRandom);
    platform::IUrlOpener::SetCurrent(previousOpener);
    ShellWorld::TearDown();
  }
  static int32_t StoredRating() {
    SyncAppRating r;
    return EventManager::SyncBroadcast(r).appRating;
  }
  static RateTheAppWindow* OpenPrompt() {
    // A window that is still opening or already closed is passed over, so the answer waits until
    // the prompt is really up.
    for (auto* w : platform::FindObjectsOfType<RateTheAppWindow>()) {
      if (w->Opened() && !w->Closed()) return w;
    }
    return nullptr;
  }
  // Plays the first level and goes on from its results until the next pin's pre-level window
  // opens; `onPrompt` answers the rating prompt when it comes.
  void WinFirstLevel(int32_t storedRating, const std::function<void(RateTheAppWindow&)>& onPrompt) {
    BootToMainMenu();
    // A fatal failure in a helper returns only from that helper, so it has to be asked for here.
    if (HasFatalFailure()) return;
    GameConfig config = GameConfigController::LoadBuiltIn();
    config.rateTheApp.levels = {LevelId(CaseId::TUT, 0)};
    config.rateTheApp.supportEmail = "help@tilecase.example";
    scoped.emplace(config);
    // Zero sends no event at all, which leaves the new profile without a rating.
    if (storedRating > 0) EventManager::Broadcast(EvRateTheApp{storedRating});
    bool started = false;
    bool completed = false;
    EventManager::Subscribe<EvLevelStarted>(this, this, [&](const EvLevelStarted&) { started = true; });
    bool won = false;
    EventManager::Subscribe<EvLevelCompleted>(this, this, [&](const EvLevelCompleted& e) {
      completed = true;
      won = !e.stats.levelFailed;
    });
    EventManager::Subscribe<EvPreLevelWindowOpened>(this, this,
                                                    [&](const EvPreLevelWindowOpened&) { ++preLevel; });
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    Tap("MainMenu/Play");
    ASSERT_TRUE(PlayCurrentPin(2400, [&] { return started; }));
    preLevel = 0;  // the first pin's own
    for (int i = 0; i < 600 && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
    EventManager::Broadcast(EvAutoPlay{});
    // The frame limit turns a level that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 20000 && !completed; ++i) Frames(1);
    ASSERT_TRUE(completed);
    ASSERT_TRUE(won) << "the deal of this seed is won";
    for (int i = 0; i < 3000 && preLevel == 0; ++i) {
      // The results, and the stars window the story opens after the first win's cut scene.
      DismissFirst([](Window& window) {
        return window.id == WindowID::LevelResults || window.id == WindowID::StarsInfo;
      });
      if (RateTheAppWindow* prompt = OpenPrompt()) {
        ++prompts;
        onPrompt(*prompt);
      }
      Frames(1);
    }
    // The first two handlers write to locals of this function by reference, so they are dropped
    // here while those locals still exist.
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvLevelCompleted>(this, this);
    EventManager::Unsubscribe<EvPreLevelWindowOpened>(this, this);
  }

  RecordingOpener opener;
  platform::IUrlOpener* previousOpener = nullptr;
  // The seed decides the deal; with another one auto-play may lose and the `won` assertion fails.
  platform::Random random{3};
  platform::Random* previousRandom = nullptr;
  std::optional<ScopedGameConfig> scoped;
  int preLevel = 0;
  int prompts = 0;
};

TEST_F(RateTheAppFlowTest, TheFirstWinOfAListedLevelAsksAndTheMapGoesOnAfterTheAnswer) {
  WinFirstLevel(0, [](RateTheAppWindow& w) { w.RateTheApp(2); });
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(preLevel, 1) << "the next pin opened once the prompt was gone";
  EXPECT_EQ(StoredRating(), 2);
  ASSERT_EQ(opener.opened.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the subject text open.
  EXPECT_EQ(opener.opened[0].rfind("mailto:help@tilecase.example?subject=", 0), 0u) << opener.opened[0];
}

TEST_F(RateTheAppFlowTest, AStoredRatingKeepsThePromptAway) {
  WinFirstLevel(4, [](RateTheAppWindow& w) { w.CancelRateTheApp(); });
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(preLevel, 1);
  EXPECT_EQ(StoredRating(), 4);
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(RateTheAppFlowTest, ACancelledPromptStoresNothing) {
  WinFirstLevel(0, [](RateTheAppWindow& w) { w.CancelRateTheApp(); });
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(preLevel, 1);
  EXPECT_EQ(StoredRating(), 0);
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace tc
