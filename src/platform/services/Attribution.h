#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tc::platform {

// Stands in for the install-attribution plugin: there is no attribution service on this
// machine, so events are kept in memory (tests read them) and written to the log.
class Attribution {
 public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  struct Event {
    std::string name;
    Parameters parameters;
  };

  static Attribution& Instance();

  void TrackEvent(const std::string& name, const Parameters& parameters);
  // The plugin's own log line.
  void Log(const std::string& name, const std::string& text);

  const std::vector<Event>& Events() const { return events_; }
  // Back to a fresh plugin (tests).
  void Reset() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

}  // namespace tc::platform
