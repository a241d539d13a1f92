#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/WeakRef.h"
#include "platform/social/SocialNetwork.h"

struct sqlite3;

namespace tc::platform {

class GameObject;

// What the local network holds and how it behaves, from data/services/social.json.
struct SocialScript {
  struct Account {
    std::string id;  // digits only
    std::string name;
    bool plays = true;
  };
  // A request waiting for its recipient when the network is first made; "element" is the
  // whole Graph element as it will be answered (so malformed ones can be written).
  struct Pending {
    nlohmann::json element;
    std::string to;
  };
  // A friend who sends a request of this data after a delay once the player has logged in.
  struct Scripted {
    std::string from;
    std::string data;
    int64_t afterMs = 1000;
  };
  std::string account;  // who logs in unless told otherwise
  std::vector<Account> accounts;
  std::vector<std::pair<std::string, std::string>> friendships;
  std::vector<Pending> requests;
  std::vector<Scripted> scripted;
  int64_t defaultDelayMs = 50;
  std::map<std::string, int64_t> delays;       // by Graph path
  std::map<std::string, std::string> errors;   // by Graph path
  std::string login = "ok";                    // "ok", "cancel" or "error"
  std::string dialog = "pick";                 // "pick" or "cancel"
  int64_t tokenLifetimeMs = 3600000;
  int32_t logoutFrames = 3;

  // Throws naming the file and the field when malformed.
  static SocialScript Parse(std::string_view text, std::string_view file);
};

// Stands in for the social network on this machine: accounts, friends and app requests from a
// data file, kept in SQLite so that two game instances on one database reach each other.
// Answers come between frames after the file's delays. Tokens are random per login, expire,
// and only their hashes are stored.
class LocalSocialNetwork final : public ISocialNetwork {
 public:
  LocalSocialNetwork();
  ~LocalSocialNetwork() override;

  // ":memory:" keeps the network in memory. The script seeds a new database only.
  bool Open(const std::string& path, SocialScript script, std::string* error);
  // The account that logs in (--social-account); must be one of the file's.
  bool SetAccount(const std::string& id);
  const std::string& Account() const { return account_; }

  void Init(Done onComplete) override;
  bool IsInitialized() const override { return initialized_; }
  bool IsLoggedIn() const override { return loggedIn_; }
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> done) override;
  void LogOut() override;
  std::optional<SocialAccessToken> CurrentAccessToken() const override;
  void Graph(std::string path, std::string method,
             std::function<void(const GraphResult&)> done) override;
  void AppRequest(const AppRequestDialog& dialog,
                  std::function<void(const DialogResult&)> doneOrNull) override;
  void ShareLink(std::string url, std::function<void(const DialogResult&)> done) override;
  std::string CheckToken(std::string_view token) const override;

  // Advances the network's clock and runs what is due (the frame hook; tests call it).
  void Advance(int64_t elapsedMs);
  // Requests waiting for an account (checks).
  int64_t RequestCount(const std::string& to) const;
  // Requests this instance has deleted so far.
  int64_t DeletedCount() const { return deletedCount_; }
  // In the game window a person answers the request and share dialogs; otherwise the file's
  // "dialog" does after its delay.
  void SetPersonAnswers(bool on) { personAnswers_ = on; }
  // The dialog page on screen, if any.
  GameObject* DialogOrNull() const { return dialog_.Get(); }

 private:
  void Post(int64_t delayMs, std::function<void()> fn);
  void EnsureHook();
  int64_t DelayOf(const std::string& path) const;
  std::string NameOf(const std::string& id) const;
  bool Plays(const std::string& id) const;
  bool Friends(const std::string& a, const std::string& b) const;
  std::vector<std::string> FriendsWhoPlay(const std::string& id) const;
  std::string AddRequest(const std::string& from, const std::string& to, const std::string& data);
  GraphResult Answer(const std::string& path, const std::string& method);
  // Shows the dialog page; `conclude` runs once, with true when sent, by the person's answer
  // or by the file's after its delay.
  void OpenDialog(const std::string& title, const std::string& message, const std::vector<std::string>& lines,
                  std::function<void(bool send)> conclude);

  struct Due {
    int64_t dueMs;
    uint64_t seq;
    std::function<void()> fn;
  };
  SocialScript script_;
  sqlite3* db_ = nullptr;
  std::string account_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::string token_;  // the secret of this login, kept in memory only
  int32_t logoutIn_ = 0;
  int64_t clockMs_ = 0;
  uint64_t seq_ = 0;
  std::deque<Due> due_;
  uint64_t hookedEngine_ = 0;
  int64_t deletedCount_ = 0;
  bool personAnswers_ = false;
  WeakRef<GameObject> dialog_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tc::platform
