#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/ServiceOptions.h"
#include "platform/ads/LocalAdMediation.h"
#include "platform/engine/DeviceClock.h"
#include "platform/http/PictureServer.h"
#include "platform/notify/LocalNotifications.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/social/LocalSocialNetwork.h"
#include "platform/store/LocalStore.h"
#include "services/NimbrelSdkServices.h"

namespace tc {

namespace platform {
class FilePreferences;
class IPreferences;
}

// The folder of the files every profile of this machine shares (the social network and the
// account leases): the default profile's own folder, the game's; for a profile given by name,
// the folder that holds it, so that profiles side by side reach each other.
std::filesystem::path SharedSocialFolder(const std::filesystem::path& profileDir);

// What every run installs for its length: file preferences when it has a profile, the
// publishing service's stand-in (its store in the profile, or in memory), the store and ads
// stand-ins, the service as the game clocks' source of server time, and the device clock moved
// to `deviceTimeMs` when given, with the other vendors' stand-ins as `services` asks.
// A moved device clock leaves the server's time where it is, unless `serverTimeMs` sets it.
class RunContext {
 public:
  RunContext(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
             std::optional<int64_t> serverTimeMs, std::optional<int64_t> deviceTimeMs = std::nullopt,
             const ServiceOptions& services = {});
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Empty when the run can go on; else why the profile cannot be used.
  const std::string& Error() const { return error_; }
  platform::NimbrelLocalService& Service() { return service_; }
  platform::LocalStore& Store() { return store_; }
  platform::LocalAdMediation& Ads() { return ads_; }
  platform::LocalSocialNetwork& Social() { return social_; }
  // The device's local notifications: in the profile folder, or in memory.
  platform::LocalNotifications& Notifications() { return notifications_; }
  // Moves the device clock on (time spent in the background while no frame runs).
  void AdvanceDeviceClock(int64_t ms);

 private:
  static constexpr const char* kSocialDatabase = "social.db";
  static constexpr const char* kLeasesDatabase = "accounts.db";

  // The default profile's shared files were written beside it once: they move into it, and
  // an error says why they could not.
  bool MoveSharedFilesIn(const std::filesystem::path& folder);
  // The store and the ads stand-ins from their data files; the store's ledger lives beside
  // the service's database, and the service grants a purchase only for an order it holds.
  bool OpenVendors(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                   const ServiceOptions& services);
  // The social network: accounts from social.json, its database in the shared folder.
  bool OpenSocial(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                  const ServiceOptions& options);
  // The game services' stand-in from its data file, its progress kept in the profile.
  // The picture server's address, started on first use; empty when it cannot run.
  std::string PictureBase();
  bool OpenGameServices(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir);
  bool OpenNotifications(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                         const ServiceOptions& services);

  ServiceSetup services_;
  std::unique_ptr<platform::ShiftedDeviceClock> deviceClock_;
  int64_t deviceShiftMs_ = 0;
  platform::IDeviceClock* previousClock_ = nullptr;
  std::unique_ptr<platform::FilePreferences> prefs_;
  platform::IPreferences* previousPrefs_ = nullptr;
  platform::NimbrelLocalService service_;
  platform::LocalStore store_;
  platform::LocalAdMediation ads_;
  platform::LocalSocialNetwork social_;
  platform::ISocialNetwork* previousSocial_ = nullptr;
  // The social network's picture endpoint, started when the first picture is asked for.
  std::unique_ptr<platform::PictureServer> pictures_;
  std::filesystem::path picturesFile_;
  bool picturesTried_ = false;
  platform::LocalNotifications notifications_;
  platform::INotifications* previousNotifications_ = nullptr;
  platform::IStore* previousStore_ = nullptr;
  platform::IAdMediation* previousAds_ = nullptr;
  platform::INimbrelNative* previousNative_ = nullptr;
  bool installed_ = false;
  std::string error_;
  NimbrelServerTimeSource serverTime_;
  IServerTimeSource* previousTime_ = nullptr;
};

}  // namespace tc
