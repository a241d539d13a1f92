/*
 * Puts a run's local services together and swaps them in for the process-wide current ones,
 * remembering the pointer each replaced. The constructor works strictly in order, because later
 * steps read what earlier ones opened: clock and preferences first, then the service,
 * notifications, vendors and the social network. A step that fails leaves its reason in error_ and
 * ends the construction there, so callers look at Error() before going on. An empty profile
 * directory selects in-memory stores or empty paths throughout.
 */
#include "app/RunContext.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/sdk/DatabaseMove.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/services/GameServices.h"
#include "services/AvatarLoading.h"
#include "services/IAPSettings.h"

namespace tc {

// Nothing is thrown for a file that does not parse or a database that does not open: the steps
// below turn these into error_ and return early. installed_ becomes true only after every Open
// step has succeeded.
RunContext::RunContext(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                       std::optional<int64_t> serverTimeMs, std::optional<int64_t> deviceTimeMs,
                       const ServiceOptions& services)
    : services_(services, dataDir, profileDir) {
  if (!services_.Error().empty()) {
    error_ = services_.Error();
    return;
  }
  // With the base clock at 1,000,000 and deviceTimeMs 1,600,000, the shift is 600,000. When no
  // server time was asked for, it is pinned to 1,000,000 here, before the shifted clock becomes
  // the current one.
  if (deviceTimeMs) {
    const platform::IDeviceClock& base = platform::IDeviceClock::Current();
    const int64_t now = base.UtcNowMs();
    // The server does not follow the device's setting.
    if (!serverTimeMs) serverTimeMs = now;
    deviceShiftMs_ = *deviceTimeMs - now;
    deviceClock_ = std::make_unique<platform::ShiftedDeviceClock>(base, deviceShiftMs_);
    previousClock_ = platform::IDeviceClock::SetCurrent(deviceClock_.get());
  }
  if (!profileDir.empty()) {
    prefs_ = std::make_unique<platform::FilePreferences>(profileDir);
    previousPrefs_ = platform::IPreferences::SetCurrent(prefs_.get());
  }
  // Without a profile the service's store lives in memory and leaves nothing on disk.
  const std::string store = profileDir.empty()
                                ? std::string(platform::NimbrelStore::kMemory)
                                : (profileDir / platform::NimbrelLocalService::kDatabaseName).string();
  if (!service_.Open(store, dataDir.string(), &error_)) return;
  // The offset is taken against the current clock, which may be the shifted one by now. In the
  // example above it is 1,000,000 - 1,600,000 = -600,000, which cancels the device's shift, so the
  // server's time stays where it was.
  if (serverTimeMs) {
    service_.Behaviour().serverTimeOffsetMs =
        *serverTimeMs - platform::IDeviceClock::Current().UtcNowMs();
  }
  if (!OpenNotifications(profileDir, dataDir, services)) return;
  // Needs service_ open: it reads the service's catalogue and gives the service its payment check.
  if (!OpenVendors(profileDir, dataDir, services)) return;
  previousNotifications_ = platform::INotifications::SetCurrent(&notifications_);
  if (!OpenSocial(profileDir, dataDir, services)) return;
  previousNative_ = platform::Nimbrel::SetNative(&service_);
  installed_ = true;
  previousTime_ = IServerTimeSource::SetCurrent(&serverTime_);
}

// What is put back are the pointers saved at installation, so code that runs later does not reach
// members of this object.
RunContext::~RunContext() {
  if (installed_) {
    IServerTimeSource::SetCurrent(previousTime_);
    platform::Nimbrel::SetNative(previousNative_);
    platform::IStore::SetCurrent(previousStore_);
    platform::IAdMediation::SetCurrent(previousAds_);
    platform::SetSocialNetwork(previousSocial_);
    // The provider is a lambda that holds this, so it has to be cleared before the object goes.
    AvatarLoadingController::SetPictureBaseProvider({});
    platform::INotifications::SetCurrent(previousNotifications_);
  }
  // Preferences and clock are installed before the steps that can fail, so each is guarded by its
  // own pointer and not by installed_. This also covers a clock that AdvanceDeviceClock installed
  // later.
  if (prefs_) platform::IPreferences::SetCurrent(previousPrefs_);
  if (deviceClock_) platform::IDeviceClock::SetCurrent(previousClock_);
}

bool RunContext::OpenSocial(const std::filesystem::path& profileDir,
                            const std::filesystem::path& dataDir, const ServiceOptions& options) {
  // A services directory, when set, replaces the data directory's "services" folder for
  // social.json, and for pictures.json, which is looked for beside it.
  const std::filesystem::path file = platform::NimbrelLocalService::ServicesDir().empty()
                                         ? dataDir / "services/social.json"
                                         : std::filesystem::path(platform::NimbrelLocalService::ServicesDir()) /
                                               "social.json";
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // Without a file: one account and nobody else.
  if (in) {
    text << in.rdbuf();
  } else {
    text << R"({"accounts": [{"id": "1001", "name": "Player"}]})";
  }
  platform::SocialScript script;
  // Parse throws on bad input. Its message becomes the run's error, since a broken script must not
  // pass for the one-account default.
  try {
    script = platform::SocialScript::Parse(text.str(), file.string());
  } catch (const std::exception& e) {
    error_ = e.what();
    return false;
  }
  const std::filesystem::path shared =
      profileDir.empty() ? std::filesystem::path() : SharedSocialFolder(profileDir);
  // Runs before the social database and the leases are opened, because both are opened at their
  // new place.
  if (!shared.empty() && !MoveSharedFilesIn(shared)) return false;
  const std::string db =
      shared.empty() ? std::string(":memory:") : (shared / kSocialDatabase).string();
  if (!social_.Open(db, std::move(script), &error_)) return false;
  // The account is chosen after the script is loaded, since only an account the script lists can
  // be selected. An unknown one ends the run instead of falling back to another.
  if (!options.socialAccount.empty() && !social_.SetAccount(options.socialAccount)) {
    error_ = "--social-account: no account " + options.socialAccount + " in " + file.string();
    return false;
  }
  service_.SetDeviceName(options.device);
  // Leases sit beside the network, so the profiles side by side see who holds an account.
  if (!shared.empty() && !service_.OpenLeases((shared / kLeasesDatabase).string(), &error_)) {
    return false;
  }
  service_.SetSocialCheck([this](std::string_view token) { return social_.CheckToken(token); });
  previousSocial_ = platform::SetSocialNetwork(&social_);
  // Only the path is kept here. The file is read and the server started when PictureBase is first
  // called.
  picturesFile_ = file.parent_path() / "pictures.json";
  AvatarLoadingController::SetPictureBaseProvider([this] { return PictureBase(); });
  return true;
}

// A profile /games/p1 that is not the default gives /games, so /games/p2 gets the same folder; the
// default profile gives its own directory. The path is made absolute first because a bare relative
// name such as "p1" has no parent to return.
std::filesystem::path SharedSocialFolder(const std::filesystem::path& profileDir) {
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::weakly_canonical(std::filesystem::absolute(profileDir), ec);
  const std::filesystem::path home =
      std::filesystem::weakly_canonical(platform::DefaultProfileDir(), ec);
  return dir == home ? dir : dir.parent_path();
}

bool RunContext::MoveSharedFilesIn(const std::filesystem::path& folder) {
  // Only the default profile's files moved: they used to sit beside it, among other programs'.
  std::error_code ec;
  // For a folder other than the default profile's there is nothing to move, which counts as
  // success.
  if (folder != std::filesystem::weakly_canonical(platform::DefaultProfileDir(), ec)) return true;
  for (const char* name : {kSocialDatabase, kLeasesDatabase}) {
    std::string why;
    std::string note;
    // `why` explains a failure and ends the run. `note` accompanies a move that succeeded, so it
    // is only logged.
    if (!platform::MoveDatabaseFile(folder.parent_path() / name, folder / name, &why, &note)) {
      error_ = "the social files cannot move into " + folder.string() + ": " + why;
      return false;
    }
    if (!note.empty()) platform::Log::Warning("RunContext: " + note);
  }
  return true;
}

// Makes one attempt per run. A working server is kept in pictures_ and its address returned on
// later calls; after a failure picturesTried_ makes later calls return an empty string at once,
// without reading the file or logging again.
std::string RunContext::PictureBase() {
  if (pictures_) return pictures_->BaseUrl();
  if (picturesTried_) return {};
  picturesTried_ = true;
  platform::PictureScript script;
  // A missing file is no failure: the server then starts with a default script. A file that does
  // not parse is logged and leaves the run without pictures, but does not stop it.
  if (std::ifstream in(picturesFile_, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    try {
      script = platform::PictureScript::Parse(text.str(), picturesFile_.string());
    } catch (const std::exception& e) {
      platform::Log::Error(std::string("pictures: ") + e.what());
      return {};
    }
  }
  auto server = std::make_unique<platform::PictureServer>();
  if (!server->Start(std::move(script))) {
    platform::Log::Warning("pictures: the local picture server cannot listen; friends show the default picture");
    return {};
  }
  pictures_ = std::move(server);
  return pictures_->BaseUrl();
}

// Shifts add up: a clock already 600,000 ms ahead and moved on by 30,000 ends 630,000 ahead of its
// base.
void RunContext::AdvanceDeviceClock(int64_t ms) {
  deviceShiftMs_ += ms;
  // An installed clock is changed in place. Wrapping it again would overwrite previousClock_ with
  // this object's own clock, and the destructor could no longer restore the outside one.
  if (deviceClock_) {
    deviceClock_->SetShiftMs(deviceShiftMs_);
    return;
  }
  deviceClock_ = std::make_unique<platform::ShiftedDeviceClock>(platform::IDeviceClock::Current(),
                                                                deviceShiftMs_);
  previousClock_ = platform::IDeviceClock::SetCurrent(deviceClock_.get());
}

// A missing settings file leaves the defaults, while one that does not parse ends the run. The
// settings are applied before the notifications are opened.
bool RunContext::OpenNotifications(const std::filesystem::path& profileDir,
                                   const std::filesystem::path& dataDir,
                                   const ServiceOptions& services) {
  const std::filesystem::path settingsFile =
      services.servicesDir.empty() ? dataDir / platform::LocalNotifications::kSettingsPath
                                   : services.servicesDir / "notifications.json";
  if (std::ifstream in(settingsFile, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    try {
      notifications_.Configure(platform::LocalNotificationSettings::Parse(text.str(), settingsFile.string()));
    } catch (const std::exception& e) {
      error_ = e.what();
      return false;
    }
  }
  const std::filesystem::path file =
      profileDir.empty() ? std::filesystem::path() : profileDir / platform::LocalNotifications::kFileName;
  return notifications_.Open(file, &error_);
}

bool RunContext::OpenVendors(const std::filesystem::path& profileDir,
                             const std::filesystem::path& dataDir, const ServiceOptions& services) {
  // Reads one settings file into `out`. A file named by the caller as a replacement must be
  // readable, but the data directory's own file may be missing, which leaves `out` at its
  // defaults. A parse error fails in both cases.
  const auto read = [&](const char* relative, auto& out, auto parse,
                        const std::filesystem::path& replacement = {}) {
    const std::filesystem::path file = replacement.empty() ? dataDir / relative : replacement;
    std::ifstream in(file, std::ios::binary);
    if (!in && !replacement.empty()) {
      error_ = "cannot read " + replacement.string();
      return false;
    }
    if (!in) return true;  // no file: the defaults
    std::ostringstream text;
    text << in.rdbuf();
    try {
      out = parse(text.str(), relative);
    } catch (const std::exception& e) {
      error_ = e.what();
      return false;
    }
    return true;
  };
  platform::LocalStoreSettings storeSettings;
  platform::LocalAdSettings adSettings;
  if (!read(platform::LocalStore::kSettingsPath, storeSettings, platform::LocalStoreSettings::Parse,
            services.storeFile) ||
      !read(platform::LocalAdMediation::kSettingsPath, adSettings, platform::LocalAdSettings::Parse,
            services.adsFile)) {
    return false;
  }
  const std::string ledger = profileDir.empty()
                                 ? std::string(platform::StoreLedger::kMemory)
                                 : (profileDir / platform::LocalStore::kLedgerName).string();
  if (!store_.Open(ledger, std::move(storeSettings), &error_)) return false;
  // The service learns from the store's ledger which product a transaction paid for, so the ledger
  // is opened first.
  service_.SetPaymentCheck([this](std::string_view tx) { return store_.PaidProduct(tx); });
  // Every listed product must be sold and have a package, or a purchase of it is lost.
  IAPSettings iap;
  if (!read(IAPSettings::kDefaultPath, iap, IAPSettings::Parse)) return false;
  std::vector<std::string> sold;
  for (const auto& p : store_.Settings().products) sold.push_back(p.id);
  std::vector<std::string> packages;
  for (const auto& p : service_.Store().Catalogue().packages) packages.push_back(p.packageId);
  // Mismatches between the product list, the store and the service's packages are logged and do
  // not stop the run.
  for (const auto& problem : IapProductProblems(iap, sold, packages)) {
    platform::Log::Error("In-app products: " + problem);
  }
  ads_.Configure(adSettings);
  // Opened before the store and ads are swapped in, so a failure here leaves the current ones
  // untouched.
  if (!OpenGameServices(profileDir, dataDir)) return false;
  previousStore_ = platform::IStore::SetCurrent(&store_);
  previousAds_ = platform::IAdMediation::SetCurrent(&ads_);
  return true;
}

bool RunContext::OpenGameServices(const std::filesystem::path& profileDir,
                                  const std::filesystem::path& dataDir) {
  platform::GameServicesSettings settings;
  std::ifstream in(dataDir / platform::GameServices::kSettingsPath, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    try {
      settings = platform::GameServicesSettings::Parse(text.str(), platform::GameServices::kSettingsPath);
    } catch (const std::exception& e) {
      error_ = e.what();
      return false;
    }
  }
  // The instance is shared by the whole process and can outlive a run, so it is reset before this
  // run's settings and saved state go in.
  platform::GameServices& services = platform::GameServices::Instance();
  services.Reset();
  services.Configure(std::move(settings));
  return services.Open(profileDir.empty() ? std::filesystem::path()
                                          : profileDir / platform::GameServices::kStateName,
                       &error_);
}

}  // namespace tc
