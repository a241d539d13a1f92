/*
 * Runs the whole game in three ways: a scripted run without a window, a run that opens one
 * chapter's map, and the windowed game. Each registers the components, builds a run context and
 * gives up with code 1 if that reports an error, then creates an engine and a presenter in an
 * inner block and loads the Application scene. The end of the block destroys both while the
 * context and the run's generator, audio output or clock still exist. A current generator or audio
 * output swapped in before the block is put back after it.
 */
#include "app/Headless.h"
#include "app/LeaderboardRun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "app/AppComponents.h"
#include "app/ApplicationController.h"
#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/HeadlessSocial.h"
#include "app/HeadlessTutorial.h"
#include "app/NotificationsCommand.h"
#include "app/RunContext.h"
#include "app/ServiceRuns.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/DialogTap.h"
#include "gameplay/story/Pin.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/engine/Time.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TimeSource.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/notify/NotificationBanner.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"

namespace tc {

namespace {

// A built-in scene's load in the window: about half a second at 60 frames a second.
constexpr int kWindowLoadFrames = 30;
// At 60 frames a second this is a tenth of a second.
constexpr int kWindowUnloadFrames = 6;

// The time of that many frames at 60 a second, in whole milliseconds.
int64_t FramesMs(long frames) { return static_cast<int64_t>(frames) * 1000 / 60; }

// {"case": "TUT", "chapter": 0, "pins": [{"level": "TUT-001", "state": "Idle", "stars": 3}, ...]}
std::string MapPinsJson(CaseId caseId, int chapter) {
  // The level range comes from whoever answers for the current chapter, while `chapter` is only
  // printed, so the map must already show that chapter. Without an answer `success` stays false
  // and the list of pins is empty.
  SyncCurrentChapter range;
  EventManager::SyncBroadcast(range);
  std::string pins;
  for (int32_t i = range.minLevelIndex; range.success && i <= range.maxLevelIndex; ++i) {
    SyncPin request(LevelId(caseId, i));
    EventManager::SyncBroadcast(request);
    // A level without a pin, or whose view is not a LevelPin, is still listed, with state None and
    // 0 stars.
    const auto* view = request.pin ? dynamic_cast<const LevelPin*>(request.pin->View()) : nullptr;
    if (!pins.empty()) pins += ", ";
    pins += Format(R"({{"level": "{0}", "state": "{1}", "stars": {2}}})", LevelId(caseId, i),
                   view ? view->State() : PinState::None, view ? view->StarsCount() : 0);
  }
  return Format(R"({{"case": "{0}", "chapter": {1}, "pins": [{2}]}})", caseId, chapter, pins);
}

}  // namespace

// The renderer is lent to the presenter for one drawing and taken back before it is destroyed
// here. The presenter ends up with no renderer, which suits the headless runs that start without
// one. False means that no offscreen renderer could be made or the file was not saved.
bool WriteScreenshot(platform::Presenter& presenter, const std::filesystem::path& path) {
  auto renderer = platform::SdlRenderer::Offscreen(platform::Screen::outputWidth,
                                                   platform::Screen::outputHeight);
  if (!renderer) return false;
  presenter.SetRenderer(renderer.get());
  presenter.DrawNow();
  presenter.SetRenderer(nullptr);
  return renderer->SavePng(path.string());
}

// Being on the location is not enough: while player input is locked the map does not count as up.
bool MapIsUp() {
  SyncGameState state;
  EventManager::SyncBroadcast(state);
  SyncModeState input;
  input.mode = Mode::PlayerInputLocked;
  return state.isLocation && !EventManager::SyncBroadcast(input).enabled;
}

std::optional<int> HeadlessKeyCode(std::string_view name) {
  // SDL's codes of the arrow keys.
  if (name == "Up") return 0x40000052;
  if (name == "Down") return 0x40000051;
  return KeyShortcut::KeyCodeOf(name);
}

// Picks one kind of run from the options, in the order of the branches below, so an earlier kind
// wins when several are asked for. Without any of them it simply plays frames, with key presses
// and a spell in the background if wanted.
int RunHeadless(const HeadlessOptions& options) {
  RegisterAppComponents();
  RunContext context(options.profileDir, options.dataDir, options.serverTimeMs,
                     options.deviceTimeMs, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  platform::Random random(options.seed);
  // The generator lives on this function's stack, so the previous one must be current again before
  // returning.
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  // Whatever the run does, progress it could not save ends it with exit code 1.
  const SaveWatch saves;

  bool reached = false;
  long frame = 0;
  // Only the address matters: it identifies the subscription, and unsubscribing below must pass
  // the same pair.
  static const char kKey = 0;
  // Level play answers for itself; every other tool run keeps the tutorials away.
  std::optional<TutorialsAway> away;
  if (options.playLevels == 0) away.emplace();
  if (options.untilMainMenu) {
    EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& ev) {
      if (reached || ev.name != "main_menu_opened") return;
      // Besides guarding against a second report, this ends the plain frame loop early.
      reached = true;
      const auto elapsed = std::chrono::steady_clock::now() - options.processStart;
      std::printf("main_menu_opened at frame %ld, %.1f ms after start\n", frame,
                  std::chrono::duration<double, std::milli>(elapsed).count());
      std::fflush(stdout);
    });
  }
  int code = 0;
  {
    platform::Engine engine(options.dataDir);
    // Layout and taps work without drawing; only the picture's frame is rendered.
    platform::Presenter presenter(engine, nullptr);
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      code = 1;
    } else if (options.socialLogin || !options.takeGifts.empty()) {
      // Stays empty when no screenshot path was given.
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      code = options.socialLogin ? RunSocialLogin(engine, context, options, picture)
                                 : RunTakeGifts(engine, context, options, picture);
    } else if (options.untilMap || !options.buy.empty() || options.rewardedAd) {
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      // The map goes before a purchase, and a purchase before an ad.
      code = options.untilMap ? RunUntilMap(engine, options, picture)
             : !options.buy.empty()
                 ? RunPurchase(engine, context.Service(), context.Store(), options, picture)
                 : RunRewardedAd(engine, options, picture);
    } else if (!options.leaderboardLevel.empty()) {
      // Without a frame count the leaderboard run gets 7200 frames, two minutes at 60 a second.
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      // A run in memory may log in; a profile's own login is left as it is.
      code = RunLeaderboard(engine, *ParseLevelIdText(options.leaderboardLevel),
                            options.frames > 0 ? options.frames : 7200, options.profileDir.empty(), picture);
    } else if (options.playLevels > 0) {
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      code = PlayLevels(engine, options, picture);
    } else {
      platform::LocalNotifications& device = context.Notifications();
      platform::NotificationBanner banner(device);
      // Frames count from 1, so a background or foreground frame of 0 never matches and means no
      // switch.
      for (frame = 1; frame <= options.frames && !reached; ++frame) {
        if (frame == options.backgroundAt || frame == options.foregroundAt) {
          const bool background = frame == options.backgroundAt;
          // The game hears of it first; the device delivers by what the game handed over.
          if (background) engine.SetApplicationPaused(true);
          // On the way back the order turns round: the device leaves the background before the
          // game is resumed.
          device.SetInBackground(background);
          if (!background) engine.SetApplicationPaused(false);
        }
        if (device.InBackground()) {
          // No frame runs: the skipped frames pass on the device clock, a minute at a time at
          // most, so a long absence costs little and each notification comes near its time.
          long last = std::min(frame + 3599, options.frames);
          // Stops one frame short of the return, so that the loop's increment lands on it. With
          // background at 100, foreground at 5000 and frames to spare, the jumps end at 3699 and
          // 4999, and frame 5000 brings the game back.
          if (options.foregroundAt > frame) last = std::min(last, options.foregroundAt - 1);
          // Taking the difference of two totals keeps rounding from piling up: single frames give
          // 16, 17 and 17 ms, 50 ms for three. A full jump from frame 100 to 3699 gives 61650 -
          // 1650 = 60000 ms.
          context.AdvanceDeviceClock(FramesMs(last) - FramesMs(frame - 1));
          device.Poll();
          frame = last;
          continue;
        }
        // Down and up both arrive before the frame runs, so one frame sees the whole press.
        // Presses set for frames spent in the background are never sent, because the branch above
        // skips this loop.
        for (const auto& [key, at] : options.presses) {
          if (at != frame) continue;
          engine.Input().KeyDown(key);
          engine.Input().KeyUp(key);
        }
        // A fixed step, so game time depends on the frame count and not on how fast the machine
        // runs.
        engine.Frame(1.f / 60.f);
        device.Poll();
        banner.Advance(1.0 / 60.0);
      }
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
      // The line is printed only for runs that asked for the background; `banner` is the title on
      // show at the end, or null.
      if (options.backgroundAt > 0) {
        nlohmann::ordered_json line;
        line["background"] = options.backgroundAt;
        line["foreground"] = options.foregroundAt;
        line["banner"] = banner.ShownOrNull() ? nlohmann::ordered_json(banner.ShownOrNull()->title)
                                              : nlohmann::ordered_json(nullptr);
        line["notifications"] = NotificationsJson(device);
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
      }
    }
  }
  platform::Random::SetCurrent(previousRandom);
  if (options.untilMainMenu) {
    // The handler captures locals of this function by reference, so it must be gone before they
    // are.
    EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
    if (!reached && code == 0) {
      std::fprintf(stderr, "tilecase: the main menu did not open within %ld frames\n",
                   options.frames);
      code = 1;
    }
  }
  return saves.Finish(code);
}

int RunHeadlessMap(const HeadlessMapOptions& options) {
  // The name is checked before the profile is opened, so a mistyped case touches nothing.
  const auto caseId = EnumUtils::TryParse<CaseId>(options.caseName);
  if (!caseId) {
    std::fprintf(stderr, "tilecase: no case named \"%s\"\n", options.caseName.c_str());
    return 1;
  }
  RegisterAppComponents();
  RunContext context(options.profileDir, options.dataDir, options.serverTimeMs, std::nullopt,
                     options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  // The seed is fixed, so each run starts from the same random sequence.
  platform::Random random(1);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  const TutorialsAway away;
  // Failure is assumed; only a map that opened and stayed up long enough sets 0.
  int code = 1;
  {
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    const GameConfig config = GameConfigController::LoadBuiltIn();
    const CaseDesc* caseDesc = config.FindCaseDesc(*caseId);
    // An unknown case counts as having no chapters, so every chapter index is turned down for it.
    const size_t chapters = caseDesc ? caseDesc->chapters.size() : 0;
    if (options.chapter < 0 || static_cast<size_t>(options.chapter) >= chapters) {
      std::fprintf(stderr, "tilecase: case %s has no chapter %d (it has %zu)\n", options.caseName.c_str(),
                   options.chapter, chapters);
    } else if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      // Long enough to load the chapter and, from a start in a level, to leave it.
      constexpr long kFrameLimit = 20000;
      ChapterMapEntry entry(*caseId, options.chapter);
      // -1 while the map is still to open, then the number of frames checked since. It also stops
      // the dialog taps and the entry steps once the map is there.
      long onMap = -1;
      for (long frame = 1; frame <= kFrameLimit; ++frame) {
        engine.Frame(1.f / 60.f);
        // A new player's map opens with the chapter's story: read on through it.
        if (onMap < 0) TapCurrentDialog(engine);
        if (onMap < 0 && entry.Step()) {
          onMap = 0;
          if (options.scroll) EventManager::Broadcast(EvSetLocationScroll{*options.scroll});
        }
        // The callback, when given, decides the end and is handed 0, 1, 2 and so on. Otherwise
        // `frames` more frames are run: 0 ends on the opening frame, 2 ends two frames later. The
        // frame limit covers this wait as well as the way to the map.
        if (onMap >= 0 && (options.onMap ? options.onMap(onMap++) : onMap++ >= options.frames)) {
          code = 0;
          break;
        }
      }
      if (code != 0) {
        std::fprintf(stderr, "tilecase: the map of %s chapter %d did not open\n", options.caseName.c_str(),
                     options.chapter);
      } else {
        if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
        // Built inside the block because the pins are asked for through events, which need the
        // loaded scene. It is printed even when the screenshot failed.
        const std::string line = options.resultJson ? options.resultJson() : MapPinsJson(*caseId, options.chapter);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      }
    }
  }
  platform::Random::SetCurrent(previousRandom);
  return code;
}

int RunWindowed(const WindowOptions& options, std::ostream& err) {
  // Checked first, so that without a display no profile is opened or created.
  if (const std::string why = platform::GameWindow::NoDisplayReason(); !why.empty()) {
    err << "tilecase: " << why << " (run it with --headless)\n";
    return 1;
  }
  RegisterAppComponents();
  // An empty profile folder means the player's default one here, not a game in memory as in the
  // headless runs.
  RunContext context(options.profileDir.empty() ? platform::DefaultProfileDir() : options.profileDir,
                     options.dataDir, std::nullopt, std::nullopt, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  // A person is there to skip or close an ad and to answer a purchase sheet or a social dialog.
  context.Ads().SetPersonWatches(true);
  context.Store().SetPersonBuys(true);
  context.Social().SetPersonAnswers(true);
  // The application's frame settings: no vertical sync, its own frame rate.
  auto window = platform::GameWindow::Open("tilecase", platform::Screen::kDesignWidth,
                                           platform::Screen::kDesignHeight, false);
  if (!window) {
    err << "tilecase: the game window cannot be opened\n";
    return 1;
  }
  // Sound from the device when there is one; the game runs silently otherwise.
  const std::unique_ptr<platform::IAudioOutput> audio = platform::OpenAudioOutputOrSilence();
  // The output is declared outside the engine's block, so it outlives everything in the engine
  // that plays through it.
  platform::IAudioOutput* previousAudio = platform::IAudioOutput::SetCurrent(audio.get());
  platform::SteadyTimeSource clock;
  int code = 0;
  {
    platform::Engine engine(options.dataDir);
    engine.SetTimeSource(&clock);
    // Scenes built into the game load in a few frames; in the window a load takes long
    // enough for the loading screen to be seen.
    platform::SceneManager::SetOperationFrames(kWindowLoadFrames, kWindowUnloadFrames);
    platform::Presenter presenter(engine, &window->Renderer());
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      code = 1;
    } else {
      platform::LocalNotifications& device = context.Notifications();
      // An empty reason means that desktop notifications work; otherwise no desktop handler is set
      // and the log says why.
      if (const std::string why = platform::DesktopNotifier::UnavailableReason(); why.empty()) {
        device.SetDesktop([](const platform::StoredNotification& n) {
          if (!platform::DesktopNotifier::Post(n.title, n.text)) {
            platform::Log::Warning("Notifications: notify-send failed; " + n.title + " - " + n.text);
          }
        });
      } else {
        platform::Log::Info("Notifications: delivered ones are logged (" + why + ")");
      }
      platform::NotificationBanner banner(device);
      double lastPoll = clock.Seconds();
      while (window->PumpEvents(engine.Input())) {
        // Minimised or out of focus, the game is in the background.
        const bool background = window->Hidden() || !window->Focused();
        // Only a change is passed on. The game is paused before the device goes to the background,
        // so what it schedules on pausing is in place, and it resumes after the device is back.
        if (background != device.InBackground()) {
          if (background) engine.SetApplicationPaused(true);
          device.SetInBackground(background);
          if (!background) engine.SetApplicationPaused(false);
        }
        // Polled before the hidden check, so notifications keep coming while the window is out of
        // sight.
        device.Poll();
        const double now = clock.Seconds();
        // The banner moves by real elapsed time, including time spent hidden, where the headless
        // run uses a fixed step.
        banner.Advance(now - lastPoll);
        lastPoll = now;
        // Nothing runs while the window is out of sight.
        if (window->Hidden()) {
          window->WaitForEvents(100);
          continue;
        }
        // A window that is visible but out of focus still gets here: the game has been told it is
        // paused, yet its frames go on.
        engine.Tick();
        // Asked right after the tick, so quitting does not wait for another frame.
        if (engine.QuitRequested()) break;
        window->WaitForNextFrame(clock,
                                 platform::Time::FramesPerSecond(ApplicationController::kTargetFrameRate));
      }
    }
  }
  // The engine is gone by now, so nothing in it can still reach for the output about to be
  // destroyed.
  platform::IAudioOutput::SetCurrent(previousAudio);
  return code;
}

}  // namespace tc
