/*
 * Checks that a queued pause holds back the commands behind it until its own clock has advanced
 * far enough. The tests queue pauses and a marker on one executor, move engine time by hand
 * through the ClockWorld fixture, and read the marker's count to see whether the flow moved on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdSequence.h"
#include "runtime/Executor.h"
#include "runtime/ClockWorld.h"

namespace tc {
namespace {

class CmdPauseTest : public testing::ClockWorld {
 protected:
  // Queues a pause followed by a marker that records when the flow moved on.
  void QueuePause(int64_t ms, TimerType type) {
    executor.AddCommand(std::make_unique<CmdPause>(ms, type));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  }

  Executor executor{"Test"};
  int movedOn = 0;
};

TEST_F(CmdPauseTest, ZeroMillisecondsCompletesAtTheNextAdvanceOfItsClock) {
  QueuePause(0, TimerType::GameLogic);
  EXPECT_EQ(movedOn, 0) << "never inside Execute";
  Frame(0);
  EXPECT_EQ(movedOn, 0) << "a frame does not advance a logic clock";
  Step(0);
  EXPECT_EQ(movedOn, 1);
}

TEST_F(CmdPauseTest, CountsOnlyTimeThatPassesOnItsOwnClock) {
  QueuePause(100, TimerType::GameGraphic);
  Frame(60);
  Toggle(false, false);
  Frame(1000);
  EXPECT_EQ(movedOn, 0) << "a paused clock holds the pause";
  Toggle(true, false);
  // The pause had used 60 ms when its clock stopped, and the stretch from 60 to 1000 adds nothing.
  // So 1030 brings it to 90 and 1040 to the full 100.
  Frame(1030);
  EXPECT_EQ(movedOn, 0);
  Frame(1040);
  EXPECT_EQ(movedOn, 1);
}

TEST_F(CmdPauseTest, ClearedBeforeItFiresItNeverReports) {
  QueuePause(100, TimerType::EngineLogic);
  executor.ClearCommands();
  Step(500);
  EXPECT_EQ(movedOn, 0);
  EXPECT_EQ(clocks->FindTimerByType(TimerType::EngineLogic).Count(), 0u) << "its timer is gone";
}

TEST_F(CmdPauseTest, ASequenceOfPausesRunsOneAfterTheOther) {
  auto sequence = std::make_unique<CmdSequence>();
  sequence->AddCommand(std::make_unique<CmdPause>(100, TimerType::EngineLogic));
  sequence->AddCommand(std::make_unique<CmdPause>(100, TimerType::EngineLogic));
  executor.AddCommand(std::move(sequence));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++movedOn; }));
  Step(100);
  EXPECT_EQ(movedOn, 0) << "the second pause starts at 100";
  // The second pause has used only 80 of its 100 ms here. Had both started together, the marker
  // would already have run at 100.
  Step(180);
  EXPECT_EQ(movedOn, 0);
  Step(200);
  EXPECT_EQ(movedOn, 1);
}

}  // namespace
}  // namespace tc
