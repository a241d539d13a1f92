#include "app/Headless.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>

#include "app/AppComponents.h"
#include "app/ApplicationController.h"
#include "events/EventManager.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Random.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "app/HeadlessPlay.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TimeSource.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"

namespace tc {

namespace {

// A built-in scene's load in the window: about half a second at 60 frames a second.
constexpr int kWindowLoadFrames = 30;
constexpr int kWindowUnloadFrames = 6;

// What every run installs for its length: file preferences when it has a profile, the
// publishing service's stand-in (its store in the profile, or in memory), and the service as
// the game clocks' source of server time.
class RunContext {
 public:
  RunContext(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
             std::optional<int64_t> serverTimeMs, const ServiceOptions& services)
      : services_(services, dataDir, profileDir) {
    if (!services_.Error().empty()) {
      error_ = services_.Error();
      return;
    }
    if (!profileDir.empty()) {
      prefs_ = std::make_unique<platform::FilePreferences>(profileDir);
      previousPrefs_ = platform::IPreferences::SetCurrent(prefs_.get());
    }
    const std::string store = profileDir.empty()
                                  ? std::string(platform::NimbrelStore::kMemory)
                                  : (profileDir / platform::NimbrelLocalService::kDatabaseName).string();
    if (!service_.Open(store, dataDir.string(), &error_)) return;
    if (serverTimeMs) {
      service_.Behaviour().serverTimeOffsetMs =
          *serverTimeMs - platform::IDeviceClock::Current().UtcNowMs();
    }
    previousNative_ = platform::Nimbrel::SetNative(&service_);
    installed_ = true;
    previousTime_ = IServerTimeSource::SetCurrent(&serverTime_);
  }
  ~RunContext() {
    if (installed_) {
      IServerTimeSource::SetCurrent(previousTime_);
      platform::Nimbrel::SetNative(previousNative_);
    }
    if (prefs_) platform::IPreferences::SetCurrent(previousPrefs_);
  }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Empty when the run can go on; else why the profile cannot be used.
  const std::string& Error() const { return error_; }

 private:
  ServiceSetup services_;
  std::unique_ptr<platform::FilePreferences> prefs_;
  platform::IPreferences* previousPrefs_ = nullptr;
  platform::NimbrelLocalService service_;
  platform::INimbrelNative* previousNative_ = nullptr;
  bool installed_ = false;
  std::string error_;
  NimbrelServerTimeSource serverTime_;
  IServerTimeSource* previousTime_ = nullptr;
};

// The frame as a PNG picture, rendered in software at the portrait size.
bool WriteScreenshot(platform::Presenter& presenter, const std::filesystem::path& path) {
  auto renderer = platform::SdlRenderer::Offscreen(540, 960);
  if (!renderer) return false;
  presenter.SetRenderer(renderer.get());
  presenter.DrawNow();
  presenter.SetRenderer(nullptr);
  return renderer->SavePng(path.string());
}

}  // namespace

int RunHeadless(const HeadlessOptions& options) {
  RegisterAppComponents();
  RunContext context(options.profileDir, options.dataDir, options.serverTimeMs, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  platform::Random random(options.seed);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);

  bool reached = false;
  long frame = 0;
  static const char kKey = 0;
  if (options.untilMainMenu) {
    EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& ev) {
      if (reached || ev.name != "main_menu_opened") return;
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
    } else if (options.untilMap) {
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      code = RunUntilMap(engine, options, picture);
    } else if (options.playLevels > 0) {
      std::function<bool()> picture;
      if (!options.screenshot.empty()) {
        picture = [&] { return WriteScreenshot(presenter, options.screenshot); };
      }
      code = PlayLevels(engine, options, picture);
    } else {
      for (frame = 1; frame <= options.frames && !reached; ++frame) engine.Frame(1.f / 60.f);
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
    }
  }
  platform::Random::SetCurrent(previousRandom);
  if (options.untilMainMenu) {
    EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
    if (!reached && code == 0) {
      std::fprintf(stderr, "tilecase: the main menu did not open within %ld frames\n",
                   options.frames);
      code = 1;
    }
  }
  return code;
}

int RunWindowed(const WindowOptions& options, std::ostream& err) {
  if (const std::string why = platform::GameWindow::NoDisplayReason(); !why.empty()) {
    err << "tilecase: " << why << " (run it with --headless)\n";
    return 1;
  }
  RegisterAppComponents();
  RunContext context(options.profileDir.empty() ? platform::DefaultProfileDir() : options.profileDir,
                     options.dataDir, std::nullopt, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  // The application's frame settings: no vertical sync, its own frame rate.
  auto window = platform::GameWindow::Open("tilecase", platform::Screen::kDesignWidth,
                                           platform::Screen::kDesignHeight, false);
  if (!window) {
    err << "tilecase: the game window cannot be opened\n";
    return 1;
  }
  // Sound from the device when there is one; the game runs silently otherwise.
  const std::unique_ptr<platform::IAudioOutput> audio = platform::OpenAudioOutputOrSilence();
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
      while (window->PumpEvents(engine.Input())) {
        // Nothing runs while the window is out of sight.
        if (window->Hidden()) {
          window->WaitForEvents(100);
          continue;
        }
        engine.Tick();
        window->WaitForNextFrame(clock, ApplicationController::kTargetFrameRate);
      }
    }
  }
  platform::IAudioOutput::SetCurrent(previousAudio);
  return code;
}

}  // namespace tc
