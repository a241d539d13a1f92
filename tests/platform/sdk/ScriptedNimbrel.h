#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sdk/Nimbrel.h"

namespace tc::platform {

// A publishing service that keeps the game states in memory, records every call and answers
// only when the test says so: messages it is told to send arrive at once, and game-state
// writes are confirmed or refused by hand.
class ScriptedNimbrel : public INimbrelNative {
 public:
  struct Write {
    std::string text;
    nlohmann::json callbackId;
  };

  std::string Call(std::string_view method, const nlohmann::json& args) override {
    calls.emplace_back(method);
    if (method == "getPrivateGameState") return privateGameState;
    if (method == "getConfigValue") return config;
    if (method == "setPrivateGameState") {
      Write w{args.at(0).get<std::string>(), args.size() > 1 ? args[1] : nlohmann::json()};
      privateGameState = w.text;
      writes.push_back(w);
    }
    if (method == "setAsidePrivateGameState") {
      setAside.push_back(privateGameState);
      privateGameState.clear();
    }
    if (method == "getNimbrelUserId") return userId;
    if (method == "getTransactionIds") {
      const std::string prefix = args.at(0).get<std::string>();
      nlohmann::json ids = nlohmann::json::array();
      for (const auto& id : transactionIds) {
        if (id.rfind(prefix, 0) == 0) ids.push_back(id);
      }
      return ids.dump();
    }
    return {};
  }
  void Send(std::string method, std::string payload = {}) {
    SendMessage(std::move(method), std::move(payload));
  }
  // The service's word on the last write: stored, or refused.
  void Confirm(const Write& w) {
    Send("PrivateGameStateStored", nlohmann::json{{"callbackId", w.callbackId}}.dump());
  }
  void Refuse(const Write& w, const std::string& name = "UserDataError",
              const std::string& message = "refused") {
    Send("UserDataError",
         nlohmann::json{{"callbackId", w.callbackId}, {"error", {{"name", name}, {"message", message}}}}
             .dump());
  }
  int CountOf(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c == method;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<Write> writes;
  std::vector<std::string> setAside;
  std::string privateGameState;
  std::string config = R"({"version": 1})";
  std::string userId = "u1";
  // The balance changes the service holds as done.
  std::vector<std::string> transactionIds;
};

// Installs a native part for its lifetime with a clean facade.
class ScopedNative {
 public:
  explicit ScopedNative(INimbrelNative& native) {
    Nimbrel::Instance().Reset();
    previous_ = Nimbrel::SetNative(&native);
  }
  ~ScopedNative() {
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
  }
  ScopedNative(const ScopedNative&) = delete;
  ScopedNative& operator=(const ScopedNative&) = delete;

 private:
  INimbrelNative* previous_ = nullptr;
};

}  // namespace tc::platform
