/*
 * Copies engine log lines into a bounded list while enabled and hands that same list to whoever
 * asks by event, so readers see later lines without asking again.
 */
#include "runtime/Console.h"

#include <algorithm>

#include "platform/engine/Archive.h"

namespace tc {

void Console::Serialize(platform::Archive& a) { a.Field("maxLogs", maxLogs); }

void Console::OnEnable() {
  // A setting of 0 or below still keeps one line.
  logs_->SetCapacity(static_cast<size_t>(std::max(1, maxLogs)));
  // The lambda shares ownership of the list and never touches this component.
  listener_ = platform::Log::AddListener(
      [logs = logs_](platform::LogLevel level, std::string_view line) {
        logs->Add({std::string(line), std::string(), LogTypeOf(level)});
      });
  EventManager::Subscribe<&Console::OnClearConsoleLogs>(this);
  EventManager::Subscribe<&Console::OnSyncConsoleLogs>(this);
}

void Console::OnDisable() {
  platform::Log::RemoveListener(listener_);
  listener_ = 0;
  EventManager::Unsubscribe<&Console::OnClearConsoleLogs>(this);
  EventManager::Unsubscribe<&Console::OnSyncConsoleLogs>(this);
}

void Console::OnClearConsoleLogs(const EvClearConsoleLogs&) { logs_->Clear(); }

void Console::OnSyncConsoleLogs(SyncConsoleLogs& request) { request.logs = logs_; }

}  // namespace tc
