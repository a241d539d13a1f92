/*
 * Exercises the cache through events: tests broadcast toggles, resets and variable writes, then
 * read the result back with sync requests, from the recorded mode announcements, or from a command
 * flow that waits on a mode. Toggles act as counted locks per mode, while variables hold the last
 * written value per kind and name. The fixture builds the cache after clearing the event manager,
 * because the cache and the recorder both work through that shared registry. The physics trigger
 * setting is shared too, so teardown puts it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Physics.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/ConditionGameFlagIsSet.h"
#include "runtime/ConditionLockMode.h"
#include "runtime/Executor.h"
#include "runtime/GlobalCache.h"

namespace tc {
namespace {

class GlobalCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleanup comes first so that handlers left from an earlier test cannot react, and so that it
    // does not take away the ones registered below.
    EventManager::CleanUp();
    cache.emplace();
    EventManager::Subscribe<EvModeChanged>(
        this, this, [this](const EvModeChanged& ev) { changes.push_back(ev); });
  }
  void TearDown() override {
    // The input lock switches this process-wide setting off, and a test may end without the
    // matching release, as DisposeStopsAnswering does. The next test has to start from true again.
    platform::Physics::queriesHitTriggers = true;
    cache.reset();
    EventManager::CleanUp();
  }

  static void Lock(Mode mode) { EventManager::Broadcast(EvToggleMode{mode, true}); }
  static void Unlock(Mode mode) { EventManager::Broadcast(EvToggleMode{mode, false}); }
  static void Reset(Mode mode) { EventManager::Broadcast(EvResetMode{mode}); }
  static bool Locked(Mode mode) {
    // With nobody answering, the request comes back with its default, so false means either
    // unlocked or no cache listening.
    SyncModeState state;
    state.mode = mode;
    return EventManager::SyncBroadcast(state).enabled;
  }
  // The announcements since the last call, as (mode, locked) pairs.
  std::vector<std::pair<Mode, bool>> Changes() {
    std::vector<std::pair<Mode, bool>> out;
    for (const auto& ev : changes) out.emplace_back(ev.mode, ev.enabled);
    changes.clear();
    return out;
  }

  // Queues a wait followed by a marker that counts the flow moving on.
  void QueueWait(Mode mode, bool locked) {
    // When the mode is already in the wanted state, both commands run inside these AddCommand
    // calls; otherwise the wait holds the marker back and movedOn stays put until the matching
    // announcement.
    executor.AddCommand(std::make_unique<CmdWaitLockMode>(mode, locked));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  }

  using Seen = std::vector<std::pair<Mode, bool>>;
  std::optional<GlobalCache> cache;
  std::vector<EvModeChanged> changes;
  Executor executor{"Test"};
  int movedOn = 0;
};

// ---- lock counts ----

TEST_F(GlobalCacheTest, LocksAreCountedAndAnnouncedOnlyWhenTheyTurn) {
  // The count goes 1, 2, 1 here. Only the step from 0 to 1 turns the state, so three toggles give
  // one announcement.
  Lock(Mode::PlayerInputLocked);
  Lock(Mode::PlayerInputLocked);
  Unlock(Mode::PlayerInputLocked);
  EXPECT_EQ(Changes(), (Seen{{Mode::PlayerInputLocked, true}}));
  EXPECT_TRUE(Locked(Mode::PlayerInputLocked)) << "until the last release";
  EXPECT_FALSE(Locked(Mode::ButtonBackLocked)) << "modes are counted apart";
  EXPECT_FALSE(platform::Physics::queriesHitTriggers) << "taps ignore trigger volumes";
  Lock(Mode::GavelActive);
  Unlock(Mode::GavelActive);
  EXPECT_FALSE(platform::Physics::queriesHitTriggers) << "only the input lock moves it";
  // Drops the two gavel announcements, so that the next check sees the input lock's release alone.
  Changes();

  Unlock(Mode::PlayerInputLocked);
  EXPECT_EQ(Changes(), (Seen{{Mode::PlayerInputLocked, false}}));
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  EXPECT_TRUE(platform::Physics::queriesHitTriggers);
}

TEST_F(GlobalCacheTest, AnUnlockWithoutALockWarnsAndAnnouncesUnlockedAgain) {
  platform::LogCapture log;
  // The count is already 0, so the release warns and leaves it there, yet the unlocked state is
  // still announced.
  Unlock(Mode::GavelActive);
  EXPECT_TRUE(log.Contains("lock request count shouldn't be less than zero for"));
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
  EXPECT_EQ(Changes(), (Seen{{Mode::GavelActive, false}}));
  // Had the count dropped to -1, this lock would only bring it to 0 and announce nothing.
  Lock(Mode::GavelActive);
  EXPECT_EQ(Changes(), (Seen{{Mode::GavelActive, true}})) << "the release was not saved up";
}

TEST_F(GlobalCacheTest, AResetUnlocksSilently) {
  Lock(Mode::PlayerInputLocked);
  Lock(Mode::PlayerInputLocked);
  Changes();
  QueueWait(Mode::PlayerInputLocked, false);
  Reset(Mode::PlayerInputLocked);
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  EXPECT_TRUE(Changes().empty());
  EXPECT_FALSE(platform::Physics::queriesHitTriggers) << "keeps its locked value";
  EXPECT_EQ(movedOn, 0) << "a reset releases no wait";

  Lock(Mode::PlayerInputLocked);
  EXPECT_EQ(Changes(), (Seen{{Mode::PlayerInputLocked, true}})) << "counted from zero again";
  // This ordinary release, from 1 to 0, does what the reset did not: it announces, lets the wait
  // queued before the reset go on, and turns trigger hits back on.
  Unlock(Mode::PlayerInputLocked);
  EXPECT_EQ(Changes(), (Seen{{Mode::PlayerInputLocked, false}}));
  EXPECT_EQ(movedOn, 1);
  EXPECT_TRUE(platform::Physics::queriesHitTriggers);
}

TEST_F(GlobalCacheTest, DisposeStopsAnswering) {
  Lock(Mode::PlayerInputLocked);
  // The lock is still held at this point, so the false below comes from the request's default and
  // not from a count. The second call checks that disposing twice does no harm.
  cache->Dispose();
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked));
  cache->Dispose();
}

// ---- variables ----

TEST_F(GlobalCacheTest, TheThreeVariableKindsAreKeptApart) {
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  EventManager::Broadcast(EvSetVariable<int32_t>{GameVariable::ApplicationLoadingTime, 1234});
  EventManager::Broadcast(EvSetVariable<float>{GameVariable::ApplicationLoadingTime, 2.5f});
  EventManager::Broadcast(EvSetVariable<int32_t>{GameVariable::ApplicationLoadingTime, 99});

  // The type of the request picks the kind to look up. A name not set under that kind gives zero
  // or false, even if another kind has a value for it, as with SkipChoreographies.
  auto ask = [](auto request, GameVariable name) {
    request.name = name;
    return EventManager::SyncBroadcast(request).value;
  };
  EXPECT_TRUE(ask(SyncVariable<bool>{}, GameVariable::SkipChoreographies));
  EXPECT_EQ(ask(SyncVariable<int32_t>{}, GameVariable::SkipChoreographies), 0);
  EXPECT_EQ(ask(SyncVariable<float>{}, GameVariable::SkipChoreographies), 0.f);
  EXPECT_EQ(ask(SyncVariable<int32_t>{}, GameVariable::ApplicationLoadingTime), 99) << "replaced";
  EXPECT_EQ(ask(SyncVariable<float>{}, GameVariable::ApplicationLoadingTime), 2.5f);
  EXPECT_FALSE(ask(SyncVariable<bool>{}, GameVariable::OpenSelectCaseWindowOnNextCase));
  EXPECT_TRUE(changes.empty()) << "variables announce nothing";
}

// ---- commands and conditions ----

TEST_F(GlobalCacheTest, ToggleAndResetCommandsCompleteInsideExecute) {
  struct Case {
    const char* name;
    std::function<CommandPtr()> make;
    std::optional<EvToggleMode> toggle;
    std::optional<Mode> reset;
  };
  const Case cases[] = {
      {"LockInput", CmdToggleMode::LockInput, EvToggleMode{Mode::PlayerInputLocked, true}, {}},
      {"UnlockInput", CmdToggleMode::UnlockInput, EvToggleMode{Mode::PlayerInputLocked, false},
       {}},
      {"LockButtonBack", CmdToggleMode::LockButtonBack, EvToggleMode{Mode::ButtonBackLocked, true},
       {}},
      {"UnlockButtonBack", CmdToggleMode::UnlockButtonBack,
       EvToggleMode{Mode::ButtonBackLocked, false}, {}},
      {"reset LockInput", CmdResetMode::LockInput, {}, Mode::PlayerInputLocked},
      {"reset LockButtonBack", CmdResetMode::LockButtonBack, {}, Mode::ButtonBackLocked},
  };
  std::vector<EvToggleMode> toggles;
  std::vector<EvResetMode> resets;
  EventManager::Subscribe<EvToggleMode>(this, &toggles,
                                        [&](const EvToggleMode& ev) { toggles.push_back(ev); });
  EventManager::Subscribe<EvResetMode>(this, &resets,
                                       [&](const EvResetMode& ev) { resets.push_back(ev); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toggles.clear();
    resets.clear();
    Executor flow("Test");
    bool ran = false;
    flow.AddCommand(c.make());
    // The marker runs only once the command before it has completed. No tick happens in between,
    // so ran being true shows that completion took place inside AddCommand.
    flow.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { ran = true; }));
    EXPECT_TRUE(ran);
    if (c.toggle) {
      ASSERT_EQ(toggles.size(), 1u);
      EXPECT_EQ(toggles[0].mode, c.toggle->mode);
      EXPECT_EQ(toggles[0].enabled, c.toggle->enabled);
    } else {
      ASSERT_EQ(resets.size(), 1u);
      EXPECT_EQ(resets[0].mode, *c.reset);
    }
  }
}

TEST_F(GlobalCacheTest, WaitLockModeCompletesAtOnceWhenTheStateIsThere) {
  QueueWait(Mode::PlayerInputLocked, false);
  EXPECT_EQ(movedOn, 1);
}

TEST_F(GlobalCacheTest, WaitLockModeWaitsForTheLastRelease) {
  Lock(Mode::PlayerInputLocked);
  Lock(Mode::PlayerInputLocked);
  QueueWait(Mode::PlayerInputLocked, false);

  // The count goes from 2 to 1, which is no turn, so there is no announcement to wake the wait.
  Unlock(Mode::PlayerInputLocked);
  Lock(Mode::ButtonBackLocked);
  Unlock(Mode::ButtonBackLocked);  // another mode's unlock
  EventManager::Broadcast(EvModeChanged{Mode::PlayerInputLocked, true});  // the other state
  EXPECT_EQ(movedOn, 0);
  Unlock(Mode::PlayerInputLocked);
  EXPECT_EQ(movedOn, 1);
}

TEST_F(GlobalCacheTest, AClearedWaitStopsListening) {
  Lock(Mode::GavelActive);
  QueueWait(Mode::GavelActive, false);
  executor.ClearCommands();
  Unlock(Mode::GavelActive);
  EXPECT_EQ(movedOn, 0);
}

TEST_F(GlobalCacheTest, ConditionsAskAfreshOnEveryRead) {
  // Both conditions are built once and are const, so the changed answers further down must come
  // from asking again, not from a stored result.
  const ConditionLockMode gavelOff(Mode::GavelActive, false);
  const ConditionGameFlagIsSet skip(GameVariable::SkipChoreographies);
  EXPECT_TRUE(gavelOff.Completed());
  EXPECT_FALSE(skip.Completed()) << "never set";

  Lock(Mode::GavelActive);
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  EXPECT_FALSE(gavelOff.Completed());
  EXPECT_TRUE(skip.Completed());
}

}  // namespace
}  // namespace tc
