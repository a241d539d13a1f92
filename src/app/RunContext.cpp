#include "app/RunContext.h"

#include "platform/engine/FilePreferences.h"
#include "platform/sdk/NimbrelStore.h"

namespace tc {

RunContext::RunContext(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                       std::optional<int64_t> serverTimeMs, std::optional<int64_t> deviceTimeMs) {
  if (deviceTimeMs) {
    const platform::IDeviceClock& base = platform::IDeviceClock::Current();
    const int64_t now = base.UtcNowMs();
    // The server does not follow the device's setting.
    if (!serverTimeMs) serverTimeMs = now;
    deviceClock_ = std::make_unique<platform::ShiftedDeviceClock>(base, *deviceTimeMs - now);
    previousClock_ = platform::IDeviceClock::SetCurrent(deviceClock_.get());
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

RunContext::~RunContext() {
  if (installed_) {
    IServerTimeSource::SetCurrent(previousTime_);
    platform::Nimbrel::SetNative(previousNative_);
  }
  if (prefs_) platform::IPreferences::SetCurrent(previousPrefs_);
  if (deviceClock_) platform::IDeviceClock::SetCurrent(previousClock_);
}

}  // namespace tc
