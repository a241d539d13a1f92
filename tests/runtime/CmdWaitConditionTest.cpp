/*
 * Checks that a waiting command holds its executor until a condition turns true, and that the
 * condition is freed with the command. A fake controller is installed as the current one, so the
 * command asks it to build the condition; the test then changes the answer through the kept
 * pointer. The change callback carries the news back to the command, which completes and lets the
 * next queued step raise the counter.
 */
#include "runtime/CmdWaitCondition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

namespace {

using platform::LogCapture;
using platform::LogLevel;

// A condition whose answer the test sets, reporting as a bus handler would.
class FakeCondition : public ConditionBase {
 public:
  FakeCondition(bool answer, bool* freed) : answer_(answer), freed_(freed) {}
  ~FakeCondition() override { *freed_ = true; }
  bool Completed() const override { return answer_; }
  // The scope opens before the notification because the callback may complete the wait and drop
  // the command that owns this condition while Set is still on the stack. The condition is freed
  // by the time Set returns.
  void Set(bool answer) {
    RetireScope scope;
    answer_ = answer;
    NotifyChanged();
  }

 private:
  bool answer_;
  bool* freed_;
};

class FakeController : public IConditionController {
 public:
  std::unique_ptr<ConditionBase> CreateExpression(std::string_view expression,
                                                  const ConditionDescs& conditions,
                                                  ConditionBase::ChangeCallback callback) override {
    ++builds;
    lastExpression = std::string(expression);
    lastConditions = conditions;
    // The request is recorded before this refusal, so a test can still see what was asked for when
    // nothing was built.
    if (!buildable) return nullptr;
    auto condition = std::make_unique<FakeCondition>(initialAnswer, &freed);
    condition->SetChangeCallback(std::move(callback));
    // Not an owner: the pointer dangles once the command is freed, so later checks must read the
    // freed flag instead.
    built = condition.get();
    return condition;
  }

  bool buildable = true;
  bool initialAnswer = false;
  int builds = 0;
  std::string lastExpression;
  ConditionDescs lastConditions;
  FakeCondition* built = nullptr;
  bool freed = false;
};

class CmdWaitConditionTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = IConditionController::SetCurrent(&controller); }
  void TearDown() override { IConditionController::SetCurrent(previous_); }

  // The wait, then a step that notes it ran.
  void Queue(const std::string& expression, ConditionDescs descs = {}) {
    executor.AddCommand(std::make_unique<CmdWaitCondition>(expression, std::move(descs)));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { ++after; }));
  }

  // Declared before the executor and so destroyed after it: a condition still queued at the end
  // writes its freed flag into this object.
  FakeController controller;
  Executor executor{"CmdWaitConditionTest"};
  int after = 0;

 private:
  IConditionController* previous_ = nullptr;
};

TEST_F(CmdWaitConditionTest, AMetConditionCompletesInsideExecute) {
  controller.initialAnswer = true;
  // The descriptions belong to the profile; the command passes them through unread.
  Queue("level_done", ConditionDescs(2));
  EXPECT_EQ(after, 1);
  EXPECT_EQ(controller.lastExpression, "level_done");
  EXPECT_EQ(controller.lastConditions.size(), 2u);
  EXPECT_TRUE(controller.freed);  // disposed and freed with its command
}

TEST_F(CmdWaitConditionTest, WaitsForTheFirstChangeToTrue) {
  Queue("a & b");
  EXPECT_EQ(after, 0);
  FakeCondition* condition = controller.built;
  condition->Set(false);
  EXPECT_EQ(after, 0);
  condition->Set(true);  // completes, and the command and its condition are freed
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(controller.freed);
  EXPECT_EQ(controller.builds, 1);
}

TEST_F(CmdWaitConditionTest, ClearedWhileWaitingItNeverReports) {
  Queue("a");
  executor.ClearCommands();
  EXPECT_TRUE(controller.freed);
  EXPECT_EQ(after, 0);

  // Disposed by hand: the condition stops watching, a later change reports nothing.
  CmdWaitCondition wait("a", {});
  Executor outer("outer");
  wait.Execute(outer);
  FakeCondition* condition = controller.built;
  // The local command still owns the condition after Dispose, so the pointer stays valid for the
  // checks below.
  wait.Dispose();
  EXPECT_TRUE(condition->Disposed());
  condition->Set(true);
  EXPECT_FALSE(wait.Completed());
}

TEST_F(CmdWaitConditionTest, WithoutAConditionItGoesOnAtOnceAndWarns) {
  LogCapture capture;
  controller.buildable = false;
  Queue("unknown_tag");
  EXPECT_EQ(after, 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(capture.Contains("unknown_tag"));

  // A missing controller takes the same path as a refused expression: one more warning and the
  // flow goes on, so both counts rise from 1 to 2.
  IConditionController::SetCurrent(nullptr);  // no profile at all
  Queue("a");
  EXPECT_EQ(after, 2);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
}

TEST_F(CmdWaitConditionTest, ASecondExecuteBuildsNothingNew) {
  CmdWaitCondition wait("a", {});
  Executor outer("outer");
  wait.Execute(outer);
  wait.Execute(outer);
  EXPECT_EQ(controller.builds, 1);
  EXPECT_FALSE(wait.Completed());
  controller.built->Set(true);
  EXPECT_TRUE(wait.Completed());
}

}  // namespace
}  // namespace tc
