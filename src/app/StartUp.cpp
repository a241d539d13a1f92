#include "app/StartUp.h"

#include "app/AppComponents.h"
#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"

namespace tc {

namespace {

// The gate opens within a few replies of the stand-in; this is far beyond.
constexpr int kGateFrames = 1200;
// Several reply delays of the stand-in, at a fixed step a frame.
constexpr int kSettleFrames = 30;

}  // namespace

bool RunStartUp(const std::filesystem::path& dataDir, const std::function<void()>& ready,
                const std::function<void()>& done) {
  RegisterAppComponents();
  platform::Engine engine(dataDir);
  if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) return false;
  auto open = [] {
    SyncNimbrelSdkInitilized gate;
    return EventManager::SyncBroadcast(gate).initialized;
  };
  int frame = 0;
  for (; frame < kGateFrames && !open(); ++frame) engine.Frame(1.f / 60.f);
  if (!open()) return false;
  if (ready) ready();
  for (int i = 0; i < kSettleFrames; ++i) engine.Frame(1.f / 60.f);
  if (done) done();
  return true;
}

}  // namespace tc
