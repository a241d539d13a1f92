#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// The access token of the logged-in account. The token text is a secret: pass it on, never
// log or store it.
struct SocialAccessToken {
  std::string userId;
  std::string token;
};

struct SocialLoginResult {
  std::string error;  // empty when none
  bool cancelled = false;
};

struct GraphResult {
  std::string error;  // empty when none
  nlohmann::json body = nlohmann::json::object();
  // A batch answer: one element per request, each with "code" and "body" (a JSON text).
  std::optional<nlohmann::json> batch;
};

struct DialogResult {
  std::string error;
  bool cancelled = false;
  std::vector<std::string> recipients;  // who the request went to
};

struct AppRequestDialog {
  std::string message;
  std::string title;
  std::optional<std::vector<std::string>> recipients;  // null: the player picks
  std::optional<std::vector<std::string>> filters;     // "app_users", "app_non_users"
  std::string data;
};

// The social network as the game sees it. Answers never arrive inside the call that asked:
// they come between frames.
class ISocialNetwork {
 public:
  using Done = std::function<void()>;
  virtual ~ISocialNetwork() = default;

  virtual void Init(Done onComplete) = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual void ActivateApp() {}
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> done) = 0;
  // The logged-in state drops some time later.
  virtual void LogOut() = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  // method "GET" or "POST".
  virtual void Graph(std::string path, std::string method,
                     std::function<void(const GraphResult&)> done) = 0;
  virtual void AppRequest(const AppRequestDialog& dialog,
                          std::function<void(const DialogResult&)> doneOrNull) = 0;
  virtual void ShareLink(std::string url, std::function<void(const DialogResult&)> done) = 0;
  // The server side: the user id a token belongs to; empty when unknown or expired.
  virtual std::string CheckToken(std::string_view token) const = 0;
};

// The network in use; none until one is installed.
ISocialNetwork* SocialNetworkOrNull();
// Installs a network (null: none) and returns the previous.
ISocialNetwork* SetSocialNetwork(ISocialNetwork* network);

}  // namespace tc::platform
