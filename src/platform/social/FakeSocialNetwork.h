#pragma once

#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/social/SocialNetwork.h"

namespace tc::platform {

// A scripted social network for tests: every answer waits until Flush; what it answers is set
// in its public fields.
class FakeSocialNetwork final : public ISocialNetwork {
 public:
  bool initialized = true;
  bool loggedIn = false;
  SocialAccessToken token{"1001", "fake-token"};
  // The next login: logs in unless cancelled or failing.
  bool loginCancels = false;
  std::string loginError;
  // Logouts take effect after this many Flush calls.
  int logoutFlushes = 1;
  std::map<std::string, GraphResult> graph;  // by path; unknown paths answer an error
  DialogResult dialogResult;
  std::set<std::string> validTokens{"fake-token"};

  // What the game asked for.
  std::vector<std::pair<std::string, std::string>> graphCalls;  // method, path
  std::vector<AppRequestDialog> dialogs;
  std::vector<std::string> shares;
  int loginCalls = 0;
  int logoutCalls = 0;

  void Init(Done onComplete) override {
    queue_.push_back([this, onComplete] {
      initialized = true;
      if (onComplete) onComplete();
    });
  }
  bool IsInitialized() const override { return initialized; }
  bool IsLoggedIn() const override { return loggedIn; }
  void LogInWithReadPermissions(const std::vector<std::string>&,
                                std::function<void(const SocialLoginResult&)> done) override {
    ++loginCalls;
    queue_.push_back([this, done] {
      SocialLoginResult r{loginError, loginCancels};
      if (!loginCancels && loginError.empty()) loggedIn = true;
      if (done) done(r);
    });
  }
  void LogOut() override {
    ++logoutCalls;
    logoutIn_ = logoutFlushes;
  }
  std::optional<SocialAccessToken> CurrentAccessToken() const override {
    if (!loggedIn) return std::nullopt;
    return token;
  }
  void Graph(std::string path, std::string method,
             std::function<void(const GraphResult&)> done) override {
    graphCalls.emplace_back(method, path);
    GraphResult r;
    const std::string key = path.rfind("/?batch=", 0) == 0 ? "/?batch=" : path;
    if (auto it = graph.find(key); it != graph.end()) {
      r = it->second;
    } else {
      r.error = "no answer for " + path;
    }
    queue_.push_back([r, done] {
      if (done) done(r);
    });
  }
  void AppRequest(const AppRequestDialog& dialog,
                  std::function<void(const DialogResult&)> doneOrNull) override {
    dialogs.push_back(dialog);
    queue_.push_back([this, doneOrNull] {
      if (doneOrNull) doneOrNull(dialogResult);
    });
  }
  void ShareLink(std::string url, std::function<void(const DialogResult&)> done) override {
    shares.push_back(url);
    queue_.push_back([this, done] {
      if (done) done(dialogResult);
    });
  }
  std::string CheckToken(std::string_view t) const override {
    return validTokens.count(std::string(t)) ? token.userId : std::string();
  }

  // Runs what was waiting (answers queued meanwhile wait for the next call).
  void Flush() {
    if (logoutIn_ > 0 && --logoutIn_ == 0) loggedIn = false;
    std::deque<std::function<void()>> now;
    now.swap(queue_);
    for (auto& fn : now) fn();
  }
  size_t Pending() const { return queue_.size(); }

 private:
  std::deque<std::function<void()>> queue_;
  int logoutIn_ = 0;
};

}  // namespace tc::platform
