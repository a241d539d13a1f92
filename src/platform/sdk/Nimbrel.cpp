#include "platform/sdk/Nimbrel.h"

#include <charconv>
#include <exception>

#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

using nlohmann::json;

NimbrelLocalService& BuiltInNative() {
  static NimbrelLocalService service;
  return service;
}

INimbrelNative* installedNative = nullptr;

INimbrelNative& CurrentNative() {
  INimbrelNative& native = installedNative ? *installedNative : BuiltInNative();
  return native;
}

void WireSink(INimbrelNative& native) {
  native.SetMessageSink([](std::string method, std::string payload) {
    Nimbrel::Instance().ReceiveMessage(std::move(method), std::move(payload));
  });
}

NimbrelErrorMessage ParseError(const std::string& payload) {
  const json j = ParseJson(payload, "an error record");
  NimbrelErrorMessage e;
  if (!j.is_object()) throw std::runtime_error("an error record must be a JSON object");
  if (const auto it = j.find("id"); it != j.end() && it->is_number_integer()) {
    if (const std::string why = ToNumber(*it, e.id); !why.empty()) {
      throw std::runtime_error("an error record's id: " + why);
    }
  }
  if (const auto it = j.find("name"); it != j.end() && it->is_string()) e.name = it->get<std::string>();
  if (const auto it = j.find("message"); it != j.end() && it->is_string()) {
    e.message = it->get<std::string>();
  }
  if (const auto it = j.find("errorContext"); it != j.end()) e.errorContext = *it;
  return e;
}

}  // namespace

Nimbrel& Nimbrel::Instance() {
  static Nimbrel* instance = [] {
    auto* made = new Nimbrel();  // lives for the whole process, like the service's plugin
    WireSink(BuiltInNative());
    return made;
  }();
  return *instance;
}

INimbrelNative* Nimbrel::SetNative(INimbrelNative* native) {
  Instance();
  INimbrelNative* previous = installedNative;
  installedNative = native;
  WireSink(CurrentNative());
  return previous;
}

std::string Nimbrel::Call(std::string_view method, const json& args) {
  return CurrentNative().Call(method, args);
}

void Nimbrel::Initialize() { Call("initialize", json::array({CheckPrivacyPolicy()})); }

std::string Nimbrel::GetConfigValue(std::string_view key) {
  return Call("getConfigValue", json::array({key}));
}

void Nimbrel::RequestUserData() { Call("requestUserData"); }
void Nimbrel::ResetData() { Call("resetData"); }
void Nimbrel::RequestServerTime() { Call("requestServerTime"); }
bool Nimbrel::IsLoggedIn() { return Call("isLoggedIn") == "true"; }
std::string Nimbrel::GetPrivateGameState() { return Call("getPrivateGameState"); }
void Nimbrel::SetPrivateGameState(std::string_view text) {
  Call("setPrivateGameState", json::array({text}));
}

void Nimbrel::ReceiveMessage(std::string method, std::string payload) {
  pending_.emplace_back(std::move(method), std::move(payload));
  if (dispatching_) return;
  dispatching_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};
  while (!pending_.empty()) {
    auto [m, p] = std::move(pending_.front());
    pending_.pop_front();
    try {
      Dispatch(m, p);
    } catch (const json::exception& e) {
      // A payload that does not parse is lost for every handler.
      Log::Error("Nimbrel: message " + m + " could not be read: " + e.what());
    } catch (const std::runtime_error& e) {
      Log::Error("Nimbrel: message " + m + " could not be read: " + e.what());
    }
  }
}

void Nimbrel::Dispatch(const std::string& method, const std::string& payload) {
  if (method == "InitializationCompleted") {
    InitializationCallbacks.OnInitializationCompleted.Raise();
  } else if (method == "ConfigUpdated") {
    ConfigCallbacks.OnConfigUpdated.Raise();
  } else if (method == "ConfigError") {
    ConfigCallbacks.OnConfigError.Raise(ParseError(payload));
  } else if (method == "NimbrelGameDataAvailable") {
    GameDataCallbacks.OnNimbrelGameDataAvailable.Raise();
  } else if (method == "NimbrelGameDataError") {
    GameDataCallbacks.OnNimbrelGameDataError.Raise(ParseError(payload));
  } else if (method == "UserDataAvailable") {
    UserDataCallbacks.OnUserDataAvailable.Raise();
  } else if (method == "UserDataError") {
    const json j = ParseJson(payload, "a user data error");
    UserDataCallbacks.OnUserDataError.Raise(
        ParseError(j.is_object() && j.contains("error") ? j["error"].dump() : "{}"));
  } else if (method == "UserDataSyncError") {
    UserDataCallbacks.OnUserDataSyncError.Raise();
  } else if (method == "UserDataLockError") {
    UserDataCallbacks.OnUserDataLockError.Raise();
  } else if (method == "PrivacyPolicyStatus") {
    PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Raise(payload == "true");
  } else if (method == "ServerTimeRequestSuccess") {
    int64_t ms = 0;
    const auto [end, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), ms);
    if (ec != std::errc() || end != payload.data() + payload.size()) {
      throw std::runtime_error("not a whole number of milliseconds: " + payload);
    }
    ServerTimeCallbacks.OnServerTimeRequestSuccess.Raise(ms);
  } else if (method == "ServerTimeRequestFailed") {
    ServerTimeCallbacks.OnServerTimeRequestFailed.Raise(ParseError(payload));
  } else {
    Log::Warning("Nimbrel: unknown message " + method);
  }
}

void Nimbrel::Reset() {
  InitializationCallbacks = {};
  ConfigCallbacks = {};
  GameDataCallbacks = {};
  UserDataCallbacks = {};
  PrivacyPolicyCallbacks = {};
  ServerTimeCallbacks = {};
  pending_.clear();
}

std::string NimbrelLocalService::Call(std::string_view method, const json& args) {
  if (method == "initialize") {
    const bool askPrivacy = args.is_array() && !args.empty() && args[0].is_boolean() &&
                            args[0].get<bool>();
    if (askPrivacy) SendMessage("PrivacyPolicyStatus", "true");
    SendMessage("InitializationCompleted");
    SendMessage("ConfigUpdated");
    SendMessage("NimbrelGameDataAvailable", "{}");
    SendMessage("UserDataAvailable", "{}");
    return {};
  }
  if (method == "getConfigValue") {
    if (!args.is_array() || args.empty() || args[0] != "gameVariables") return {};
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return {};
    std::string error;
    if (auto text = engine->ReadData(kConfigPath, &error)) return *text;
    Log::Error(error);
    return {};
  }
  if (method == "requestUserData") {
    SendMessage("UserDataAvailable", "{}");
    return {};
  }
  if (method == "resetData") {
    privateGameState_.clear();
    return {};
  }
  if (method == "requestServerTime") {
    SendMessage("ServerTimeRequestSuccess", std::to_string(IDeviceClock::Current().UtcNowMs()));
    return {};
  }
  if (method == "isLoggedIn") return "false";
  if (method == "getPrivateGameState") return privateGameState_;
  if (method == "setPrivateGameState") {
    if (args.is_array() && !args.empty() && args[0].is_string()) {
      privateGameState_ = args[0].get<std::string>();
    }
    return {};
  }
  Log::Warning("NimbrelLocalService: no method " + std::string(method));
  return {};
}

}  // namespace tc::platform
