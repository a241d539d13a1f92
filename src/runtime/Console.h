#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "runtime/ConsoleLog.h"

namespace tc {

// Collects the engine's log messages for the console view while it is enabled, keeping the
// newest `maxLogs` of them. Only scenes meant for developers carry one.
//
// Settings: "maxLogs" (1000).
class Console : public platform::Component {
 public:
  int maxLogs = static_cast<int>(ConsoleLogs::kDefaultCapacity);

  const std::shared_ptr<ConsoleLogs>& Logs() const { return logs_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnClearConsoleLogs(const EvClearConsoleLogs&);
  void OnSyncConsoleLogs(SyncConsoleLogs& request);

  std::shared_ptr<ConsoleLogs> logs_ = std::make_shared<ConsoleLogs>();
  int listener_ = 0;
};

}  // namespace tc
