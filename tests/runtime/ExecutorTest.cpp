/*
 * Pins down the order in which the command executor starts, disposes and frees commands, by
 * comparing a journal of strings with the exact sequence expected. An idle executor runs a command
 * inside AddCommand; a busy one queues it until the current command reports completion. Dispose
 * and free are separate steps, and a command may be disposed while its own Execute is still on the
 * stack. The same journal then shows how parallel groups, event waits, conditionals, sequences and
 * callbacks hold back or release the command queued behind them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CommandReaper.h"
#include "runtime/ConditionFunc.h"
#include "runtime/Executor.h"

namespace tc {
namespace {

using Journal = std::vector<std::string>;

// A command that writes its life into a journal. It completes inside Execute when `instant`,
// otherwise when Finish is called; `onExecute` runs inside Execute first.
class Probe : public ICommand {
 public:
  Probe(std::string name, Journal* journal, bool instant = true)
      : name_(std::move(name)), journal_(journal), instant_(instant) {}
  // Marks the release of the memory, which the tests tell apart from Dispose. The journal is
  // borrowed and has to outlive the probe.
  ~Probe() override { journal_->push_back(name_ + ".free"); }

  std::function<void(Executor&)> onExecute;

  void Execute(Executor& executor) override {
    journal_->push_back(name_ + ".exec");
    // Stored before the hook and Finish run, because Finish reports through this pointer.
    executor_ = &executor;
    if (onExecute) onExecute(executor);
    // Finishing here lets the executor dispose the probe before Execute returns, which is why
    // journals show "a.dispose" ahead of "a.exec-end".
    if (instant_) Finish();
    // Still safe to touch: a command is freed only after its own call has returned.
    journal_->push_back(name_ + ".exec-end");
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {
    journal_->push_back(name_ + ".dispose");
    disposed_ = true;
  }
  void Finish() {
    // The flag must be set before the report: the executor asks Completed() and would otherwise
    // find the command still busy. Execute must have run first, since executor_ is null until
    // then.
    completed_ = true;
    executor_->ValidateCompletion();
  }
  // A report made without completing, as a stale timer of a disposed command would.
  void ReportOnly() { executor_->ValidateCompletion(); }

 private:
  std::string name_;
  Journal* journal_;
  bool instant_;
  Executor* executor_ = nullptr;
  bool completed_ = false;
  bool disposed_ = false;
};

struct EvDone {};

class ExecutorTest : public ::testing::Test {
 protected:
  // Subscriptions live in static state shared between tests, so they are cleared on both sides of
  // a test.
  void SetUp() override { EventManager::CleanUp(); }
  void TearDown() override { EventManager::CleanUp(); }

  // Hands ownership to the executor and returns a borrowed pointer. Without a RetireScope, an
  // instant probe added to an idle executor is already freed when this returns, so the result may
  // be used only for busy or retired probes.
  Probe* Add(Executor& ex, const std::string& name, bool instant = true) {
    auto probe = std::make_unique<Probe>(name, &journal, instant);
    Probe* raw = probe.get();
    ex.AddCommand(std::move(probe));
    return raw;
  }

  Journal journal;
};

TEST_F(ExecutorTest, InstantCommandsQueuedBehindABusyOneAllRunWhenItCompletes) {
  Executor ex("test");
  RetireScope keep;  // keeps the finished probes readable until the end of the test
  Probe* busy = Add(ex, "busy", false);
  Add(ex, "a");
  Add(ex, "b");
  Add(ex, "c");
  EXPECT_EQ(journal, (Journal{"busy.exec", "busy.exec-end"}));
  journal.clear();
  // The whole queue runs inside this one call, since each instant command completes and lets the
  // next start.
  busy->Finish();
  EXPECT_EQ(journal, (Journal{"busy.dispose", "a.exec", "a.dispose", "a.exec-end", "b.exec",
                              "b.dispose", "b.exec-end", "c.exec", "c.dispose", "c.exec-end"}));
  journal.clear();
  Add(ex, "later");  // idle: runs before AddCommand returns
  EXPECT_EQ(journal, (Journal{"later.exec", "later.dispose", "later.exec-end"}));
}

// Queued commands are disposed first, so none of them can start when the current one goes. Memory
// is released after the last Dispose.
TEST_F(ExecutorTest, ClearCommandsDisposesQueuedInOrderThenCurrent) {
  Executor ex("test");
  Add(ex, "busy", false);
  Add(ex, "q1");
  Add(ex, "q2");
  journal.clear();
  ex.ClearCommands();
  EXPECT_EQ(journal, (Journal{"q1.dispose", "q2.dispose", "busy.dispose", "q1.free", "q2.free",
                              "busy.free"}));
  journal.clear();
  Add(ex, "next");
  EXPECT_EQ(journal, (Journal{"next.exec", "next.dispose", "next.exec-end", "next.free"}));
}

TEST_F(ExecutorTest, ClearCommandsFromInsideExecuteFreesAfterTheCallUnwinds) {
  Executor ex("test");
  auto clearer = std::make_unique<Probe>("clearer", &journal, false);
  // The hook queues a command and clears at once, so "queued" is disposed without an "exec" entry.
  // The probe is not instant, so it does not report completion after its own disposal.
  clearer->onExecute = [this](Executor& e) {
    e.AddCommand(std::make_unique<Probe>("queued", &journal));
    e.ClearCommands();
  };
  ex.AddCommand(std::move(clearer));
  // Disposed while still inside its Execute, freed only once that call returned.
  EXPECT_EQ(journal, (Journal{"clearer.exec", "queued.dispose", "clearer.dispose",
                              "clearer.exec-end", "queued.free", "clearer.free"}));
}

TEST_F(ExecutorTest, LateReportOfADisposedCommandDoesNotCompleteTheCurrentOne) {
  Executor ex("test");
  RetireScope keep;
  Probe* old = Add(ex, "old", false);
  ex.ClearCommands();
  Probe* current = Add(ex, "current", false);
  journal.clear();
  // Completion is judged by the state of the current command, not by who reports. Neither report
  // changes anything while "current" is unfinished.
  old->ReportOnly();
  current->ReportOnly();
  EXPECT_TRUE(journal.empty());
  current->Finish();
  EXPECT_EQ(journal, (Journal{"current.dispose"}));
}

TEST_F(ExecutorTest, ParallelWaitThenBroadcastCompletes) {
  Executor ex("test");
  auto group = std::make_unique<CmdParallel>();
  // Children start in the order they were added, so the wait is already listening when the
  // broadcast goes out and the group completes inside AddCommand.
  group->Add<CmdWaitEvent<EvDone>>().AddCommand(CmdEvent::Broadcast(EvDone{}));
  ex.AddCommand(std::move(group));
  Add(ex, "after");
  EXPECT_EQ(journal, (Journal{"after.exec", "after.dispose", "after.exec-end", "after.free"}));
}

TEST_F(ExecutorTest, ParallelBroadcastThenWaitMissesTheEvent) {
  Executor ex("test");
  auto group = std::make_unique<CmdParallel>();
  // With the order reversed the broadcast finds no listener, and the group stays busy until a
  // second broadcast arrives.
  group->AddCommand(CmdEvent::Broadcast(EvDone{})).Add<CmdWaitEvent<EvDone>>();
  ex.AddCommand(std::move(group));
  Add(ex, "after");
  EXPECT_TRUE(journal.empty());
  EventManager::Broadcast(EvDone{});
  EXPECT_EQ(journal.front(), "after.exec");
}

TEST_F(ExecutorTest, WaitEventSemantics) {
  Executor ex("test");
  // A broadcast before the wait starts is lost; two waits in one group both complete on one
  // broadcast; a disposed wait stays deaf.
  EventManager::Broadcast(EvDone{});
  auto group = std::make_unique<CmdParallel>();
  group->Add<CmdWaitEvent<EvDone>>().Add<CmdWaitEvent<EvDone>>();
  ex.AddCommand(std::move(group));
  Add(ex, "after");
  EXPECT_TRUE(journal.empty());
  EventManager::Broadcast(EvDone{});
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "after.exec");

  journal.clear();
  ex.AddCommand(std::make_unique<CmdWaitEvent<EvDone>>());
  Add(ex, "never");
  ex.ClearCommands();
  // Drops the entries that clearing has just written for "never", so anything found below would
  // come from the broadcast.
  journal.clear();
  EventManager::Broadcast(EvDone{});
  EXPECT_TRUE(journal.empty());
}

// The branch not taken is disposed before the taken one starts, and both are freed once the
// command is done. With condition true and invert true the test counts as false, so "no" runs and
// "yes" is dropped.
TEST_F(ExecutorTest, ConditionalTakesOneBranchAndDisposesTheOther) {
  struct Case {
    bool condition;
    bool invert;
    const char* taken;
    const char* dropped;
  };
  for (const Case c : {Case{true, false, "yes", "no"}, Case{false, false, "no", "yes"},
                       Case{true, true, "no", "yes"}}) {
    journal.clear();
    Executor ex("test");
    bool value = c.condition;
    ex.AddCommand(std::make_unique<CmdIF>(
        std::make_shared<ConditionFunc>([&] { return value; }, c.invert),
        std::make_unique<Probe>("yes", &journal), std::make_unique<Probe>("no", &journal)));
    const std::string taken = c.taken, dropped = c.dropped;
    EXPECT_EQ(journal, (Journal{dropped + ".dispose", taken + ".exec", taken + ".dispose",
                                taken + ".exec-end", dropped + ".free", taken + ".free"}))
        << c.condition << c.invert;
  }
  journal.clear();
  Executor ex("test");
  // The chosen branch is null, so there is nothing to run: the command completes at once, still
  // disposes the other branch, and "after" follows.
  ex.AddCommand(std::make_unique<CmdIF>(std::make_shared<ConditionFunc>([] { return true; }),
                                        nullptr, std::make_unique<Probe>("no", &journal)));
  Add(ex, "after");
  EXPECT_EQ(journal, (Journal{"no.dispose", "no.free", "after.exec", "after.dispose",
                              "after.exec-end", "after.free"}));
}

TEST_F(ExecutorTest, SequenceRunsChildrenInOrderAndStopsWhenDisposed) {
  Executor ex("test");
  RetireScope keep;
  auto seq = std::make_unique<CmdSequence>();
  seq->Add<Probe>("s1", &journal).Add<Probe>("s2", &journal, false).Add<Probe>("s3", &journal);
  ex.AddCommand(std::move(seq));
  Add(ex, "after");
  EXPECT_EQ(journal, (Journal{"s1.exec", "s1.dispose", "s1.exec-end", "s2.exec", "s2.exec-end"}));
  journal.clear();
  ex.ClearCommands();
  // The executor's queue goes first, then the sequence disposes its child that never started and
  // last the running one. "s1" does not appear, as it was disposed when it finished.
  EXPECT_EQ(journal, (Journal{"after.dispose", "s3.dispose", "s2.dispose"}));

  journal.clear();
  int reports = 0;
  ex.AddCommand(std::make_unique<CmdSequence>());
  ex.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { ++reports; }));
  EXPECT_EQ(reports, 1);  // an empty sequence completes inside its Execute
}

TEST_F(ExecutorTest, DisposeExecutorDropsWhatFollows) {
  Executor ex("TileMatchingController");
  Probe* move = Add(ex, "move", false);
  // Waits its turn like other commands. When "move" finishes, it runs and clears the queue behind
  // it, so "dropped" is disposed without being executed.
  ex.AddCommand(std::make_unique<CmdDisposeExecutor>());
  Add(ex, "dropped");
  journal.clear();
  move->Finish();
  EXPECT_EQ(journal, (Journal{"move.dispose", "dropped.dispose", "move.free", "dropped.free"}));
  // The executor is idle and empty: a command added now runs at once.
  journal.clear();
  Add(ex, "again");
  EXPECT_EQ(journal.front(), "again.exec");
}

TEST_F(ExecutorTest, InvokeActionsRunOnceAndReportOnce) {
  Executor ex("test");
  int runs = 0;
  CmdInvokeAction<> once([&] { ++runs; });
  // Executed directly on a command that lives on the stack, so the guard against a second run is
  // tested apart from the queue.
  once.Execute(ex);
  once.Execute(ex);
  EXPECT_EQ(runs, 1);

  std::vector<int> got;
  ex.AddCommand(std::make_unique<CmdInvokeAction<int>>([&](int v) { got.push_back(v); }, 7));
  EXPECT_EQ(got, (std::vector<int>{7}));

  // A copy of the completion callback is kept outside the command, so it can be called after the
  // command has completed and been released.
  std::function<void()> keptDone;
  ex.AddCommand(std::make_unique<CmdInvokeActionWithCallback<int>>(
      [&](int, std::function<void()> done) { keptDone = done; }, 0));
  Add(ex, "after");
  EXPECT_TRUE(journal.empty());
  keptDone();
  keptDone();  // a second call is ignored
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "after.exec"), 1);
  ex.ClearCommands();
  keptDone();  // after the command is gone: nothing
}

TEST_F(ExecutorTest, TenThousandInstantCommandsKeepAFlatStack) {
  Executor ex("test");
  uintptr_t low = UINTPTR_MAX, high = 0;
  int runs = 0;
  auto probeStack = [&] {
    int marker = 0;
    const auto here = reinterpret_cast<uintptr_t>(&marker);
    low = std::min(low, here);
    high = std::max(high, here);
    ++runs;
  };
  // The busy probe holds everything back so that one Finish drives all 20000 runs. On an idle
  // executor each command would run in its own AddCommand and nesting could not show.
  Probe* busy = Add(ex, "busy", false);
  for (int i = 0; i < 10000; ++i) ex.AddCommand(std::make_unique<CmdInvokeAction<>>(probeStack));
  auto seq2 = std::make_unique<CmdSequence>();
  for (int i = 0; i < 10000; ++i) seq2->Add<CmdInvokeAction<>>(probeStack);
  ex.AddCommand(std::move(seq2));
  busy->Finish();
  EXPECT_EQ(runs, 20000);
  // 64 KiB spread over 10000 nested runs would leave about 6.5 bytes per run, less than a call
  // frame needs, so recursion per command would break this limit.
  EXPECT_LT(high - low, 64u * 1024u);
}

}  // namespace
}  // namespace tc
