/*
 * Checks how timers, clocks and pauses work together. The inherited Step moves the logic clocks,
 * Frame the graphic ones and Tick both, each given an absolute engine time in milliseconds. A
 * Timer registers a record with the clock of its type; on an advance the clock first runs the
 * update callbacks of its records and then the completions that are due. Pauses, promotions and
 * server answers change how far a clock moves. Handles and the service may be destroyed in either
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Timer.h"
#include "runtime/TimerInfo.h"
#include "runtime/ClockWorld.h"

namespace tc {
namespace {

using testing::ClockWorld;
using Journal = std::vector<std::string>;

class GlobalTimerTest : public ClockWorld {
 protected:
  // A timer on GameLogic that journals its updates and its completion under `name`.
  std::unique_ptr<Timer> Journaled(const std::string& name, int64_t duration,
                                   int64_t elapsed = 0) {
    return std::make_unique<Timer>(
        TimerType::GameLogic, duration, elapsed, [this, name] { journal.push_back(name + ".done"); },
        [this, name](TimerInfo&) { journal.push_back(name + ".upd"); });
  }

  std::vector<EvGamePauseStateChanged> pauseEvents;
  void WatchPauses() {
    EventManager::Subscribe<EvGamePauseStateChanged>(
        this, this, [this](const EvGamePauseStateChanged& ev) { pauseEvents.push_back(ev); });
  }

  Journal journal;
};

// ---- timer records and the advance ----

TEST_F(GlobalTimerTest, DueRecordsCompleteInRegistrationOrderAfterEveryUpdate) {
  // The longer span is registered first, and at 100 both are due, so a.done comes before b.done:
  // list order decides, not the due time.
  auto a = Journaled("a", 100);
  auto b = Journaled("b", 50);
  auto c = std::make_unique<Timer>(TimerType::GameLogic,
                                   [this](TimerInfo&) { journal.push_back("tick.upd"); });
  Step(100);
  EXPECT_EQ(journal, (Journal{"a.upd", "b.upd", "tick.upd", "a.done", "b.done"}));

  // Completed records stay registered and keep updating, but never complete again.
  journal.clear();
  Step(200);
  EXPECT_EQ(journal, (Journal{"a.upd", "b.upd", "tick.upd"}));
  EXPECT_EQ(clocks->FindTimerByType(TimerType::GameLogic).Count(), 3u);
}

TEST_F(GlobalTimerTest, ACompletionThatDestroysAnotherDueRecordCancelsIt) {
  std::unique_ptr<Timer> b;
  // b is declared before a so the completion can refer to it, but filled after a so that a comes
  // first in the list. Stepping to 10 makes all three due; a then destroys b, and c must still
  // complete.
  auto a = std::make_unique<Timer>(TimerType::GameLogic, 10, [&] {
    journal.push_back("a.done");
    b.reset();  // disposed and freed while the advance still lists it as due
  });
  b = Journaled("b", 10);
  auto c = Journaled("c", 10);
  Step(10);
  EXPECT_EQ(journal, (Journal{"b.upd", "c.upd", "a.done", "c.done"}));
  EXPECT_EQ(clocks->FindTimerByType(TimerType::GameLogic).Count(), 2u);
}

TEST_F(GlobalTimerTest, ARecordMayDestroyItsOwnHandleInsideItsCallbacks) {
  std::unique_ptr<Timer> once;
  // A zero duration is due on the first advance, even at time 0. The ticker is registered second
  // yet journals first, because updates run before completions. Both handles are empty afterwards,
  // so the step to 20 adds nothing.
  once = std::make_unique<Timer>(TimerType::GameLogic, 0, [&] {
    journal.push_back("done");
    once.reset();
  });
  std::unique_ptr<Timer> ticker;
  ticker = std::make_unique<Timer>(TimerType::GameLogic, [&](TimerInfo&) {
    journal.push_back("tick");
    ticker.reset();
  });
  Step(0);
  Step(20);
  EXPECT_EQ(journal, (Journal{"tick", "done"}));
  EXPECT_EQ(clocks->FindTimerByType(TimerType::GameLogic).Count(), 0u);
}

TEST_F(GlobalTimerTest, TheUpdatePassWalksByPosition) {
  // A record added from an update is visited in the same pass; removing a record at or before
  // the current position lets the follower slip past this pass.
  std::unique_ptr<Timer> added;
  std::unique_ptr<Timer> first = Journaled("first", 1000);
  std::unique_ptr<Timer> second;
  second = std::make_unique<Timer>(TimerType::GameLogic, [&](TimerInfo&) {
    journal.push_back("second.upd");
    // Positions at this point are first 0, second 1, third 2, added 3. Destroying first shifts the
    // rest down, so position 2, visited next, now holds added, and third is passed over until the
    // next step.
    if (!added) added = Journaled("added", 1000);
    first.reset();
  });
  auto third = Journaled("third", 1000);
  Step(20);
  EXPECT_EQ(journal, (Journal{"first.upd", "second.upd", "added.upd"}));
  journal.clear();
  Step(40);
  EXPECT_EQ(journal, (Journal{"second.upd", "third.upd", "added.upd"}));
}

TEST_F(GlobalTimerTest, WhenARecordCompletes) {
  // Registered at engine 1000 on GameLogic; `fires` is the first engine time at which it has.
  struct Case {
    const char* name;
    int64_t duration;
    int64_t elapsed;
    int64_t fires;
  };
  // A record fires at 1000 plus what is left of its span, or at 1000 when nothing is left: 100 -
  // 40 leaves 60, hence 1060; 100 - (-60) leaves 160, hence 1160; 100 - 250 is below zero, hence
  // 1000.
  const Case cases[] = {
      {"zero duration: next advance, even without time passing", 0, 0, 1000},
      {"plain", 100, 0, 1100},
      {"partly run", 100, 40, 1060},
      {"run past its duration", 100, 250, 1000},
      {"delayed start", 100, -60, 1160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Step(1000);
    bool fired = false;
    Timer timer(TimerType::GameLogic, c.duration, c.elapsed, [&] { fired = true; }, nullptr);
    EXPECT_FALSE(fired) << "never at registration";
    int64_t firedAt = -1;
    // The first round repeats 1000, so a record that is already due is seen firing without time
    // passing. Steps are 20 apart, so an expected time has to lie on that grid.
    for (int64_t t = 1000; t <= 1300 && firedAt < 0; t += 20) {
      Step(t);
      if (fired) firedAt = t;
    }
    EXPECT_EQ(firedAt, c.fires);
  }
}

TEST_F(GlobalTimerTest, Readings) {
  Step(1000);
  Timer plain(TimerType::GameLogic, 200, [] {});
  // Starts 100 in the future. At 1050 it is still 50 short of its start, so 250 of a 200 span
  // remain, which gives the 1.25 below.
  Timer delayed(TimerType::GameLogic, 200, -100, [] {}, nullptr);
  Timer instant(TimerType::GameLogic, 0, [] {});
  Timer ticker(TimerType::GameLogic, [](TimerInfo&) {});
  Step(1050);

  EXPECT_EQ(plain.ElapsedTime(), 50);
  EXPECT_EQ(plain.EstimatedTime(), 150);
  EXPECT_EQ(plain.Duration(), 200);
  EXPECT_FLOAT_EQ(plain.Progress(), 0.25f);
  EXPECT_FLOAT_EQ(plain.InverseProgress(), 0.75f);

  // Before its start: nothing elapsed, and more than the whole span still to go.
  EXPECT_EQ(delayed.ElapsedTime(), 0);
  EXPECT_FLOAT_EQ(delayed.Progress(), 0.f);
  EXPECT_FLOAT_EQ(delayed.InverseProgress(), 1.25f);

  EXPECT_FLOAT_EQ(instant.Progress(), 1.f);
  EXPECT_FLOAT_EQ(instant.InverseProgress(), 0.f);

  // A timer without an end reports a negative duration and counts as finished: progress 1 and
  // nothing left, while its elapsed time still runs.
  EXPECT_LT(ticker.Duration(), 0);
  EXPECT_EQ(ticker.ElapsedTime(), 50);
  EXPECT_EQ(ticker.EstimatedTime(), 0);
  EXPECT_FLOAT_EQ(ticker.Progress(), 1.f);
  EXPECT_FLOAT_EQ(ticker.InverseProgress(), 0.f);

  Step(1400);
  EXPECT_FLOAT_EQ(plain.Progress(), 1.f) << "capped";
  EXPECT_EQ(plain.EstimatedTime(), 0);
}

TEST_F(GlobalTimerTest, HandlesAreSafeToDisposeAnyNumberOfTimes) {
  Timer timer(TimerType::EngineLogic, 10, [] { FAIL() << "disposed timers never fire"; });
  // Disposes the record first, then the handle twice. The step to 100 is well past the span of 10,
  // so a record still registered would hit the FAIL.
  timer.Info()->Dispose();
  timer.Dispose();
  timer.Dispose();
  Step(100);
  EXPECT_FALSE(timer.HasRecord());
}

TEST_F(GlobalTimerTest, WithoutAClockServiceATimerHoldsNothing) {
  clocks.reset();
  bool fired = false;
  Timer timer(TimerType::GameLogic, 0, [&] { fired = true; });
  Tick(100);
  EXPECT_FALSE(timer.HasRecord());
  EXPECT_FALSE(fired);
}

TEST_F(GlobalTimerTest, HandlesOutlivingTheServiceAreHarmless) {
  auto timer = std::make_unique<Timer>(TimerType::GameLogic, 10, [] {});
  clocks.reset();
  EXPECT_NO_FATAL_FAILURE(timer.reset());
}

TEST_F(GlobalTimerTest, AfterDisposeNoClockAdvances) {
  Tick(100);
  clocks->Dispose();
  Tick(500);
  // Asking the object directly still gives the frozen reading, while Now depends on an answer and
  // falls back to 0.
  EXPECT_EQ(clocks->FindTimerByType(TimerType::GameLogic).CurrentTime(), 100);
  EXPECT_EQ(clocks->FindTimerByType(TimerType::EngineGraphic).CurrentTime(), 100);
  EXPECT_EQ(Now(TimerType::GameLogic), 0) << "nobody answers any more";
}

// ---- which tick moves which clock ----

TEST_F(GlobalTimerTest, FramesMoveTheGraphicClocksAndStepsTheLogicClocks) {
  Frame(300);
  EXPECT_EQ(Now(TimerType::EngineGraphic), 300);
  EXPECT_EQ(Now(TimerType::GameGraphic), 300);
  EXPECT_EQ(Now(TimerType::GameChoreographyGraphic), 300);
  EXPECT_EQ(Now(TimerType::GameLogic), 0);

  Step(320);
  EXPECT_EQ(Now(TimerType::EngineLogic), 320);
  EXPECT_EQ(Now(TimerType::GameLogic), 320);
  EXPECT_EQ(Now(TimerType::GameChoreographyLogic), 320);
  EXPECT_EQ(Now(TimerType::GameGraphic), 300);
  EXPECT_EQ(Now(TimerType::TimerMax), 0) << "never advanced";
}

TEST_F(GlobalTimerTest, AnUnknownClockTypeIsWarnedAboutAndStillAnswers) {
  platform::LogCapture log;
  const auto unknown = static_cast<TimerType>(42);
  EXPECT_EQ(Now(unknown), 0);
  EXPECT_TRUE(log.Contains("Timer state not found for 42"));
  EXPECT_FALSE(Paused(unknown));
}

// ---- pauses ----

TEST_F(GlobalTimerTest, PausesAreCountedAndAnnouncedOnlyWhenTheStateFlips) {
  WatchPauses();
  using Map = std::map<TimerType, bool>;
  struct Case {
    bool enabled;
    bool choreography;
    Map announced;  // every toggle is announced, with only the clocks that turned
  };
  // A toggle with choreography set counts on the game clocks as well. The game count runs 1, 2, 1,
  // 0, 0, 1 and the choreography count 0, 1, 1, 0, 0, 0. Clocks are listed where their count
  // leaves or reaches 0, so the second case names the choreography clocks alone, the game clocks
  // being paused already.
  const Case cases[] = {
      {false, false, Map{{TimerType::GameGraphic, true}, {TimerType::GameLogic, true}}},
      {false, true,
       Map{{TimerType::GameChoreographyGraphic, true}, {TimerType::GameChoreographyLogic, true}}},
      {true, false, Map{}},  // two pauses, one resume: still paused
      {true, true,
       Map{{TimerType::GameGraphic, false},
           {TimerType::GameLogic, false},
           {TimerType::GameChoreographyGraphic, false},
           {TimerType::GameChoreographyLogic, false}}},
      {true, true, Map{}},  // extra resumes are not saved up...
      {false, false, Map{{TimerType::GameGraphic, true}, {TimerType::GameLogic, true}}},  // ...
  };
  int step = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("toggle " + std::to_string(step++));
    pauseEvents.clear();
    Toggle(c.enabled, c.choreography);
    ASSERT_EQ(pauseEvents.size(), 1u);
    EXPECT_EQ(pauseEvents[0].paused, c.announced);
  }
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EXPECT_FALSE(Paused(TimerType::GameChoreographyLogic));
  EXPECT_FALSE(Paused(TimerType::EngineLogic));
}

TEST_F(GlobalTimerTest, APausedClockFreezesAndThenContinuesFromItsFrozenReading) {
  int updates = 0;
  bool fired = false;
  Timer timer(TimerType::GameLogic, 300, [&] { fired = true; }, [&](TimerInfo&) { ++updates; });
  Step(200);
  Toggle(false, false);
  Step(1000);
  Step(5000);
  EXPECT_EQ(Now(TimerType::GameLogic), 200);
  EXPECT_EQ(Now(TimerType::EngineLogic), 5000);
  EXPECT_EQ(updates, 1);

  // Time moves to 6000 with no advance, and the resume takes that moment as the new start: 200
  // frozen plus 50 gives 250 at 6050, and 300, the timer's span, at 6100.
  SetEngineMs(6000);
  Toggle(true, false);
  Step(6050);
  EXPECT_EQ(Now(TimerType::GameLogic), 250);
  EXPECT_FALSE(fired) << "the pause does not count towards the span";
  Step(6100);
  EXPECT_TRUE(fired);
}

// ---- promotion ----

TEST_F(GlobalTimerTest, PromotionPushesTheRunningGameClocksForwardForGood) {
  bool fired = false;
  Timer timer(TimerType::GameLogic, 500, [&] { fired = true; });
  Tick(100);
  // Pauses all four game clocks, then releases two of them, because the second toggle leaves the
  // choreography count alone.
  Toggle(false, true);
  Toggle(true, false);  // game clocks run again, the choreography clocks stay paused

  EventManager::Broadcast(EvPromoteGameTime{400});
  EXPECT_TRUE(fired) << "a full pass runs inside the promotion";
  EXPECT_EQ(Now(TimerType::GameLogic), 500);
  EXPECT_EQ(Now(TimerType::GameGraphic), 500);
  EXPECT_EQ(Now(TimerType::GameChoreographyLogic), 100) << "paused: the delay is lost";
  EXPECT_EQ(Now(TimerType::EngineLogic), 100);

  // The promotion's 400 stays as a lead over the engine, so 200 reads as 600. The choreography
  // clock resumes from 100 at engine time 100 and has no lead.
  Toggle(true, true);
  Tick(200);
  EXPECT_EQ(Now(TimerType::GameLogic), 600);
  EXPECT_EQ(Now(TimerType::GameChoreographyLogic), 200);
}

TEST_F(GlobalTimerTest, APromotionFromACompletionFiresEveryDueRecordOnce) {
  // The promotion advances the clock that is walking its due records.
  std::vector<int> done;
  std::vector<std::unique_ptr<Timer>> timers;
  for (int i = 0; i < 40; ++i) {
    // Records 0 to 19 are due at 10, the rest at 60. The first completion promotes the clock from
    // 10 to 110, so a nested pass starts while the outer one still has records to complete, and
    // makes the second half due too. A record that both passes could reach must fire once.
    timers.push_back(std::make_unique<Timer>(TimerType::GameLogic, i < 20 ? 10 : 60, [&, i] {
      done.push_back(i);
      if (i == 0) EventManager::Broadcast(EvPromoteGameTime{100});
    }));
  }
  Step(10);
  ASSERT_EQ(done.size(), 40u);
  std::vector<int> sorted = done;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "none twice";
  Step(500);
  EXPECT_EQ(done.size(), 40u);
}

TEST_F(GlobalTimerTest, APromotionFiresRecordsInTheOrderTheyFallDueEachSeeingItsOwnTime) {
  // Registered late-first: a single jump would complete them in list order, both at 1000.
  std::vector<std::pair<std::string, int64_t>> done;
  Timer late(TimerType::GameLogic, 700, [&] { done.emplace_back("late", Now(TimerType::GameLogic)); });
  Timer early(TimerType::GameLogic, 300, [&] { done.emplace_back("early", Now(TimerType::GameLogic)); });
  Timer graphic(TimerType::GameGraphic, 500,
                [&] { done.emplace_back("graphic", Now(TimerType::GameGraphic)); });
  // The promotion goes through the due times 300, 500 and 700 before it ends at 1000, across both
  // clocks, so a callback reads the moment at which its own record fell due.
  EventManager::Broadcast(EvPromoteGameTime{1000});
  EXPECT_EQ(done, (std::vector<std::pair<std::string, int64_t>>{
                      {"early", 300}, {"graphic", 500}, {"late", 700}}));
  EXPECT_EQ(Now(TimerType::GameLogic), 1000);
}

TEST_F(GlobalTimerTest, AClockPausedByWhatFiresDuringAPromotionTakesNoMoreOfIt) {
  // A level's time running out mid-way opens its window, which stops the game and the
  // choreography clocks: the rest of the delay does not pass, as it would not at the real pace.
  Timer out(TimerType::GameLogic, 400, [] { Toggle(false, true); });
  int64_t seenByTheChoreography = -1;
  Timer afterwards(TimerType::GameChoreographyGraphic, 600,
                   [&] { seenByTheChoreography = Now(TimerType::GameChoreographyGraphic); });
  EventManager::Broadcast(EvPromoteGameTime{1000});
  EXPECT_EQ(Now(TimerType::GameLogic), 400);
  EXPECT_EQ(Now(TimerType::GameChoreographyGraphic), 400);
  EXPECT_EQ(seenByTheChoreography, -1);

  // Only the game clocks stopped (a time stop): the choreography clocks take the whole delay,
  // and a game clock that starts again on the way takes the rest of it.
  Toggle(true, true);
  // Registered at 400, so due at 700, which is 300 into the second promotion. The game clocks
  // resume there and take the other 700: 400 + 700 gives 1100. The choreography clock takes the
  // full 1000, from 400 to 1400, and passes 600 on the way.
  Timer resume(TimerType::GameChoreographyGraphic, 300, [] { Toggle(true, false); });
  Toggle(false, false);
  EventManager::Broadcast(EvPromoteGameTime{1000});
  EXPECT_EQ(seenByTheChoreography, 600);
  EXPECT_EQ(Now(TimerType::GameChoreographyGraphic), 1400);
  EXPECT_EQ(Now(TimerType::GameLogic), 1100);
}

// ---- real and server time ----

TEST_F(GlobalTimerTest, RealTimeIsWholeUtcSecondsFromTheLocalDateTime) {
  struct Case {
    int64_t utcMs;
    int64_t zoneOffsetMs;
    int64_t real;
  };
  // The zone offset shifts the local date and time but cancels out in the result, and the 750 or
  // 999 ms are cut off, not rounded up.
  const Case cases[] = {
      {kUtcMs + 750, 0, kUtcMs},
      {kUtcMs + 750, 2 * 3'600'000, kUtcMs},
      {kUtcMs + 999, -5 * 3'600'000 - 30 * 60'000, kUtcMs},
  };
  for (const auto& c : cases) {
    device->SetUtcMs(c.utcMs);
    device->SetZoneOffsetMs(c.zoneOffsetMs);
    EXPECT_EQ(GlobalTimer::GetRealTime(), c.real) << c.zoneOffsetMs;
  }
}

TEST_F(GlobalTimerTest, RealAndServerClocksAdvanceInWholeSecondsOnFixedSteps) {
  EXPECT_EQ(Now(TimerType::RealLogic), kUtcMs);
  bool fired = false;
  // After 1200 ms the clock reads 1000 more, which is short of 1500. After 2100 ms it reads 2000
  // more, so the record completes there.
  Timer timer(TimerType::RealLogic, 1500, [&] { fired = true; });
  device->AdvanceMs(1200);
  Step(20);
  EXPECT_EQ(Now(TimerType::RealLogic), kUtcMs + 1000);
  EXPECT_FALSE(fired);
  device->AdvanceMs(900);
  Step(40);
  EXPECT_EQ(Now(TimerType::RealLogic), kUtcMs + 2000);
  EXPECT_TRUE(fired) << "up to a second after the exact moment";
  Frame(60);
  EXPECT_EQ(Now(TimerType::RealLogic), kUtcMs + 2000) << "frames do not move it";
}

TEST_F(GlobalTimerTest, ServerTimeSuccessSetsTheOffset) {
  EXPECT_EQ(server.requests, 1) << "asked once at creation";
  SyncServerTimeInitialized before;
  EXPECT_FALSE(EventManager::SyncBroadcast(before).initialized);

  platform::LogCapture log;
  server.Succeed(kUtcMs + 90'000);
  EXPECT_TRUE(log.Contains("Server time is: 1700000090000"));
  Step(20);
  EXPECT_EQ(Now(TimerType::ServerLogic), kUtcMs + 90'000);
  EXPECT_EQ(clocks->GetServerTime(), kUtcMs + 90'000);
  SyncServerTimeInitialized after;
  EventManager::SyncBroadcast(after);
  EXPECT_TRUE(after.initialized);
  EXPECT_TRUE(after.succeeded);
}

TEST_F(GlobalTimerTest, AFailedServerTimeRequestIsReportedAsSuchAndAskedAgain) {
  platform::LogCapture log;
  server.Fail("offline");
  EXPECT_TRUE(log.Contains("Server failed to retrieve with error: offline"));
  EXPECT_EQ(log.Count(platform::LogLevel::Error), 1);

  // The first flag tells that an answer came, the second that it held a time. After a failure the
  // offset is still 0, so the server clock follows the real one.
  SyncServerTimeInitialized state;
  EventManager::SyncBroadcast(state);
  EXPECT_TRUE(state.initialized) << "waiting callers may go on";
  EXPECT_FALSE(state.succeeded);
  device->AdvanceMs(3000);
  Step(20);
  EXPECT_EQ(Now(TimerType::ServerLogic), Now(TimerType::RealLogic));

  // Asked again on the engine logic clock, until an answer succeeds.
  Step(GlobalTimer::kServerTimeRetryMs - 20);
  EXPECT_EQ(server.requests, 1);
  // The retry is due one full interval after the failure, not 20 ms earlier. The second failure
  // arms another one, while the success at the third request ends the chain, so at ten intervals
  // the count is still 3.
  Step(GlobalTimer::kServerTimeRetryMs);
  EXPECT_EQ(server.requests, 2);
  server.Fail("still offline");
  Step(2 * GlobalTimer::kServerTimeRetryMs);
  EXPECT_EQ(server.requests, 3);
  server.Succeed(GlobalTimer::GetRealTime() + 5000);
  Step(10 * GlobalTimer::kServerTimeRetryMs);
  EXPECT_EQ(server.requests, 3);
  EXPECT_TRUE(clocks->ServerTimeSucceeded());
  EXPECT_EQ(clocks->ServerTimeOffset(), 5000);

  // A late failure keeps the server time already known.
  server.Fail("late");
  EXPECT_EQ(clocks->ServerTimeOffset(), 5000);
  EXPECT_TRUE(clocks->ServerTimeSucceeded());
}

TEST_F(GlobalTimerTest, DisposeStopsListeningToTheServer) {
  // The failure arms a retry, so the dispose has two things to end: the retry, which would raise
  // the count to 2, and the handling of late answers, which would change the offset.
  server.Fail("offline");
  clocks->Dispose();
  Step(10 * GlobalTimer::kServerTimeRetryMs);
  EXPECT_EQ(server.requests, 1);
  server.Succeed(kUtcMs + 90'000);
  EXPECT_EQ(clocks->ServerTimeOffset(), 0);
}

TEST(DeviceServerTimeSourceTest, AnswersWithTheDeviceClockThatIgnoresUserChanges) {
  // There is no fixture here, so the shared registry is cleared by hand before and after. The
  // device clock has to be in place first, since the service asks for the time while it is being
  // built.
  EventManager::CleanUp();
  platform::ScopedManualDeviceClock device(ClockWorld::kUtcMs + 400, 3'600'000);
  GlobalTimer clocks;  // the built-in source answers at once
  EXPECT_TRUE(clocks.ServerTimeSucceeded());
  // The real time drops the 400 ms while the device source keeps them, so the difference is 400.
  EXPECT_EQ(clocks.ServerTimeOffset(), 400);
  EventManager::CleanUp();
}

}  // namespace
}  // namespace tc
