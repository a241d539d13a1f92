#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/FramePixels.h"
#include "app/LoadingView.h"
#include "app/PresentedShellWorld.h"
#include "platform/engine/Clipboard.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/ConsoleView.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/FPSCounter.h"
#include "runtime/InstancesCounter.h"
#include "ui/CommonWindows.h"

namespace tc {
namespace {

using platform::GameObject;
using testing::Pixels;
using testing::Rgba;

// The game's own start-up, drawn: its loading view, main menu and windows, with a presenter
// that lays out and hit-tests every frame and draws a picture when asked.
class ShellDrawingTest : public testing::PresentedShellWorld {
 protected:
  // Boots the game; with `toMainMenu` runs it until the main menu has opened.
  void Start(bool toMainMenu) {
    Boot(true);
    Present();
    if (toMainMenu) WaitForMainMenu();
  }
  Pixels Shot(const std::string& name) { return testing::DrawFrame(*presenter, null, name); }

  // An object by its path from a scene root, shown or not.
  static GameObject* Find(const std::string& path) {
    const size_t slash = path.find('/');
    const std::string root = path.substr(0, slash);
    for (int i = 0; i < platform::SceneManager::SceneCount(); ++i) {
      for (GameObject* o : platform::SceneManager::GetSceneAt(i).GetRootGameObjects()) {
        if (o->Name() != root) continue;
        if (slash == std::string::npos) return o;
        if (platform::Transform* t = o->GetTransform().Find(path.substr(slash + 1))) {
          return &t->GetGameObject();
        }
      }
    }
    ADD_FAILURE() << "no object " << path;
    return nullptr;
  }
  static std::string TextAt(const std::string& path) {
    GameObject* o = Find(path);
    auto* text = o ? o->GetComponent<platform::Text>() : nullptr;
    return text ? text->GetText() : "<no text>";
  }
  // A tap in the middle of an object, wherever the hit test sends it.
  void PressMiddleOf(const std::string& path) {
    GameObject* o = Find(path);
    ASSERT_NE(o, nullptr);
    const platform::Vector2 at = o->GetComponent<platform::RectTransform>()->WorldRect().Center();
    engine->Input().PointerDown(0, at);
    engine->Input().PointerUp(0, at);
    Frames(1);
  }

  void PressKey(const std::string& name) {
    const int code = KeyShortcut::KeyCodeOf(name).value_or(0);
    engine->Input().KeyDown(code);
    engine->Input().KeyUp(code);
    Frames(1);
  }
  void Press(const std::string& button) { Tap(Find(button)); }

};

TEST_F(ShellDrawingTest, TheLoadingBarGrowsUntilTheMainMenuTakesOver) {
  // Slow loads, so the bar is seen on its way.
  Start(false);
  platform::SceneManager::SetOperationFrames(20, 4);
  Frames(1);
  GameObject* view = Find("Application/LoadingView");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->ActiveInHierarchy());
  auto* fill = Find("Application/LoadingView/Bar/Fill")->GetComponent<platform::Image>();
  const auto goldInBar = [](const Pixels& f) { return f.Count(80, 700, 460, 760, testing::Gold); };

  const float early = fill->fillAmount;
  const int earlyGold = goldInBar(Shot("shell_loading_early"));
  std::vector<float> fills{early};
  int lateGold = 0;
  for (int i = 0; i < 120 && view->ActiveInHierarchy(); ++i) {
    Frames(1);
    if (view->ActiveInHierarchy()) fills.push_back(fill->fillAmount);
    if (lateGold == 0 && fill->fillAmount > 0.7f) {
      lateGold = goldInBar(Shot("shell_loading_late"));
      EXPECT_NE(TextAt("Application/LoadingView/Percent").find("Loading"), std::string::npos);
    }
  }
  EXPECT_FALSE(view->ActiveInHierarchy());
  EXPECT_LT(early, 0.35f);
  EXPECT_GT(fills.back(), 0.85f);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_GT(lateGold, 2 * earlyGold + 1000);
  EXPECT_FALSE(Find("Application/LoadingView/Download")->ActiveSelf());

  // The fader fades out over the main menu: felt green, the title and a green Play button.
  Frames(30);
  const Pixels menu = Shot("shell_main_menu");
  ASSERT_TRUE(menu.Valid());
  const Rgba corner = menu.At(10, 10);
  EXPECT_GT(corner.g, corner.r + 40);
  EXPECT_GT(menu.Count(100, 150, 440, 230, [](const Rgba& p) { return p.r > 230 && p.b > 190; }),
            2000);
  const Rgba play = menu.At(150, 650);
  EXPECT_GT(play.g, 150);
  EXPECT_LT(play.r, 120);
  EXPECT_GT(menu.Count(200, 615, 340, 685, testing::Light), 600);  // "Play"
}

TEST_F(ShellDrawingTest, ADownloadShowsItsLabelAndItsOwnShareUnderTheBar) {
  Start(false);
  Frames(1);
  auto* view = Find("Application/LoadingView")->GetComponent<LoadingView>();
  ASSERT_NE(view, nullptr);
  view->OnProgressChanged(0.6f, "Downloading the chapter's map", 0.125f);
  EXPECT_TRUE(Find("Application/LoadingView/Download")->ActiveSelf());
  EXPECT_EQ(TextAt("Application/LoadingView/Download/Label"), "Downloading the chapter's map");
  EXPECT_EQ(TextAt("Application/LoadingView/Download/Percent"), "12.50%");
  EXPECT_EQ(TextAt("Application/LoadingView/Percent"), "Loading\u2026 60%");
  const Pixels f = Shot("shell_loading_download");
  EXPECT_GT(f.Count(200, 820, 340, 850, testing::Gold), 100);  // the download's percentage
  view->OnProgressChanged(0.7f, "", 0.f);
  EXPECT_FALSE(Find("Application/LoadingView/Download")->ActiveSelf());
}

TEST_F(ShellDrawingTest, WhileTheFaderShowsTheMenuBelowTakesNoTaps) {
  Start(true);
  // A restart fades the fader in over the main menu before it unloads it.
  EventManager::Broadcast(EvRestartApplication{false, WindowID::None});
  Frames(3);
  ASSERT_EQ(Loaded("MainMenu"), 1);
  EXPECT_EQ(platform::FindTapPoint(Find("MainMenu/Play")).miss, platform::TapMiss::Covered);
  PressMiddleOf("MainMenu/Play");
  EXPECT_FALSE(timeline.Contains("Start load game scene case TUT 0"));
  Frames(90);
  Tap(Find("MainMenu/Play"));
  EXPECT_TRUE(timeline.Contains("Start load game scene case TUT 0"));
}

TEST_F(ShellDrawingTest, TheErrorWindowShowsItsCodesTextAndTryAgainRestarts) {
  struct Case {
    ErrorCode code;
    const char* message;
    const char* codeText;
  };
  const Case cases[] = {
      {ErrorCode::OnServerConnectionError,
       "The game could not reach its server. Check your connection and try again.",
       "Error code: OnServerConnectionError"},
      {ErrorCode::AssetBundleNetworkError,
       "A download failed. Check your connection and try again.",
       "Error code: AssetBundleNetworkError"},
      {ErrorCode::None, "", "Error code: None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.code));
    timeline.entries.clear();
    Start(true);
    Frames(30);
    const Rgba before = Shot("").At(10, 10);
    EventManager::Broadcast(EvFatalErrorHappened{c.code});
    Frames(20);
    EXPECT_EQ(TextAt("Windows/ErrorWindow/Panel/Message"), c.message);
    EXPECT_EQ(TextAt("Windows/ErrorWindow/Panel/Code"), c.codeText);

    // A cream panel with its coral header over the dimmed menu.
    const Pixels f = Shot("shell_error_window");
    ASSERT_TRUE(f.Valid());
    const Rgba panel = f.At(90, 590);
    EXPECT_GT(panel.r, 230);
    EXPECT_GT(panel.b, 200);
    const Rgba header = f.At(84, 284);
    EXPECT_GT(header.r, 180);
    EXPECT_LT(header.g, 120);
    EXPECT_LT(f.At(10, 10).g, before.g - 40);
    if (*c.message) {
      EXPECT_GT(f.Count(100, 420, 440, 560, [](const Rgba& p) { return p.r < 120; }), 400);
    }

    presenter.reset();  // the next case boots a new engine
  }
  // The last window's button starts over: the window goes and the main menu comes back.
  timeline.lines.clear();
  Start(true);
  Frames(30);
  EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::OnServerConnectionError});
  Frames(20);
  const auto restarts = [&] {
    int n = 0;
    for (const auto& l : timeline.lines) {
      n += l.text.find("ApplicationController.Restart application.") != std::string::npos;
    }
    return n;
  };
  EXPECT_EQ(restarts(), 1);
  Tap(Find("Windows/ErrorWindow/Panel/Retry"));
  Frames(60);
  EXPECT_EQ(restarts(), 2);
  EXPECT_EQ(platform::FindObjectOfType<ErrorWindow>(), nullptr);
  EXPECT_EQ(Loaded("MainMenu"), 1);
}

// The window look in pixels: the backdrop darkens as the window opens, a pressed button is
// darker than a resting one and a button that takes no taps is greyed.
TEST_F(ShellDrawingTest, TheBackdropDarkensWhileOpeningAndButtonsShowPressedAndDisabled) {
  Start(true);
  Frames(30);
  const Rgba menu = Shot("").At(10, 10);
  EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::OnServerConnectionError});
  Frames(3);
  const Rgba opening = Shot("shell_window_opening").At(10, 10);
  Frames(30);
  const Rgba opened = Shot("").At(10, 10);
  EXPECT_LT(opening.g, menu.g) << "the backdrop has begun to fade in";
  EXPECT_GT(opening.g, opened.g + 10) << "mid-opening the backdrop is lighter";

  GameObject* retry = Find("Windows/ErrorWindow/Panel/Retry");
  ASSERT_NE(retry, nullptr);
  const auto rect = retry->GetComponent<platform::RectTransform>()->WorldRect();
  // A point on the button's face, clear of its label.
  const platform::Vector2 probe{rect.x + rect.w * 0.1f, rect.Center().y};
  // The canvas counts y upward, the picture downward.
  const auto look = [&](const std::string& name) {
    const Pixels f = Shot(name);
    return f.At(static_cast<int>(probe.x), f.Height() - 1 - static_cast<int>(probe.y));
  };
  const auto brightness = [](const Rgba& p) { return p.r + p.g + p.b; };
  const Rgba normal = look("shell_button_normal");

  auto* button = retry->GetComponent<platform::Button>();
  button->SetInteractable(false);
  Frames(1);
  const Rgba disabled = look("shell_button_disabled");
  EXPECT_GT(std::abs(brightness(disabled) - brightness(normal)), 30) << "greyed out";
  button->SetInteractable(true);
  Frames(1);
  EXPECT_EQ(brightness(look("")), brightness(normal));

  engine->Input().PointerDown(0, probe);
  Frames(1);
  const Rgba pressed = look("shell_button_pressed");
  EXPECT_LT(brightness(pressed), brightness(normal) - 30) << "darker while held";
}

TEST_F(ShellDrawingTest, TheUpdateWindowOffersLaterOnlyWhenTheUpdateIsOptional) {
  for (const bool required : {false, true}) {
    SCOPED_TRACE(required ? "required" : "available");
    prefs->DeleteAll();
    GameConfig updated = TestConfig();
    updated.isUpdateAvailable = !required;
    updated.isUpdateRequired = required;
    ScopedGameConfig scoped(updated);
    Start(true);
    Frames(30);
    ASSERT_NE(platform::FindObjectOfType<NewVersionWindow>(), nullptr);
    EXPECT_EQ(Find("Windows/NewVersionWindow/Panel/Buttons/Later")->ActiveSelf(), !required);
    // The store button sits in the middle when it is alone.
    const float x = Find("Windows/NewVersionWindow/Panel/Buttons/Update")
                        ->GetComponent<platform::RectTransform>()
                        ->WorldRect()
                        .Center()
                        .x;
    if (required) {
      EXPECT_NEAR(x, 270.f, 2.f);
    } else {
      EXPECT_GT(x, 300.f);
    }
    const Pixels f = Shot(required ? "shell_update_required" : "shell_update_available");
    const Rgba header = f.At(120, 300);
    EXPECT_LT(header.r, 90);
    EXPECT_GT(header.b, 150);
    presenter.reset();
  }
}

TEST_F(ShellDrawingTest, TheConsoleDrawsItsLinesFiltersThemAndCopiesThem) {
  platform::ScopedRecordingClipboard clipboard;
  Start(true);
  const std::string panel = "Diagnostics/ConsolePanel";
  ASSERT_FALSE(Find(panel)->ActiveSelf());
  PressKey("`");
  ASSERT_TRUE(Find(panel)->ActiveSelf());
  platform::Log::Warning("The pantry door is locked");
  Frames(3);
  auto* view = Find(panel)->GetComponent<ConsoleView>();
  ASSERT_NE(view, nullptr);

  // Every message so far has its line: the start-up's own, without their rich-text tags.
  const auto lineOf = [&](std::string_view fragment) -> GameObject* {
    for (size_t k = 0; k < view->Lines().size(); ++k) {
      GameObject* line = view->LineObject(k);
      auto* text = line ? line->GetComponent<platform::Text>() : nullptr;
      if (text && line->ActiveSelf() && text->GetText().find(fragment) != std::string::npos)
        return line;
    }
    return nullptr;
  };
  GameObject* restart = lineOf("ApplicationController.Restart application. ResetData False");
  ASSERT_NE(restart, nullptr);
  EXPECT_EQ(restart->GetComponent<platform::Text>()->GetText().find('<'), std::string::npos);
  GameObject* warning = lineOf("The pantry door is locked");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->GetComponent<platform::Text>()->color, view->warningColor);
  EXPECT_EQ(restart->GetComponent<platform::Text>()->color, view->logColor);
  // A dark panel over the lower half with light writing in it.
  const Pixels f = Shot("shell_console");
  const Rgba body = f.At(30, 900);
  EXPECT_LT(body.r + body.g + body.b, 120);
  EXPECT_GT(f.Count(20, 500, 520, 940, [](const Rgba& p) { return p.r > 150 && p.g > 150; }), 300);

  // The warnings' filter hides their lines and brings them back.
  Press(panel + "/Header/Warn");
  Frames(1);
  EXPECT_FALSE(warning->ActiveSelf());
  EXPECT_TRUE(restart->ActiveSelf());
  Press(panel + "/Header/Warn");
  Frames(1);
  EXPECT_TRUE(warning->ActiveSelf());

  // Copy puts every stored message on the clipboard as logged, one per line.
  Press(panel + "/Header/Copy");
  ASSERT_EQ(clipboard->Texts().size(), 1u);
  const std::string copied = clipboard->Texts().back();
  EXPECT_NE(
      copied.find("<b><color=#0000FFFF>ApplicationController.Restart application. ResetData False"),
      std::string::npos);
  EXPECT_NE(copied.find("The pantry door is locked\n"), std::string::npos);
  EXPECT_EQ(static_cast<size_t>(std::count(copied.begin(), copied.end(), '\n')),
            view->Logs().size());

  // A command typed into its entry field and entered: "cp" copies, anything else is dropped;
  // the field empties either way.
  auto* entry = Find(panel + "/Command")->GetComponent<platform::InputField>();
  ASSERT_NE(entry, nullptr);
  Tap(&entry->GetGameObject());
  for (const char* typed : {"cls", "cp"}) {
    engine->Input().TypeText(typed);
    Frames(1);
    EXPECT_EQ(TextAt(panel + "/Command/Text"), typed);
    engine->Input().KeyDown(platform::Input::kReturn);
    engine->Input().KeyUp(platform::Input::kReturn);
    Frames(1);
    EXPECT_EQ(entry->GetText(), "") << typed;
  }
  ASSERT_EQ(clipboard->Texts().size(), 2u);
  EXPECT_EQ(clipboard->Texts().back().rfind(copied, 0), 0u) << "the same log, maybe grown";

  // The console's own key, typed into the field, is text: the console stays open.
  engine->Input().TypeText("`");
  PressKey("`");
  EXPECT_TRUE(Find(panel)->ActiveSelf());
  EXPECT_EQ(entry->GetText(), "`");
  entry->SetText("");

  Press(panel + "/Header/Clear");
  Frames(1);
  EXPECT_EQ(lineOf("The pantry door is locked"), nullptr);
  EXPECT_EQ(lineOf("ApplicationController"), nullptr);
  Press(panel + "/Header/Close");
  EXPECT_FALSE(Find(panel)->ActiveSelf());
}

TEST_F(ShellDrawingTest, TheToolsShowTheFrameRateTheSkillAndTheCountedInstances) {
  InstancesCounter::Reset();
  Start(true);
  ASSERT_FALSE(Find("Diagnostics/Tools")->ActiveSelf());
  PressKey("F2");
  EXPECT_TRUE(Find("Diagnostics/Tools")->ActiveSelf());
  EXPECT_TRUE(Find("Diagnostics/Tools/FPS")->ActiveSelf());
  EXPECT_FALSE(Find("Diagnostics/Tools/Skill")->ActiveSelf());
  Frames(40);
  EXPECT_EQ(TextAt("Diagnostics/Tools/FPS"), "FPS: 60.00");
  EXPECT_EQ(Find("Diagnostics/Tools/FPS")->GetComponent<platform::Text>()->color,
            FPSCounter::kGreen);
  EXPECT_EQ(TextAt("Diagnostics/Tools/Instances"), "Instances: none");
  PressKey("F3");
  Frames(1);
  EXPECT_EQ(TextAt("Diagnostics/Tools/Skill"), "Skill: 5") << "the saved record's skill";
  InstancesCounter::MarkAddByName("Timer");
  InstancesCounter::MarkAddByName("Timer");
  Frames(40);
  EXPECT_EQ(TextAt("Diagnostics/Tools/Instances"), "Timer: 2");
  // A small dark box in the top left corner with the green rate in it.
  const Pixels f = Shot("shell_tools");
  EXPECT_LT(f.At(20, 20).r, 60);
  EXPECT_GT(f.Count(10, 10, 210, 50, [](const Rgba& p) { return p.g > 200 && p.r < 100; }), 50);

  PressKey("F2");
  EXPECT_TRUE(Find("Diagnostics/Tools")->ActiveSelf());
  PressKey("F3");
  EXPECT_FALSE(Find("Diagnostics/Tools")->ActiveSelf());
  InstancesCounter::Reset();
}

TEST_F(ShellDrawingTest, TheTopBarsShowLivesKeysAndCoinsOverTheMainMenu) {
  Start(true);
  Frames(30);
  const std::string bars = "HUDTop/LocationHUDTop/";
  EXPECT_EQ(TextAt(bars + "HeartsBar/Count"), "5");
  EXPECT_EQ(TextAt(bars + "CoinsBar/Count"), "500");
  EXPECT_EQ(TextAt(bars + "KeysBar/Count"), "0");
  // Full lives and no unlimited period: no countdown, no unlimited mark.
  EXPECT_FALSE(Find(bars + "HeartsBar/Timer")->ActiveSelf());
  EXPECT_FALSE(Find(bars + "HeartsBar/Unlimited")->ActiveSelf());
  EXPECT_FALSE(Find(bars + "HeartsBar/Glow")->ActiveSelf());
  // The red heart at the top left, over the menu's green.
  const Pixels f = Shot("shell_top_bars");
  EXPECT_GT(f.Count(10, 14, 90, 80, [](const Rgba& p) { return p.r > 180 && p.g < 120; }), 30);
}

}  // namespace
}  // namespace tc
