#include "app/Headless.h"

#include <cstdio>
#include <memory>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"

namespace tc {

int RunHeadless(const HeadlessOptions& options) {
  RegisterAppComponents();
  std::unique_ptr<platform::FilePreferences> prefs;
  platform::IPreferences* previous = nullptr;
  if (!options.profileDir.empty()) {
    prefs = std::make_unique<platform::FilePreferences>(options.profileDir);
    previous = platform::IPreferences::SetCurrent(prefs.get());
  }
  // The game clocks take their server time from the publishing service.
  NimbrelServerTimeSource serverTime;
  IServerTimeSource* previousTime = IServerTimeSource::SetCurrent(&serverTime);

  bool reached = false;
  long frame = 0;
  static const char kKey = 0;
  if (options.untilMainMenu) {
    EventManager::Subscribe<EvMilestoneAchieved>(
        &kKey, &kKey, [&](const EvMilestoneAchieved& ev) {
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
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      code = 1;
    } else {
      for (frame = 1; frame <= options.frames && !reached; ++frame) engine.Frame(1.f / 60.f);
    }
  }
  if (options.untilMainMenu) {
    EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
    if (!reached && code == 0) {
      std::fprintf(stderr, "tilecase: the main menu did not open within %ld frames\n",
                   options.frames);
      code = 1;
    }
  }
  IServerTimeSource::SetCurrent(previousTime);
  if (prefs) platform::IPreferences::SetCurrent(previous);
  return code;
}

}  // namespace tc
