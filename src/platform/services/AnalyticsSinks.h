#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// One event as a tracking service received it. `service` names the road it took:
// "publishing" (the publishing service's trackEvent), "attribution", "engine".
struct TrackedEvent {
  std::string service;
  std::string name;
  nlohmann::json parameters = nlohmann::json::object();
};

// Somewhere a person can read what was tracked. Sinks see events with purchase tokens already
// replaced by "<redacted>".
class IAnalyticsSink {
 public:
  virtual ~IAnalyticsSink() = default;
  virtual void Write(const TrackedEvent& event) = 0;
};

// The fan-out every tracking stand-in writes to. Sinks are not owned; remove one before it
// goes away.
class AnalyticsSinks {
 public:
  static void Add(IAnalyticsSink* sink);
  static void Remove(IAnalyticsSink* sink);
  // Redacts, then hands the event to every sink in the order they were added.
  static void Dispatch(TrackedEvent event);
  static size_t Count();
};

// Replaces the value of every "token" or "purchaseToken" key, at any depth and inside JSON
// texts that hold objects, by "<redacted>".
void RedactTokens(nlohmann::json& value);
inline constexpr const char* kRedacted = "<redacted>";

// One JSON line per event: {"service", "event", "parameters"}. With a service filter only
// that service's events are written. A file sink appends, and flushes each line.
class JsonLinesSink : public IAnalyticsSink {
 public:
  // Writes to a stream that outlives the sink (standard output).
  explicit JsonLinesSink(std::ostream& out, std::string serviceFilter = {});
  // Appends to a file; Ok() is false when it cannot be opened.
  static std::unique_ptr<JsonLinesSink> OpenFile(const std::string& path,
                                                 std::string serviceFilter = {});
  ~JsonLinesSink() override;

  bool Ok() const;
  void Write(const TrackedEvent& event) override;

 private:
  JsonLinesSink() = default;
  std::unique_ptr<std::ostream> owned_;
  std::ostream* out_ = nullptr;
  std::string filter_;
};

// Keeps every event (tests); adds itself on construction, removes itself on destruction.
class RecordingSink : public IAnalyticsSink {
 public:
  RecordingSink();
  ~RecordingSink() override;
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void Write(const TrackedEvent& event) override { events.push_back(event); }
  // The events of one service, in order.
  std::vector<TrackedEvent> Of(std::string_view service) const;
  std::vector<std::string> Names(std::string_view service) const;

  std::vector<TrackedEvent> events;
};

// The mobile attribution service: events by name with text parameters.
class AttributionService {
 public:
  static void TrackEvent(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& values = {});
  // The vendor's own trace call ("af_levelCompleted", "Sended").
  static void LogCall(std::string_view what, std::string_view state);
};

// The engine's analytics service: a custom event with a dictionary of values.
class EngineAnalytics {
 public:
  static void CustomEvent(const std::string& name, const nlohmann::json& values);
};

}  // namespace tc::platform
