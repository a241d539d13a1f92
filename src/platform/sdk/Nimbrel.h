#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/sdk/SdkEvent.h"

namespace tc::platform {

// The publishing service's error record.
struct NimbrelErrorMessage {
  int32_t id = 0;
  std::string name;
  std::string message;
  nlohmann::json errorContext;
};

// The native part of the publishing service, reached by method name with JSON arguments.
// Answers come back later as messages (a method name and one text) handed to the sink.
class INimbrelNative {
 public:
  using MessageSink = std::function<void(std::string method, std::string payload)>;

  virtual ~INimbrelNative() = default;
  // The method's text result; empty when it has none.
  virtual std::string Call(std::string_view method, const nlohmann::json& args) = 0;

  void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

 protected:
  void SendMessage(std::string method, std::string payload = {}) {
    if (sink_) sink_(std::move(method), std::move(payload));
  }

 private:
  MessageSink sink_;
};

// The game's road to the publishing service: operations by name, callbacks raised from the
// service's messages. Messages are dispatched on the main thread as they arrive; one that
// arrives while another is being dispatched waits until that one is done.
class Nimbrel {
 public:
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
  };
  struct PrivacyPolicyCallbacksT {
    SdkEvent<bool> OnPrivacyPolicyStatus;
  };
  struct ServerTimeCallbacksT {
    SdkEvent<int64_t> OnServerTimeRequestSuccess;  // UTC milliseconds
    SdkEvent<const NimbrelErrorMessage&> OnServerTimeRequestFailed;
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
  PrivacyPolicyCallbacksT PrivacyPolicyCallbacks;
  ServerTimeCallbacksT ServerTimeCallbacks;

  // Starts the service; the outcome arrives through the callbacks.
  void Initialize();
  std::string GetConfigValue(std::string_view key);
  void RequestUserData();
  void ResetData();
  void RequestServerTime();
  bool IsLoggedIn();
  std::string GetPrivateGameState();
  void SetPrivateGameState(std::string_view text);

  // A message of the native part, addressed to the service's scene object.
  void ReceiveMessage(std::string method, std::string payload);

  // Drops every handler and every waiting message (tests).
  void Reset();

 private:
  Nimbrel() = default;
  std::string Call(std::string_view method, const nlohmann::json& args = nlohmann::json::array());
  void Dispatch(const std::string& method, const std::string& payload);

  static inline bool checkPrivacyPolicy_ = true;

  std::deque<std::pair<std::string, std::string>> pending_;
  bool dispatching_ = false;
};

// Stands in for the publishing service on this machine and answers at once: the
// configuration value "gameVariables" is the built-in configuration file, the saved record
// starts empty and lives in memory, privacy is accepted, nobody is logged in.
class NimbrelLocalService : public INimbrelNative {
 public:
  static constexpr const char* kConfigPath = "config/game_config.json";

  std::string Call(std::string_view method, const nlohmann::json& args) override;

 private:
  std::string privateGameState_;
};

}  // namespace tc::platform
