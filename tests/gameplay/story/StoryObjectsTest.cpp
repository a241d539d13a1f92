/*
 * Runs story objects (dialog, window, trigger, flag and case selection) through an executor and
 * compares the story-line promotions they broadcast. SetUp() puts small templates into memory and
 * stands in for the profile: each promotion is stored in line, and requests for the story-line
 * state are answered from it. PlayObject() runs one object by itself, while the first test runs
 * two of them as a story point. A marker command queued behind the object shows whether it has
 * completed or is still waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StoryWorld.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/StoryObjects.h"
#include "gameplay/story/StoryPoint.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/GlobalCache.h"
#include "services/ServicesComponents.h"
#include "ui/Window.h"

namespace tc {
namespace {

class StoryObjectsTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    // Registered before the templates below are used, since these name their components by type.
    RegisterServicesComponents();
    MapWithBound(-20.f, 20.f);
    Add<DialogController>(*platform::GameObject::Create("Story"),
                          [](DialogController& c) { c.viewTemplate = platform::TemplateRef("story/DialogView"); });
    // Three steps make three lines to tap through.
    engine->PutData("templates/test/talk.json", R"({"name": "Talk", "components": [
      {"type": "DialogConfig", "settings": {"caseId": "TUT", "dialogIndex": 3, "dontSwitchMusic": true, "steps": [
        {"textId": "a", "heroId": "Hero000"}, {"textId": "b", "heroId": "Hero000"}, {"textId": "c", "heroId": "Hero000"}]}},
      {"type": "StoryObjectDialog"}]})");
    engine->PutData("templates/test/window.json",
                    R"({"name": "Window", "components": [{"type": "StoryObjectWindow", "settings": {"id": 23}}]})");
    engine->PutData("templates/test/trigger.json",
                    R"({"name": "Trigger", "components": [{"type": "StoryObjectTrigger", "settings": {"stepsCount": 3}}]})");
    engine->PutData("templates/test/flag.json",
                    R"({"name": "Flag", "components": [{"type": "StoryObjectGameFlag", "settings": {"flag": 3}}]})");
    engine->PutData("templates/test/cases.json", R"({"name": "Cases", "components": [{"type": "StoryObjectSelectCase"}]})");
    EventManager::Subscribe<SyncStoryLineState>(this, &kLine, [this](SyncStoryLineState& r) { r.state = line; });
    // Keeps the answer to state requests in step with the latest promotion, so an object that asks
    // after promoting sees its own progress.
    promoted.onEvent = [this](const EvPromoteStoryLine& e) { line = e.state; };
  }
  void TearDown() override {
    // The handler captures this fixture and must be gone before it is.
    EventManager::Unsubscribe<SyncStoryLineState>(this, &kLine);
    StoryWorld::TearDown();
  }

  // Each text reads level, point type, object index, step and shown flag. Levels print from one,
  // so index 2 becomes TUT-003.
  std::vector<std::string> Promotions() const {
    std::vector<std::string> out;
    for (const auto& e : promoted.events) out.push_back(ToString(e.state));
    return out;
  }
  // Plays one object as a story point would; true once it has completed.
  bool PlayObject(const char* path, int32_t initialStep, Executor& executor) {
    // Shared and not a plain local: an object may still be waiting when this function returns, and
    // the marker command then writes the flag later.
    auto done = std::make_shared<bool>(false);
    executor.AddCommand(std::make_unique<CmdShowStoryObject>(platform::TemplateRef(path), LevelId(CaseId::TUT, 0),
                                                             StoryPointType::OnMapAfterLevel, 1, initialStep));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([done] { *done = true; }));
    Frames(1);
    return *done;
  }
  void TapThrough() {
    // The limit of 200 taps ends the loop if a dialog never closes; the test then fails on its
    // expectations instead of hanging. Without an open dialog it does nothing.
    for (int i = 0; i < 200 && CurrentDialogView(); ++i) {
      CurrentDialogView()->OnDialogTap();
      Frames(2);
    }
  }

  testing::Recorder<EvPromoteStoryLine> promoted;
  StoryLineState line;

 private:
  static inline const char kLine = 0;
};

TEST_F(StoryObjectsTest, ADialogOfThreeLinesThenAWindowFollowTheStoryLine) {
  StoryPointDesc desc;
  desc.type = StoryPointType::OnMapBeforeLevel;
  desc.storyObjects = {platform::TemplateRef("test/talk"), platform::TemplateRef("test/window")};
  Executor executor("test");
  bool done = false;
  executor.AddCommand(std::make_unique<CmdShowStoryPoint>(LevelId(CaseId::TUT, 2), StoryPointType::OnMapBeforeLevel, desc));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&done] { done = true; }));
  TapThrough();
  Frames(30);
  EXPECT_TRUE(done);
  // The dialog accounts for steps 0 to 3 of object 0, one past its last line. The window's step
  // appears twice, although a window played alone promotes it once. The closing entry has object
  // index 2, the number of objects, and is the one marked as shown.
  EXPECT_EQ(Promotions(), (std::vector<std::string>{
                              "TUT-003 OnMapBeforeLevel 0 0 False", "TUT-003 OnMapBeforeLevel 0 1 False",
                              "TUT-003 OnMapBeforeLevel 0 2 False", "TUT-003 OnMapBeforeLevel 0 3 False",
                              "TUT-003 OnMapBeforeLevel 1 0 False", "TUT-003 OnMapBeforeLevel 1 0 False",
                              "TUT-003 OnMapBeforeLevel 2 0 True"}));
}

TEST_F(StoryObjectsTest, ATriggerPromotesItsRemainingStepsAndOneStartedPastThemCompletesAtOnce) {
  Executor executor("test");
  // Of 3 steps, starting at 1 leaves steps 1 and 2 to promote. Starting at 3 leaves none, yet the
  // object must still complete or the queue would stop.
  EXPECT_TRUE(PlayObject("test/trigger", 1, executor));
  EXPECT_EQ(Promotions(), (std::vector<std::string>{"TUT-001 OnMapAfterLevel 1 1 False", "TUT-001 OnMapAfterLevel 1 2 False"}));
  promoted.events.clear();
  EXPECT_TRUE(PlayObject("test/trigger", 3, executor));
  EXPECT_TRUE(promoted.events.empty());
}

TEST_F(StoryObjectsTest, AWaitStaysOpenWhileSomethingOfItsStepRuns) {
  const StoryLineState step(LevelId(CaseId::TUT, 0), StoryPointType::OnMapAfterLevel, 1, 0, false);
  static const char kKey = 0;
  // Something starts inside the promotion and finishes later.
  EventManager::Subscribe<EvPromoteStoryLine>(this, &kKey, [&](const EvPromoteStoryLine&) {
    EventManager::Broadcast(EvStoryObjectTriggered{step, false});
  });
  Executor executor("test");
  bool done = false;
  executor.AddCommand(std::make_unique<CmdWaitStoryObjectsCompletion>(step));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&done] { done = true; }));
  // The start has been reported by now, and the handler refers to locals of this test.
  EventManager::Unsubscribe<EvPromoteStoryLine>(this, &kKey);
  EXPECT_FALSE(done);
  StoryLineState other = step;
  other.storyObjectStep = 1;
  // A finish for step 1 does not match the awaited step 0, so the wait goes on.
  EventManager::Broadcast(EvStoryObjectTriggered{other, true});
  EXPECT_FALSE(done);
  StoryLineState shown = step;
  shown.shown = true;  // the shown flag is not compared
  EventManager::Broadcast(EvStoryObjectTriggered{shown, true});
  EXPECT_TRUE(done);
}

TEST_F(StoryObjectsTest, AWindowThatIsNotOpenedCompletesAtOnce) {
  Executor executor("test");
  // Nothing here opens the window; waiting for it to close would block the story, so the step is
  // promoted and the object ends.
  EXPECT_TRUE(PlayObject("test/window", 0, executor));
  EXPECT_EQ(Promotions(), (std::vector<std::string>{"TUT-001 OnMapAfterLevel 1 0 False"}));
}

TEST_F(StoryObjectsTest, AGameFlagGoesTrueAndNeverBack) {
  testing::Recorder<EvSetVariable<bool>> flags;
  Executor executor("test");
  EXPECT_TRUE(PlayObject("test/flag", 0, executor));
  // Played twice to show that the flag is set and not toggled: the second event carries true as
  // well.
  EXPECT_TRUE(PlayObject("test/flag", 0, executor));
  ASSERT_EQ(flags.size(), 2u);
  for (const auto& f : flags.events) {
    EXPECT_EQ(f.name, GameVariable::OpenSelectCaseWindowOnNextCase);
    EXPECT_TRUE(f.value);
  }
}

TEST_F(StoryObjectsTest, CaseSelectionWaitsForTheNextWindowOrGoesOnWhenNoneOpens) {
  Executor executor("test");
  // Nobody opens case selection: nothing would ever come, so it goes on with a warning.
  EXPECT_TRUE(PlayObject("test/cases", 0, executor));
  EXPECT_TRUE(log.Contains("no window opened for case selection"));
  EXPECT_TRUE(promoted.events.empty());

  // The request puts case selection on the stack; it has not finished opening yet.
  static const char kKey = 0;
  bool stacked = false;
  // Stands in for the window stack: the request marks case selection as opened, but no
  // EvWindowOpened follows until the test sends one.
  EventManager::Subscribe<EvToggleSelectCase>(this, &kKey, [&stacked](const EvToggleSelectCase&) { stacked = true; });
  EventManager::Subscribe<SyncIsWindowOpened>(this, &kKey, [&stacked](SyncIsWindowOpened& r) {
    if (r.id == WindowID::SelectCase) r.opened = stacked;
  });
  // False because the object is still waiting, which also holds back the marker queued next.
  EXPECT_FALSE(PlayObject("test/cases", 0, executor));
  bool done = false;
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&done] { done = true; }));
  Frames(1);
  EXPECT_FALSE(done) << "a window on its way is waited for";
  // The wait accepts the first window to open, even one that is not case selection.
  EventManager::Broadcast(EvWindowOpened{WindowID::Pause});  // whichever window comes first
  Frames(1);
  EXPECT_TRUE(done);

  // Case selection already open before the request: nothing new will open.
  log.Clear();
  EXPECT_TRUE(PlayObject("test/cases", 0, executor));
  EXPECT_TRUE(log.Contains("case selection is open already"));
  EXPECT_FALSE(log.Contains("no window opened for case selection"));
  // Both handlers refer to the local flag, so they are removed before it goes out of scope.
  EventManager::Unsubscribe<EvToggleSelectCase>(this, &kKey);
  EventManager::Unsubscribe<SyncIsWindowOpened>(this, &kKey);
}

}  // namespace
}  // namespace tc
