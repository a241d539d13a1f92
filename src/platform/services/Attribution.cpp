#include "platform/services/Attribution.h"

#include "platform/engine/Log.h"

namespace tc::platform {

Attribution& Attribution::Instance() {
  static Attribution instance;
  return instance;
}

void Attribution::TrackEvent(const std::string& name, const Parameters& parameters) {
  // A long run must not grow without bound: the oldest half goes.
  if (events_.size() >= 4096) events_.erase(events_.begin(), events_.begin() + 2048);
  events_.push_back({name, parameters});
}

void Attribution::Log(const std::string& name, const std::string& text) {
  Log::Debug("[Attribution] " + name + " " + text);
}

}  // namespace tc::platform
