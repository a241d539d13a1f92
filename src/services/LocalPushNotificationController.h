#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/PrivateGameState.h"
#include "platform/engine/Component.h"
#include "runtime/ConditionBase.h"

namespace tc {

struct EvNimbrelSdkInitialized;

// The lives notice waiting for the game to go to the background.
struct PostponedNotification {
  std::string title;
  std::string message;
  int64_t time = 0;  // the local date-time it is due, ms
};

// Reminds the player through the device's local notifications. Each configured entry's
// condition schedules or cancels its notification as it changes; the saved record remembers
// when each type was last due, so a type comes at most once per its frequency window. The
// lives notice is handed to the device only when the game goes to the background. The saved
// record answers only once the publishing service is up, so the first-frame steps wait for it.
class LocalPushNotificationController : public platform::Component {
 public:
  static constexpr const char* kChannelId = "com.dazarazovo.Ostrevane";
  static constexpr const char* kChannelName = "Quillane";
  static constexpr const char* kChannelDescription = "Notifications";
  static constexpr const char* kNoTranslation = "NO TRANSLATION";

  ~LocalPushNotificationController() override;

  const std::map<LocalPushNotificationType, std::vector<int32_t>>& NotificationDict() const {
    return notificationDict_;
  }
  const std::optional<PostponedNotification>& Postponed() const { return postponedNotification_; }
  size_t ConditionCount() const { return conditions_.size(); }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void OnSdkInitialized(const EvNimbrelSdkInitialized&);
  void Begin();
  void Toggle(const LocalPushNotificationGameConfig& entry, bool on);
  int64_t Delay(LocalPushNotificationType type) const;
  void Cancel(LocalPushNotificationType type);
  void Send(LocalPushNotificationType type, int64_t delay, const std::string& title,
            const std::string& text);
  void Dispose();

  std::map<LocalPushNotificationType, std::vector<int32_t>> notificationDict_;
  std::optional<PostponedNotification> postponedNotification_;
  // The entries as they were when the conditions were built; the callbacks point into it.
  std::vector<LocalPushNotificationGameConfig> entries_;
  std::vector<std::unique_ptr<ConditionBase>> conditions_;
  bool begun_ = false;
  bool waiting_ = false;
};

}  // namespace tc
