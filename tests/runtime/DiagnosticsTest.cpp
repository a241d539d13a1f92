/*
 * Exercises the on-screen diagnostics: the log console and its collector, the frame rate display,
 * the tools panel, the instance counter and two text helpers. The fixture starts with a clean
 * event bus and makes each engine frame broadcast the update event, so components advance only
 * when a test runs a frame. Log lines reach the console view either as events sent directly or
 * through a collector that listens to the platform log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/present/Widgets.h"
#include "runtime/Console.h"
#include "runtime/ConsoleView.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/FPSCounter.h"
#include "runtime/InstancesCounter.h"
#include "runtime/ToolsHUD.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Time;

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    // The application's frame tick.
    engine.AddHook(platform::LoopHook::Update, [] { EventManager::Broadcast(EvUpdate{}); });
  }
  void TearDown() override {
    EventManager::CleanUp();
    Time::Reset();
  }

  // A view started against whatever collector there is.
  ConsoleView* MakeView() {
    auto* view = GameObject::Create("Console")->AddComponent<ConsoleView>();
    // A component starts on an engine frame, so one is run before the view is handed to the test.
    engine.Frame(0.02f);
    return view;
  }
  static void Add(const std::string& message, LogType type = LogType::Log) {
    EventManager::Broadcast(EvConsoleLogAdded{{message, "", type}});
  }

  platform::Engine engine;
};

TEST_F(DiagnosticsTest, TheViewShowsOnlyTheLastMessagesCutToTheirLength) {
  ConsoleView* view = MakeView();
  for (int i = 0; i < 350; ++i) Add("message " + std::to_string(i));
  // The view shows the newest 300 of 350 messages, so the first line left is number 50, while the
  // stored list is not trimmed.
  ASSERT_EQ(view->Lines().size(), 300u);
  EXPECT_EQ(view->Lines().front(), "message 50");
  EXPECT_EQ(view->Lines().back(), "message 349");
  EXPECT_EQ(view->Logs().size(), 350u) << "the list keeps everything";

  Add(std::string(20000, 'x'));
  EXPECT_EQ(view->Lines().back(), std::string(15000, 'x'));
  view->maxMessageLength = 2;
  // Six bytes in all; a limit of two characters keeps four of them and never splits a character in
  // half.
  Add("\xC3\xA9\xC3\xA9\xC3\xA9");  // three two-byte characters
  EXPECT_EQ(view->Lines().back(), "\xC3\xA9\xC3\xA9") << "characters, not bytes";
}

TEST_F(DiagnosticsTest, AFilterHidesItsLinesAndCanBeTurnedOnAgain) {
  ConsoleView* view = MakeView();
  Add("careful", LogType::Warning);
  Add("note");
  // Each call flips the filter for that type: this one hides warnings and the next call shows them
  // again. A hidden message keeps its row as an empty line, so the rows after it do not move.
  view->SetLogType(LogType::Warning);
  EXPECT_FALSE(view->Shows(LogType::Warning));
  EXPECT_EQ(view->Lines(), (std::vector<std::string>{"", "note"})) << "no stale text";
  Add("again", LogType::Warning);
  EXPECT_EQ(view->Lines()[2], "");
  view->SetLogType(LogType::Warning);
  EXPECT_TRUE(view->Shows(LogType::Warning));
  EXPECT_EQ(view->Lines(), (std::vector<std::string>{"careful", "note", "again"}));
}

TEST_F(DiagnosticsTest, OnlyTheExactCommandCopiesEveryStoredMessageAndTheFieldEmpties) {
  platform::ScopedRecordingClipboard clipboard;
  ConsoleView* view = MakeView();
  view->EnterCommand();  // no field to read: nothing happens
  GameObject* entry = GameObject::Create("Command", &view->GetGameObject().GetTransform());
  auto* field = entry->AddComponent<platform::InputField>();
  view->inputField.Set(entry);
  Add("one", LogType::Error);
  Add("two", LogType::Warning);
  view->SetLogType(LogType::Warning);
  // Near misses must not copy: the match is case-sensitive and the trailing space is not trimmed.
  // The field is emptied whether or not the command was recognised.
  for (const char* typed : {"CP", "cp ", "copy", ""}) {
    field->SetText(typed);
    view->EnterCommand();
    EXPECT_EQ(field->GetText(), "") << typed;
  }
  EXPECT_TRUE(clipboard->Texts().empty());
  field->SetText("cp");
  view->EnterCommand();
  // The text comes from the stored messages, not the visible lines, so the filtered warning is
  // included. Every message ends with a line break, the last one too.
  EXPECT_EQ(clipboard->Texts(), (std::vector<std::string>{"one\ntwo\n"})) << "hidden ones too";
  EXPECT_EQ(field->GetText(), "");
}

TEST_F(DiagnosticsTest, TheCollectorKeepsItsNewestMessagesInTheListTheViewShows) {
  auto* console = GameObject::Create("Collector")->AddComponent<Console>();
  // Logged before any view exists: the collector stores it, and the view finds it there when it
  // starts.
  platform::Log::Warning("careful");
  ConsoleView* view = MakeView();
  EXPECT_EQ(&view->Logs(), console->Logs().get()) << "the collector's own list, not a copy";
  EXPECT_EQ(view->Lines(), (std::vector<std::string>{"careful"}));

  console->maxLogs = 3;
  // A disabled collector misses what is logged meanwhile, and enabling it again does not bring
  // that back.
  console->SetEnabled(false);
  platform::Log::Info("unheard");
  console->SetEnabled(true);
  // With "careful" already stored, these four make five messages; the cap of 3 drops "careful" and
  // "a" and leaves "b", "c" and "d".
  for (const char* line : {"a", "b", "c", "d"}) platform::Log::Error(line);
  ASSERT_EQ(console->Logs()->size(), 3u) << "capped, oldest first out";
  EXPECT_EQ((*console->Logs())[0].message, "b");
  EXPECT_EQ((*console->Logs())[2].type, LogType::Error);

  // The list is shared, so clearing it from the view empties the collector as well. The view
  // itself is left with a single empty line.
  view->ClearLogs();
  EXPECT_TRUE(console->Logs()->empty());
  EXPECT_EQ(view->Lines(), (std::vector<std::string>{""}));
}

struct FpsCase {
  float frameTime;
  const char* text;
  platform::Color color;
};

TEST_F(DiagnosticsTest, TheFrameRateIsShownEveryIntervalInItsColour) {
  for (const FpsCase& c : {FpsCase{1.f / 60.f, "FPS: 60.00", FPSCounter::kGreen},
                           FpsCase{1.f / 20.f, "FPS: 20.00", FPSCounter::kYellow},
                           FpsCase{1.f / 5.f, "FPS: 5.00", FPSCounter::kRed}}) {
    auto* fps = GameObject::Create("Fps")->AddComponent<FPSCounter>();
    engine.Frame(c.frameTime);  // starts it
    const std::string before = fps->Text();
    // Runs until the text first changes. The limit of 40 frames keeps a counter that never
    // refreshes from looping forever; at 1/60 s a frame it allows about 0.67 s.
    for (int i = 0; i < 40 && fps->Text() == before; ++i) engine.Frame(c.frameTime);
    EXPECT_EQ(fps->Text(), c.text);
    EXPECT_EQ(fps->TextColor(), c.color) << c.text;
    // Removed so that it does not go on running during the frames of the next case.
    platform::Destroy(&fps->GetGameObject());
  }
}

TEST_F(DiagnosticsTest, TheToolsContainerShowsWhileEitherCounterDoes) {
  GameObject* container = GameObject::Create("Tools");
  GameObject* fps = GameObject::Create("Fps", &container->GetTransform());
  GameObject* skill = GameObject::Create("Skill", &container->GetTransform());
  fps->SetActive(false);
  skill->SetActive(false);
  auto* hud = GameObject::Create("ToolsHUD")->AddComponent<ToolsHUD>();
  hud->toolsContainer = container;
  hud->fpsCounter = fps;
  hud->skillCounter = skill;
  // The container was created active; the first frame hides it because both counters are off.
  engine.Frame(0.02f);
  EXPECT_FALSE(container->ActiveSelf());
  hud->ToggleFpsCounter();
  EXPECT_TRUE(container->ActiveSelf());
  EXPECT_TRUE(fps->ActiveInHierarchy());
  hud->ToggleSkillCounter();
  // Switching off one counter must not hide the container while the other is still on.
  hud->ToggleFpsCounter();
  EXPECT_TRUE(container->ActiveSelf()) << "the skill counter still shows";
  hud->ToggleSkillCounter();
  EXPECT_FALSE(container->ActiveSelf());
}

// Empty types: the counter files instances under the class name, so the name is all that matters
// here.
class Tracked {};
struct Ghost {};

TEST_F(DiagnosticsTest, InstancesAreCountedPerClassAndAnUnknownDisposeIsAnError) {
  // The counts are shared by the whole process, so they are cleared before the test and again at
  // its end.
  InstancesCounter::Reset();
  Tracked a;
  InstancesCounter::MarkAdd(a);
  InstancesCounter::MarkAdd(a);
  InstancesCounter::MarkDispose(a);
  EXPECT_EQ(InstancesCounter::Counts().at("Tracked"), 1);

  platform::LogCapture log;
  InstancesCounter::MarkDispose(Ghost{});
  EXPECT_TRUE(log.Contains("Entry not found Ghost"));
  EXPECT_FALSE(InstancesCounter::Counts().contains("Ghost"));
  InstancesCounter::PrintInfo();
  EXPECT_TRUE(log.Contains("class Tracked count 1"));
  // One error comes from the unknown dispose and one from PrintInfo, which reports its single
  // class at error level too.
  EXPECT_EQ(log.Count(platform::LogLevel::Error), 2);
  InstancesCounter::Reset();
}

TEST(DiagnosticsTextTest, TheLogsTagsAreTakenOutAndNothingElse) {
  // Only complete tags with a known name are removed. A bare less-than sign, an unknown tag and a
  // tag that is never closed are kept as ordinary text.
  const std::pair<const char*, const char*> cases[] = {
      {"<b><color=#0000FFFF>Restart application</color></b>", "Restart application"},
      {"<i>Careful</i> <size=12>now</size>", "Careful now"},
      {"2 < 3 and <unknown> stays", "2 < 3 and <unknown> stays"},
      {"an open <b", "an open <b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripRichText(in), out) << in;
}

TEST(DiagnosticsTextTest, KeysAreNamedByTheirCharacterOrAsFunctionKeys) {
  EXPECT_EQ(KeyShortcut::KeyCodeOf("`"), 96);
  // Function keys have consecutive codes, so F12 is F1 plus 11: 0x3A + 0x0B = 0x45 in the low
  // byte.
  EXPECT_EQ(KeyShortcut::KeyCodeOf("F1"), 0x4000003A);
  EXPECT_EQ(KeyShortcut::KeyCodeOf("F12"), 0x40000045);
  // No code is given for an empty name, for a number outside 1 to 12, or for more than one
  // character that is not a function key.
  for (const char* bad : {"", "F13", "F0", "Fx", "ab"}) {
    EXPECT_EQ(KeyShortcut::KeyCodeOf(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tc
