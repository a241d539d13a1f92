#include "app/Headless.h"

#include <memory>

#include "app/AppComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

namespace tc {

int RunHeadless(const HeadlessOptions& options) {
  RegisterAppComponents();
  std::unique_ptr<platform::FilePreferences> prefs;
  platform::IPreferences* previous = nullptr;
  if (!options.profileDir.empty()) {
    prefs = std::make_unique<platform::FilePreferences>(options.profileDir);
    previous = platform::IPreferences::SetCurrent(prefs.get());
  }
  int code = 0;
  {
    platform::Engine engine(options.dataDir);
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      code = 1;
    } else {
      for (long i = 0; i < options.frames; ++i) engine.Frame(1.f / 60.f);
    }
  }
  if (prefs) platform::IPreferences::SetCurrent(previous);
  return code;
}

}  // namespace tc
