#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/HeadlessTutorial.h"
#include "app/AppComponents.h"
#include "app/ApplicationController.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/DialogTap.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Screen.h"
#include "platform/present/Sorting.h"
#include "platform/present/TapDriver.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/GameServices.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSDKController.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"
#include "ui/Window.h"
#include "ui/UIGroup.h"

namespace tc::testing {

// What happened, in order: milestones, scene loads and unloads (from their log lines), the
// fader, the locks, the loading view showing and hiding, the gate, game starts and errors.
class Timeline : public platform::ILogSink {
 public:
  Timeline() : previous_(platform::Log::SetSink(this)) {}
  ~Timeline() override { platform::Log::SetSink(previous_); }

  void Write(platform::LogLevel level, std::string_view line) override {
    lines.push_back({level, std::string(line)});
    for (const auto& [pattern, label] :
         {std::pair{"CmdLoadSceneOperation. Create operation ", "load "},
          std::pair{"CmdUnloadSceneOperation. Create operation ", "unload "}}) {
      const size_t at = line.find(pattern);
      if (at == std::string_view::npos) continue;
      std::string_view rest = line.substr(at + std::string_view(pattern).size());
      rest = rest.substr(0, rest.find_first_of(" <"));
      Add(label + std::string(rest));
    }
  }
  bool Contains(std::string_view fragment) const {
    for (const auto& l : lines) {
      if (l.text.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  int Count(std::string_view entry) const {
    int n = 0;
    for (const auto& e : entries) n += e == entry;
    return n;
  }
  void Add(std::string entry) { entries.push_back(std::move(entry)); }

  // Each expected entry is found after the one before it.
  void ExpectInOrder(const std::vector<std::string>& expected) const {
    size_t from = 0;
    for (const std::string& e : expected) {
      auto it = std::find(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(), e);
      ASSERT_NE(it, entries.end()) << "\"" << e << "\" missing after position " << from << "\n"
                                   << Dump();
      from = static_cast<size_t>(it - entries.begin()) + 1;
    }
  }
  std::string Dump() const {
    std::string out;
    for (const auto& e : entries) out += "  " + e + "\n";
    return out;
  }

  std::vector<std::string> entries;
  std::vector<platform::LogCapture::Line> lines;

 private:
  platform::ILogSink* previous_;
};

// Marks the loading view's object showing and hiding.
class ActivityProbe : public platform::Component {
 public:
  static inline Timeline* timeline = nullptr;

 protected:
  void OnEnable() override {
    if (timeline) timeline->Add("view shown");
  }
  void OnDisable() override {
    if (timeline) timeline->Add("view hidden");
  }
};

// The publishing service stand-in, with its calls recorded; `stalled` makes it answer nothing.
class RecordingService : public platform::NimbrelLocalService {
 public:
  std::string Call(std::string_view method, const nlohmann::json& args) override {
    calls.emplace_back(method);
    if (stalled) return {};
    return NimbrelLocalService::Call(method, args);
  }
  int CountOf(const std::string& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
  }
  std::vector<std::string> calls;
  bool stalled = false;
};

// The game's own Application scene and data, a fresh bus, in-memory preferences, a recorded
// publishing service and a configuration the test sets.
class ShellWorld : public ::testing::Test {
 public:
  static GameConfig TestConfig() {
    GameConfig config;
    config.version = 100;  // above the service's copy of the built-in file
    platform::FromJson(platform::Json::parse(R"({
        "cases": [
          {"id": 4, "chapters": [{"levelsScene": "TUT_Levels_1", "locationScene": "TUT_Location_1"}]},
          {"id": 0, "chapters": [{"levelsScene": "RUV_Levels_1", "locationScene": "RUV_Location_1"}]},
          {"id": 101, "isChallengeTrail": true,
           "chapters": [{"levelsScene": "TUT_Levels_1", "locationScene": "TUT_Location_1"}]}],
        "loaderSettings": {"levelsLoadingLabel": "Levels", "locationLoadingLabel": "Map",
                           "gameSceneName": "Game", "challengeTrailsSceneName": "ChallengeTrailsGame"}})"),
                       config, "test config");
    return config;
  }

 protected:
  void SetUp() override {
    EventManager::CleanUp();
    // Taps land by the laid-out screen: its size and layers as a fresh start has them.
    platform::Screen::Reset();
    platform::SortingLayer::ResetNames();
    platform::Nimbrel::Instance().Reset();
    platform::GameServices::Instance().Reset();
    platform::Time::Reset();
    RegisterAppComponents();
    platform::ComponentRegistry::Instance().Register<ActivityProbe>("ActivityProbe");
    ActivityProbe::timeline = &timeline;
    previousNative_ = platform::Nimbrel::SetNative(&service);
  }
  void TearDown() override {
    events.reset();
    engine.reset();
    ActivityProbe::timeline = nullptr;
    platform::Nimbrel::SetNative(previousNative_);
    platform::Nimbrel::Instance().Reset();
    EventManager::CleanUp();
  }

  // A fresh engine with the Application scene loaded; its first frame has not run yet. The
  // loading view is a bare probe unless the game's own is asked for.
  void Boot(bool gameLoadingView = false) {
    events.reset();
    engine.reset();
    EventManager::CleanUp();
    platform::Nimbrel::Instance().Reset();
    Listen();
    // The shell's flows are checked on their own: tutorials keep away as from every tool.
    tutorialsAway.reset();
    tutorialsAway.emplace();
    engine.emplace(TC_DATA_DIR);
    // A player's taps reach the game through its event system, as in the window.
    events.emplace(*engine);
    if (!gameLoadingView) {
      engine->PutData("templates/LoadingView.json", R"({"name": "LoadingView", "components": [
          {"type": "LoadingView"}, {"type": "ActivityProbe"}]})");
    }
    ASSERT_TRUE(platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single));
    app = platform::FindObjectOfType<ApplicationController>();
    ASSERT_NE(app, nullptr);
  }
  // A player reads the story's dialogs and taps on, on the line's text.
  void Frames(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) {
      engine->Frame(dt);
      TapCurrentDialog(*engine);
    }
  }
  // A player's press and release where the object is drawn, through the engine's input; the
  // test fails saying why when no point of it takes the tap.
  void Tap(const platform::GameObject* objectOrNull) {
    const std::string what = objectOrNull ? platform::PathOf(*objectOrNull) : std::string("(none)");
    const platform::TapPoint tapped = platform::TapDriver(*engine).Tap(objectOrNull);
    EXPECT_TRUE(tapped) << what << ": " << tapped.Reason();
  }
  void Tap(const std::string& path) { Tap(platform::GameObject::Find(path)); }
  void Tap(const platform::Component& root, const std::string& path) {
    const platform::Transform* found = root.GetTransform().Find(path);
    EXPECT_NE(found, nullptr) << path;
    Tap(found ? &found->GetGameObject() : nullptr);
  }
  // Swipes until the object is in view, as a player looks along the map for a pin.
  void SwipeUntilShown(const platform::GameObject* object) {
    platform::TapDriver hand(*engine);
    for (int i = 0; i < 40 && hand.SwipeToward(object); ++i) Frames(20);
  }
  // Closes an open window as a player does: the back key when it is heard and the window is the
  // newest and takes it, else its close, OK or go-on button. False (the test failing) when it offers none.
  bool Dismiss(Window& window) {
    SyncGetTopWindow top;
    const bool backHeard = !Locked(Mode::ButtonBackLocked) && !Locked(Mode::PlayerInputLocked);
    if (backHeard && EventManager::SyncBroadcast(top).window == &window && window.CanBeClosedByButtonBack()) {
      Back();
      return true;
    }
    for (const char* path : {"Panel/Close", "Panel/OK", "Panel/Ok", "Panel/Continue", "Panel/Done"}) {
      const platform::Transform* button = window.GetTransform().Find(path);
      if (button && platform::TapDriver(*engine).Tap(&button->GetGameObject())) return true;
    }
    ADD_FAILURE() << "nothing a player can tap closes " << ToString(window.id);
    return false;
  }
  // The first open window that `pick` wants gone, dismissed as above; false when none is open.
  template <class Pick>
  bool DismissFirst(Pick pick) {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->Opened() && !w->Closed() && pick(*w)) return Dismiss(*w);
    }
    return false;
  }
  // The saved results of a player who has won these levels with three stars (their play is not
  // what the test is about).
  static void RecordWins(CaseId caseId, int32_t from, int32_t to) {
    for (int32_t index = from; index < to; ++index) {
      LevelStats won;
      won.score = 1000;
      won.stars = 3;
      won.winsCount = 1;
      won.attemptsCount = 1;
      EventManager::Broadcast(EvUpdateLevelStats{LevelId(caseId, index), won});
    }
  }
  // The device's back key, pressed and released.
  void Back() { platform::TapDriver(*engine).Back(); }
  // Until the start-up flow has opened the main menu.
  void BootToMainMenu(bool gameLoadingView = false) {
    Boot(gameLoadingView);
    WaitForMainMenu();
  }
  void WaitForMainMenu() {
    for (int i = 0; i < 600 && timeline.Count("milestone main_menu_opened") == 0; ++i) Frames(1);
    ASSERT_EQ(timeline.Count("milestone main_menu_opened"), 1) << timeline.Dump();
    Frames(2);
  }
  // A player on the map taps the current level's pin and plays from its pre-level window,
  // tapping through the story on the way, until a level has started (true) or `frames` ran out.
  bool PlayCurrentPin(int frames, const std::function<bool()>& started) {
    for (int i = 0; i < frames && !started(); ++i) {
      Frames(1);
      if (!PressPreLevelPlay(*engine)) TapCurrentPin(*engine);
    }
    return started();
  }
  static bool Locked(Mode mode) {
    SyncModeState r;
    r.mode = mode;
    return EventManager::SyncBroadcast(r).enabled;
  }
  static int Loaded(const std::string& scene) {
    int n = 0;
    for (int i = 0; i < platform::SceneManager::SceneCount(); ++i) {
      n += platform::SceneManager::GetSceneAt(i).Name() == scene;
    }
    return n;
  }
  // Until the map of that chapter is up; a chapter that starts in a level is left at once, as
  // the tools do.
  void WaitForChapterMap(CaseId caseId, int chapter) {
    int started = 0;
    EventManager::Subscribe<EvLevelStarted>(this, &started, [&](const EvLevelStarted&) { ++started; });
    auto there = [&] {
      SyncCurrentChapter loaded;
      EventManager::SyncBroadcast(loaded);
      return loaded.caseId == caseId && loaded.chapterId == chapter && MapIsUp();
    };
    bool left = false;
    for (int i = 0; i < 3000 && !there(); ++i) {
      if (started > 0 && !left) {
        left = true;
        EventManager::Broadcast(EvSwitchToLocationSilently{});
      }
      Frames(1);
    }
    EventManager::Unsubscribe<EvLevelStarted>(this, &started);
    ASSERT_TRUE(there()) << timeline.Dump();
    TapThroughEntryScreens();
    Frames(10);
  }
  // The service's screens over a map just entered (once per scene), each closed with a tap on
  // its button as a player does who wants the map. With choreographies played they start a
  // while after the map is up: pass the count of screens completed before the entry to wait
  // for this entry's.
  void TapThroughEntryScreens(int completedBefore = -1) {
    bool shown = true;
    for (int i = 0; i < 3000 && (shown || entryScreens->Running() ||
                                 entryScreens->Completed() <= completedBefore);
         ++i) {
      shown = CloseServiceScreen(*engine);
      Frames(1);
    }
    ASSERT_FALSE(entryScreens->Running()) << timeline.Dump();
  }
  // From the main menu, choreographies skipped, to that chapter's map.
  void SwitchToChapterMap(CaseId caseId = CaseId::TUT, int chapter = 0) {
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    EventManager::Broadcast(EvSwitchChapter{caseId, static_cast<uint8_t>(chapter)});
    WaitForChapterMap(caseId, chapter);
  }
  // Into the current level and straight back: a map entry that is neither a start-up nor a win.
  void EnterMapAgain() {
    int started = 0;
    EventManager::Subscribe<EvLevelStarted>(this, &started, [&](const EvLevelStarted&) { ++started; });
    EventManager::Broadcast(EvSwitchToGameMode{});
    for (int i = 0; i < 3000 && started == 0; ++i) Frames(1);
    EventManager::Unsubscribe<EvLevelStarted>(this, &started);
    ASSERT_GT(started, 0) << timeline.Dump();
    EventManager::Broadcast(EvSwitchToLocationSilently{});
    for (int i = 0; i < 3000 && !MapIsUp(); ++i) Frames(1);
    ASSERT_TRUE(MapIsUp()) << timeline.Dump();
    Frames(30);
  }

  Timeline timeline;
  RecordingService service;
  platform::ScopedMemoryPreferences prefs;
  ScopedGameConfig config{TestConfig()};
  std::optional<platform::Engine> engine;
  std::optional<platform::EventSystem> events;
  std::optional<TutorialsAway> tutorialsAway;
  std::optional<MapEntryScreensWatch> entryScreens;
  ApplicationController* app = nullptr;

 private:
  void Listen() {
    entryScreens.reset();
    entryScreens.emplace();
    EventManager::Subscribe<EvMilestoneAchieved>(
        this, &timeline,
        [this](const EvMilestoneAchieved& e) { timeline.Add("milestone " + e.name); });
    EventManager::Subscribe<EvNimbrelSdkInitialized>(
        this, &timeline, [this](const EvNimbrelSdkInitialized&) { timeline.Add("sdk open"); });
    EventManager::Subscribe<EvToggleUI>(this, &timeline, [this](const EvToggleUI& e) {
      timeline.Add("ui " + ToString(e.visibilityGroup) + (e.visible ? " show" : " hide"));
    });
    EventManager::Subscribe<EvModeChanged>(this, &timeline, [this](const EvModeChanged& e) {
      timeline.Add(ToString(e.mode) + (e.enabled ? " on" : " off"));
    });
    EventManager::Subscribe<EvStartGame>(
        this, &timeline, [this](const EvStartGame&) { timeline.Add("start game"); });
    EventManager::Subscribe<EvTrackPointInGame>(
        this, &timeline, [this](const EvTrackPointInGame& e) {
          timeline.Add("point " + e.point.name + " " + e.point.pointInGame);
        });
    EventManager::Subscribe<EvFatalErrorHappened>(
        this, &timeline,
        [this](const EvFatalErrorHappened& e) { timeline.Add("fatal " + ToString(e.code)); });
  }

  platform::INimbrelNative* previousNative_ = nullptr;
};

}  // namespace tc::testing
