#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "runtime/Timer.h"

namespace tc {

struct EvLevelStarted;
struct EvTilesMatchStatistics;
struct EvLevelCompleted;
struct SyncLightning;
struct SyncShuffle;
struct EvShowHint;
struct EvHighlightBlocked;
struct EvAddPairs;
struct EvChangePairsOptions;
struct EvTileFreezed;
struct EvRefillTimer;

// Switches the level statistics stream on or off (the debug cheats send it).
struct EvToggleRemoteStatistics {};

// Streams what happens inside each level to a web script as GET requests, for balancing:
// numbered records of a query string, batched, sent one request at a time. Off unless switched
// on; the choice is kept in the preference "remoteLogger".
class RemoteStatistics : public platform::Component {
 public:
  static constexpr std::string_view kPreference = "remoteLogger";
  // A request unanswered this long is given up and counts as done.
  static constexpr int64_t kRequestTimeoutMs = 30'000;
  // Requests waiting beyond this are dropped, oldest first.
  static constexpr size_t kMaxQueuedRequests = 100;

  // One GET in flight: whether it has ended, and how to stop it.
  struct Transfer {
    std::function<bool()> done;
    std::function<void()> abort;
  };
  using Transport = std::function<Transfer(const std::string& url)>;

  int32_t maxLogsPerRequest = 20;
  std::string googleScriptUrl;
  bool loggerEnabled = false;
  std::string logs;
  int32_t index = 1;
  int32_t startIndex = 1;
  std::string levelStartTime;

  // Tests send through their own transport; the game uses the HTTP client.
  void SetTransport(Transport transport) { transport_ = std::move(transport); }
  size_t QueuedRequests() const { return requests_.size(); }
  bool RequestInFlight() const { return www_.has_value(); }

  // A blank becomes "+", letters and digits stay, everything else is "%" and two or more
  // lower-case hex digits of its byte.
  static std::string UrlEncode(std::string_view text);
  // The records of a request's query string, by record number and field, with the request's
  // own parameters: {"deviceId", "startTime", "startIndex", "records": [{"1": …, "2": …}]}.
  static nlohmann::json DecodeQuery(std::string_view query);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnToggle(const EvToggleRemoteStatistics&);
  void OnLevelStarted(const EvLevelStarted& e);
  void OnTilesMatchStatistics(const EvTilesMatchStatistics& e);
  void OnLevelCompleted(const EvLevelCompleted& e);
  void OnSyncLightning(SyncLightning& e);
  void OnSyncShuffle(SyncShuffle& e);
  void OnShowHint(const EvShowHint&);
  void OnHighlightBlocked(const EvHighlightBlocked&);
  void OnAddPairs(const EvAddPairs& e);
  void OnChangePairsOptions(const EvChangePairsOptions& e);
  void OnTileFreezed(const EvTileFreezed&);
  void OnRefillTimer(const EvRefillTimer& e);

  void SubscribeLevelEvents();
  void UnsubscribeLevelEvents();
  // Field 1 (elapsed time) and 2 (kind) are written for every record; `fields` are 3 onward,
  // an empty one left out.
  void Append(std::string_view kind, std::initializer_list<std::string> fields,
              std::optional<int64_t> elapsed = std::nullopt);
  void PrepareRequest(bool force);
  void SendRequest();
  void OnUpdate();

  std::optional<Timer> timerOrNull_;
  struct InFlight {
    Transfer transfer;
    int64_t startedMs = 0;
  };
  std::optional<InFlight> www_;
  std::deque<std::string> requests_;
  Transport transport_;
};

}  // namespace tc
