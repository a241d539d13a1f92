#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/WeakRef.h"
#include "platform/sdk/AccountLeases.h"
#include "platform/sdk/NimbrelRecords.h"
#include "platform/sdk/SdkEvent.h"

namespace tc::platform {

// The publishing service's error record.
struct NimbrelErrorMessage {
  int32_t id = 0;
  std::string name;  // "NotEnoughCurrency", "UserDataError", ...
  std::string message;
  nlohmann::json errorContext;
};

// A generic response of the service.
struct NimbrelResponse {
  std::string name;
  std::string type;
  std::string action;
  std::string message;
};

struct PushNotificationRewardResponse : NimbrelResponse {
  std::string currencyName;
  int32_t currencyId = 0;
  int32_t reward = 0;
};

struct NimbrelAdFinishedResponse {
  std::string type;
  std::string reason;
  nlohmann::json reward;
  std::string network;
};

// One side of a profile merge; travels back to the service unchanged.
struct MergeConflictData {
  nlohmann::json json = nlohmann::json::object();
};

struct OtherUsersGameStateData {
  std::map<std::string, std::string> data;  // user id -> that user's public game state
  std::string provider;
};

struct PlayerDataUpdatedData {
  std::string reason;
  int32_t bundleId = 0;
  std::vector<PlayerItem> items;
  std::vector<PlayerCurrency> currencies;
  std::string transactionId;
};

// The native part of the publishing service, reached by method name with JSON arguments.
// Answers come back later as messages (a method name and one text).
class INimbrelNative {
 public:
  // delayMs < 0: delivered now; otherwise queued and handed out between frames once the
  // delay has passed.
  using MessageSink = std::function<void(std::string method, std::string payload, int64_t delayMs)>;

  virtual ~INimbrelNative() = default;
  // The method's text result; empty when it has none.
  virtual std::string Call(std::string_view method, const nlohmann::json& args) = 0;

  void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

 protected:
  // A message delivered at once (a test double playing the engine's delivery).
  void SendMessage(std::string method, std::string payload = {}) {
    if (sink_) sink_(std::move(method), std::move(payload), -1);
  }
  // A reply: queued, handed out between frames after the delay.
  void PostMessage(std::string method, std::string payload = {}, int64_t delayMs = 0) {
    if (sink_) sink_(std::move(method), std::move(payload), delayMs < 0 ? 0 : delayMs);
  }

 private:
  MessageSink sink_;
};

class Nimbrel;

// Wallet currencies as the last player-data message left them.
class WalletHelper {
 public:
  using Callback = std::function<void(bool ok)>;
  std::vector<PlayerCurrency> currencies;

  // currentBalance of the first currency with that id; -1 without one.
  int32_t GetCurrencyBalance(int32_t currencyId) const;
  void Add(int32_t currencyId, int32_t amount, std::string_view reason, std::string_view location,
           std::string_view reasonDetails, std::string_view transactionId,
           Callback callbackOrNull = nullptr);
  void Subtract(int32_t currencyId, int32_t amount, std::string_view reason,
                std::string_view location, std::string_view reasonDetails,
                std::string_view transactionId, Callback callbackOrNull = nullptr);
};

class InventoryHelper {
 public:
  using Callback = std::function<void(bool ok)>;
  std::vector<PlayerItem> items;
  std::vector<PlayerItem> uniqueItems;

  // amount of the first item with that id; -1 without one.
  int32_t GetItemAmount(int32_t itemId) const;
  void Add(int32_t itemId, int32_t amount, std::string_view reason, std::string_view location,
           std::string_view reasonDetails, std::string_view transactionId,
           Callback callbackOrNull = nullptr);
  void Subtract(int32_t itemId, int32_t amount, std::string_view reason, std::string_view location,
                std::string_view reasonDetails, std::string_view transactionId,
                Callback callbackOrNull = nullptr);
};

class PlayerDataHelper {
 public:
  WalletHelper Wallet;
  InventoryHelper Inventory;

  void BuyBundle(int32_t bundleId, std::string_view reason, std::string_view location,
                 std::string_view reasonDetails, std::string_view transactionId,
                 const nlohmann::json* perkItemsOrNull = nullptr,
                 WalletHelper::Callback callbackOrNull = nullptr);
};

class NimbrelGameDataHelper {
 public:
  std::vector<Currency> Currencies;
  std::vector<Item> Items;
  std::vector<Bundle> Bundles;
  platform::Shop Shop;

  const Currency* GetCurrency(std::string_view name) const;
  const Item* GetItem(std::string_view name) const;
  const Bundle* GetBundle(int32_t id) const;
};

class PackagesHelper {
 public:
  std::vector<Package> Packages;
  const Package* GetPackageByPackageId(std::string_view packageId) const;
};

class PromotionsHelper {
 public:
  std::vector<Promotion> Promotions;
  const Promotion* GetBundlePromotion(int32_t bundleId) const;
  // Null when no package has that id, even if a promotion names it.
  const Promotion* GetPackagePromotion(const PackagesHelper& packages,
                                       std::string_view packageId) const;
};

// A tracking event: made by a factory, given parameters, sent with Track.
class NimbrelTracking {
 public:
  static NimbrelTracking CustomEvent(std::string name);
  static NimbrelTracking LevelStart(std::string level);
  static NimbrelTracking MilestoneAchieved(std::string name);
  static NimbrelTracking IAPPurchased(std::string skuId, std::string transactionId);
  static NimbrelTracking IAPRestored(std::string skuId, std::string originalTransactionId,
                                     std::string originalPurchaseDate);
  static NimbrelTracking IAPFailed(std::string skuId, std::string errorDescription);

  NimbrelTracking& AddCustomParameter(const std::string& key, nlohmann::json value);
  // Adds "token" unless it is empty.
  NimbrelTracking& AddToken(const std::string& token);
  void Track() const;

  const std::string& Name() const { return name_; }
  const nlohmann::json& Parameters() const { return parameters_; }

 private:
  explicit NimbrelTracking(std::string name) : name_(std::move(name)) {}
  std::string name_;
  nlohmann::json parameters_ = nlohmann::json::object();
};

// The facade's JSON conversions: failures are logged and thrown.
struct JsonHelper {
  template <class T>
  static std::string getJSONFromObject(T& object) {
    return ToJson(object).dump();
  }
  template <class T>
  static T getObjectFromJson(std::string_view text) {
    T value{};
    try {
      FromJson(ParseJson(text, "json"), value, "json");
    } catch (const std::exception& e) {
      LogFailure(e.what());
      throw;
    }
    return value;
  }
  static void LogFailure(std::string_view what);
};

// The game's road to the publishing service: operations by name, callbacks raised from the
// service's messages. A message is dispatched on the main thread; one that arrives while
// another is being dispatched waits until that one is done. Replies that the service posts
// are handed out between frames (an Update hook of the current engine), after their delay.
class Nimbrel {
 public:
  using StateCallback = std::function<void(bool ok)>;

  struct InitializationCallbacksT {
    SdkEvent<> OnInitializationCompleted;
  };
  struct ConfigCallbacksT {
    SdkEvent<> OnConfigUpdated;
    SdkEvent<const NimbrelErrorMessage&> OnConfigError;
  };
  struct GameDataCallbacksT {
    SdkEvent<> OnNimbrelGameDataAvailable;
    SdkEvent<const NimbrelErrorMessage&> OnNimbrelGameDataError;
  };
  struct UserDataCallbacksT {
    SdkEvent<> OnUserDataAvailable;
    SdkEvent<const NimbrelErrorMessage&> OnUserDataError;
    SdkEvent<> OnUserDataSyncError;
    SdkEvent<> OnUserDataLockError;
    SdkEvent<const MergeConflictData&, const MergeConflictData&> OnUserDataMergeConflict;
    SdkEvent<> OnUserDataMergeSuccessful;
    // merge data and merge type; null texts when absent
    SdkEvent<const std::optional<std::string>&, const std::optional<std::string>&>
        OnUserDataMergeFailed;
    SdkEvent<const std::string&, const PlayerDataUpdatedData&> OnPlayerDataUpdated;
    SdkEvent<const OtherUsersGameStateData&> OnOtherUsersGameStateDataLoaded;
  };
  struct SocialLoginCallbacksT {
    // resetData, socialProvider, socialId, isGuest
    SdkEvent<bool, const std::optional<std::string>&, const std::optional<std::string>&, bool>
        OnLoginSuccessful;
    SdkEvent<const NimbrelErrorMessage&> OnLoginFailed;
    SdkEvent<> OnLogoutSuccessful;
    SdkEvent<const NimbrelErrorMessage&> OnAuthenticationError;
  };
  struct PrivacyPolicyCallbacksT {
    SdkEvent<bool> OnPrivacyPolicyStatus;
    // The service's consent page is up and waits for the player.
    SdkEvent<> OnPrivacyPolicyAsked;
  };
  struct ServerTimeCallbacksT {
    SdkEvent<int64_t> OnServerTimeRequestSuccess;  // UTC milliseconds
    SdkEvent<const NimbrelErrorMessage&> OnServerTimeRequestFailed;
  };
  struct PackagesCallbacksT {
    SdkEvent<> OnPackagesAvailable;
    SdkEvent<> OnPackagesNotAvailable;
  };
  struct LocalizationCallbacksT {
    SdkEvent<const std::string&, bool> OnLocalizationAvailable;
  };
  struct SplashScreenCallbacksT {
    SdkEvent<> OnSplashScreenOpen;
    SdkEvent<> OnSplashScreenAvailable;
    SdkEvent<> OnSplashScreenNotAvailable;
    SdkEvent<> OnSplashScreenClosed;
    SdkEvent<> OnSplashScreenOpenShop;
    SdkEvent<const std::string&> OnSplashScreenData;
    SdkEvent<const NimbrelErrorMessage&> OnSplashScreenError;
  };
  struct DailyBonusCallbacksT {
    SdkEvent<> OnDailyBonusOpen;
    SdkEvent<> OnDailyBonusAvailable;
    SdkEvent<> OnDailyBonusNotAvailable;
    SdkEvent<> OnDailyBonusClosed;
    SdkEvent<const std::string&> OnDailyBonusReward;
    SdkEvent<const NimbrelErrorMessage&> OnDailyBonusError;
  };
  struct IAPValidationCallbacksT {
    SdkEvent<const std::string&, const std::string&> OnIAPRequestPurchase;  // skuId, campaign
  };
  struct AdvertisementCallbacksT {
    SdkEvent<const PushNotificationRewardResponse&> OnReward;
    SdkEvent<EnumAdType> OnAdStarted;
    SdkEvent<const NimbrelAdFinishedResponse&> OnAdFinished;
  };

  static Nimbrel& Instance();
  // Installs a native part (null: the built-in stand-in) and returns the previous.
  static INimbrelNative* SetNative(INimbrelNative* native);

  // Whether the service runs its own privacy-policy consent on this platform (a setting of
  // the service's scene component); while false, privacy counts as accepted.
  static bool CheckPrivacyPolicy() { return checkPrivacyPolicy_; }
  static void SetCheckPrivacyPolicy(bool check) { checkPrivacyPolicy_ = check; }

  InitializationCallbacksT InitializationCallbacks;
  ConfigCallbacksT ConfigCallbacks;
  GameDataCallbacksT GameDataCallbacks;
  UserDataCallbacksT UserDataCallbacks;
  SocialLoginCallbacksT SocialLoginCallbacks;
  PrivacyPolicyCallbacksT PrivacyPolicyCallbacks;
  ServerTimeCallbacksT ServerTimeCallbacks;
  PackagesCallbacksT PackagesCallbacks;
  LocalizationCallbacksT LocalizationCallbacks;
  SplashScreenCallbacksT SplashScreenCallbacks;
  DailyBonusCallbacksT DailyBonusCallbacks;
  IAPValidationCallbacksT IAPValidationCallbacks;
  AdvertisementCallbacksT AdvertisementCallbacks;
  SdkEvent<const NimbrelResponse&> OnNimbrelEvent;

  // Data the service has delivered.
  NimbrelGameDataHelper GameDataObject;
  PlayerDataHelper PlayerDataObject;
  PackagesHelper PackagesObject;
  PromotionsHelper PromotionsObject;

  // Start-up and privacy.
  void Initialize();
  void ShowPrivacyPolicySettings();
  // Configuration.
  std::string GetConfigValue(std::string_view key);
  // User data and game states.
  void RequestUserData();
  void UpdatePlayerData();
  std::string GetPrivateGameState();
  void SetPrivateGameState(std::string_view text);
  // The same with word of the outcome: true once the service has stored the text, false when
  // it refused it.
  void SetPrivateGameState(std::string_view text, StateCallback callback);
  // Keeps the stored private game state under another name, so that a text the game cannot
  // read is never written over; the private game state is then empty.
  void SetAsidePrivateGameState();
  void SetPublicGameState(std::string_view text);
  void GetOtherUsersGameState(std::string_view provider, const std::vector<std::string>& userIds);
  void MergeUserData(std::string_view mergeData, std::string_view mergeType);
  void ResetData();
  void ResetPlayerData();
  // The distinct transaction ids of the account's balance changes that begin with `prefix`,
  // oldest first: what the service holds as done.
  std::vector<std::string> GetTransactionIds(std::string_view prefix);
  // The service's error while a callback hears of a refusal ("StorageError" when its storage
  // refused the write; the message then names the file).
  const NimbrelErrorMessage& Refusal() const { return refusal_; }
  // Identity and social login.
  bool IsLoggedIn();
  std::string GetNimbrelUserId();
  std::string GetDeviceId();
  std::string GetUserProvider();
  void UserLogin(std::string_view socialId, std::string_view provider, std::string_view token,
                 const nlohmann::json* validationDataOrNull);
  void UserLogout(bool global);
  // Packages, splash screens, daily bonus.
  std::string GetAllPackages();
  void RequestSplashScreen(std::string_view type);
  void RequestDailyBonus();
  void ShowDailyBonus();
  // Server time, texts, ads.
  void RequestServerTime();
  void RequestLocalization(std::string_view locale, bool fallbackToDefault);
  std::string GetLocalization(std::string_view key, std::string_view defaultText);
  std::string GetLocalization(std::string_view key, std::string_view defaultText,
                              const std::vector<std::string>& arguments);
  bool IsAdAvailable(EnumAdType) const { return true; }

  // A message of the native part, addressed to the service's scene object: dispatched now.
  void ReceiveMessage(std::string method, std::string payload);
  // A reply to hand out between frames once `delayMs` of frame time has passed.
  void PostMessage(std::string method, std::string payload, int64_t delayMs);
  // Advances the reply clock and dispatches what is due (the frame hook; tests call it).
  void DeliverDue(int64_t elapsedMs);
  size_t PendingReplies() const { return replies_.size(); }

  // Drops every handler, every waiting message and every delivered datum (tests).
  void Reset();

 private:
  friend class WalletHelper;
  friend class InventoryHelper;
  friend class PlayerDataHelper;
  friend class NimbrelTracking;

  struct Reply {
    int64_t dueMs;
    uint64_t seq;
    std::string method;
    std::string payload;
  };

  Nimbrel() = default;
  std::string Call(std::string_view method, const nlohmann::json& args = nlohmann::json::array());
  void Dispatch(const std::string& method, const std::string& payload);
  void EnsureHook();
  // A callback id for a transaction's outcome; null json without a callback.
  nlohmann::json RegisterCallback(StateCallback callback);
  bool RunRegistered(const nlohmann::json& j, bool ok);

  static inline bool checkPrivacyPolicy_ = true;

  std::deque<std::pair<std::string, std::string>> pending_;
  bool dispatching_ = false;
  std::deque<Reply> replies_;
  int64_t replyClockMs_ = 0;
  uint64_t replySeq_ = 0;
  uint64_t hookedEngine_ = 0;
  int nextCallbackId_ = 1;
  std::map<std::string, StateCallback> callbacks_;
  NimbrelErrorMessage refusal_;
};

// Settings of the local stand-in, from data/service/behaviour.json; tests switch faults on.
struct ServiceBehaviour {
  int64_t replyDelayMs = 30;
  int64_t serverTimeOffsetMs = 0;  // server time = device clock + this
  bool dropReplies = false;        // every reply is lost
  std::vector<std::string> failingMethods;  // these answer with an error message
  bool syncErrorOnRequestUserData = false;
  bool lockErrorOnRequestUserData = false;
  bool refuseWrites = false;  // game-state writes are refused
  // After this many changes of the store every one fails as on a disk that gives out (a
  // disk I/O error); below 0 never.
  int64_t failWritesAfter = -1;
  // How long a device holds a linked account after its last login, start or write.
  int64_t leaseMs = 300000;
  // Profiles the server holds for social ids: what a login with that id meets.
  struct SocialProfile {
    std::string socialId;
    std::string privateGameState;  // the server's saved record
    std::string publicGameState;   // what friends read
    std::string onLogin = "resetData";  // "resetData" or "merge"
    std::string lockedByDevice;    // another device holds the account while its lease runs
    int64_t leaseUntilMs = 0;

    void Serialize(Archive& a) {
      a.Field("socialId", socialId).Field("privateGameState", privateGameState).Field("publicGameState", publicGameState);
      a.Field("onLogin", onLogin).Field("lockedByDevice", lockedByDevice);
      a.Field("leaseUntilMs", leaseUntilMs);
    }
  };
  std::vector<SocialProfile> socialProfiles;
  const SocialProfile* FindSocialProfile(std::string_view id) const {
    for (const auto& p : socialProfiles) {
      if (p.socialId == id) return &p;
    }
    return nullptr;
  }

  void Serialize(Archive& a) {
    a.Field("replyDelayMs", replyDelayMs).Field("serverTimeOffsetMs", serverTimeOffsetMs);
    a.Field("dropReplies", dropReplies).Field("failingMethods", failingMethods);
    a.Field("syncErrorOnRequestUserData", syncErrorOnRequestUserData);
    a.Field("lockErrorOnRequestUserData", lockErrorOnRequestUserData);
    a.Field("refuseWrites", refuseWrites).Field("socialProfiles", socialProfiles);
    a.Field("leaseMs", leaseMs).Field("failWritesAfter", failWritesAfter);
  }
};

// One scripted answer of the stand-in to a splash-screen or daily-bonus request.
struct ScreenAnswer {
  // "NotAvailable", "Error", "NoAnswer" or "Screen".
  std::string answer = "NotAvailable";
  int64_t delayMs = 100;   // until the answer (or the screen's opening)
  int64_t screenMs = 500;  // how long the screen stays up before its action
  // Splash screens: "close", "openShop" or "buy" (then closes); the bonus always closes.
  std::string action = "close";
  // A splash screen that is the service's own advertisement: it reports the ad's start when it
  // opens and its finish when it ends.
  bool ad = false;
  std::string productId;
  std::string errorName = "ServiceError";
  // The bonus: the day's reward on the wallet (currency name and amount).
  std::string rewardCurrency = "Coins";
  int32_t rewardAmount = 0;
};

// What the stand-in scripts beyond its store, from data/services/publishing.json: each request
// takes the next answer of its list, the last one repeating.
struct PublishingScript {
  int64_t localizationDelayMs = 100;
  // "Accepted": the privacy policy counts as accepted at once; "Screen": the service's consent
  // page waits for the player's accept or decline.
  std::string privacyPolicy = "Accepted";
  std::vector<ScreenAnswer> splashScreen;
  std::vector<ScreenAnswer> dailyBonus;

  // Reads the script; throws naming the file and the field when it is malformed.
  static PublishingScript Parse(std::string_view text, std::string_view file);
};

class NimbrelStore;
class GameObject;
struct ServiceCatalogue;

// Stands in for the publishing service on this machine, keeping its state in an SQLite store
// (a file of the profile, or memory). It never answers inside a call: every reply is posted and
// reaches the game between frames after the behaviour's delay. The configuration value
// "gameVariables" is the built-in configuration file; privacy is accepted; nobody is logged in
// to a social network.
class NimbrelLocalService : public INimbrelNative {
 public:
  static constexpr const char* kConfigPath = "config/game_config.json";
  static constexpr const char* kCataloguePath = "service/catalogue.json";
  static constexpr const char* kBehaviourPath = "service/behaviour.json";
  static constexpr const char* kDatabaseName = "service.db";
  static constexpr const char* kPublishingPath = "services/publishing.json";
  static constexpr const char* kTextsFolder = "texts/";

  // Where the stand-ins' behaviour files live; empty: data/services (--services DIR).
  static void SetServicesDir(std::string dir);
  static const std::string& ServicesDir();

  NimbrelLocalService();
  ~NimbrelLocalService() override;

  // Opens the store at `path` (":memory:" keeps it in memory) with the catalogue and the
  // behaviour read from the data directory; false with `error` set when it cannot.
  bool Open(const std::string& path, const std::string& dataDir, std::string* error);
  // The same with the catalogue and behaviour given (tests).
  bool Open(const std::string& path, const ServiceCatalogue& catalogue, std::string* error);
  bool IsOpen() const;

  ServiceBehaviour& Behaviour() { return behaviour_; }
  // Read from the behaviour file on first use.
  PublishingScript& Script() {
    LoadScript();
    return script_;
  }
  // The texts of a locale, as the service's text store holds them (tests give their own).
  void SetTexts(std::string locale, std::map<std::string, std::string> texts);
  const std::string& TextsLocale() const { return textsLocale_; }
  NimbrelStore& Store() { return *store_; }

  // The product a store transaction paid for, as the store's ledger holds it; empty when it
  // holds no paid order of that id.
  using PaymentCheck = std::function<std::optional<std::string>(std::string_view transactionId)>;
  // Purchase grants (reason "IAP") are taken only for paid orders, for the package of the
  // order's product; without a check none is taken.
  void SetPaymentCheck(PaymentCheck check) { paymentCheck_ = std::move(check); }
  // The social network's word on a login token: the user id it belongs to, empty when unknown
  // or expired. Without a check every social login fails.
  using SocialCheck = std::function<std::string(std::string_view token)>;
  void SetSocialCheck(SocialCheck check) { socialCheck_ = std::move(check); }
  // This device's name, for account leases (--device); without one the store's device id.
  void SetDeviceName(std::string name) { deviceName_ = std::move(name); }
  // Where the leases of linked accounts are kept, shared by the devices of one machine; in
  // memory until set.
  bool OpenLeases(const std::string& path, std::string* error) { return leases_.Open(path, error); }
  AccountLeases& Leases();
  // The social id the account is linked to; empty for a guest.
  std::string LinkedSocialId();

  std::string Call(std::string_view method, const nlohmann::json& args) override;

 private:
  bool EnsureOpen();
  void Reply(std::string method, std::string payload = {});
  void ReplyError(const std::string& method, const std::string& name, const std::string& message,
                  const nlohmann::json& callbackId);
  nlohmann::json UserDataJson();
  void ReplyPlayerData(const std::string& reason, int32_t bundleId,
                       const std::string& transactionId, const nlohmann::json& callbackId);

  // Empty when the add may go on; else why it is refused.
  std::string CheckPurchaseAdd(bool currency, int32_t id, int64_t amount,
                               const std::string& transactionId);

  bool LoadTexts(const std::string& locale);
  void LoadScript();
  // Reads the script from `file`; a missing file leaves the defaults, one that does not read
  // is an error.
  bool ReadScript(const std::string& file, std::string* error);
  void AnswerSplashScreen();
  // The consent page (false when it cannot be drawn); its answer is the privacy status.
  bool DrawPrivacyScreen();
  void AnswerDailyBonus(bool show);
  // The text of the service's own text store in the current locale.
  std::string StandInText(const std::string& key, const std::string& fallback);
  // Draws the service's page over the game, hidden for `openAfterS`; false when it cannot be
  // drawn (no engine or no page), and the answers then go by their timers alone.
  bool DrawScreen(double openAfterS, double closeAfterS, const std::string& title,
                  const std::string& message, const std::string& action, const std::string& close,
                  std::function<void()> onOpen, std::function<void(bool takeOffer)> onEnd);
  void CloseScreen();
  const ScreenAnswer& NextAnswer(std::vector<ScreenAnswer>& list, size_t& index) const;

  void UserLogin(const nlohmann::json& args);
  void MergeUserData(const nlohmann::json& args);
  const std::string& DeviceName();
  int64_t ServerNowMs() const;
  // The device holding the account's lease when it is another than this one; else empty.
  std::string HeldElsewhere(const std::string& socialId);
  void TakeLease(const std::string& socialId);

  ServiceBehaviour behaviour_;
  PaymentCheck paymentCheck_;
  SocialCheck socialCheck_;
  std::string deviceName_;
  AccountLeases leases_;
  // The candidates issued for the conflict now pending, and the social id it links.
  std::optional<nlohmann::json> mergeLocal_;
  std::optional<nlohmann::json> mergeRemote_;
  std::string mergeSocialId_;
  PublishingScript script_;
  bool scriptLoaded_ = false;
  size_t splashIndex_ = 0;
  size_t bonusIndex_ = 0;
  ScreenAnswer bonusShown_;
  WeakRef<GameObject> screen_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string textsLocale_;
  bool triedDefaultTexts_ = false;
  std::map<std::string, std::string> texts_;
  std::unique_ptr<NimbrelStore> store_;
  bool triedDefault_ = false;
};

}  // namespace tc::platform
