#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/notify/Notifications.h"

namespace tc::platform {

// A device a test drives by hand: it records every call and reports the statuses it is told.
class FakeNotifications : public INotifications {
 public:
  struct Posted {
    int32_t id = 0;
    DeviceNotification notification;
    std::string channelId;
  };

  std::vector<NotificationChannel> channels;
  std::vector<Posted> posted;   // every Schedule, in order
  std::vector<int32_t> cancelled;  // every Cancel, in order
  int cancelAllCalls = 0;
  int cancelDisplayedCalls = 0;
  // Status by id; an id not listed is Scheduled while posted and not cancelled, else Unknown.
  std::map<int32_t, NotificationStatus> statuses;
  // Every call in order ("channel", "schedule", "cancel", "cancelAll", "cancelDisplayed",
  // "status"), to check what came first.
  std::vector<std::string> calls;

  void RegisterChannel(const NotificationChannel& channel) override {
    calls.push_back("channel");
    channels.push_back(channel);
  }
  int32_t Schedule(const DeviceNotification& notification, const std::string& channelId) override {
    calls.push_back("schedule");
    posted.push_back({nextId_, notification, channelId});
    live_[nextId_] = true;
    return nextId_++;
  }
  void Cancel(int32_t id) override {
    calls.push_back("cancel");
    cancelled.push_back(id);
    live_.erase(id);
  }
  void CancelAll() override {
    calls.push_back("cancelAll");
    ++cancelAllCalls;
    live_.clear();
  }
  void CancelAllDisplayed() override {
    calls.push_back("cancelDisplayed");
    ++cancelDisplayedCalls;
  }
  NotificationStatus Status(int32_t id) override {
    calls.push_back("status");
    if (const auto it = statuses.find(id); it != statuses.end()) return it->second;
    return live_.count(id) ? NotificationStatus::Scheduled : NotificationStatus::Unknown;
  }

  // The notifications posted and not cancelled since.
  std::vector<Posted> Live() const {
    std::vector<Posted> out;
    for (const auto& p : posted) {
      if (live_.count(p.id)) out.push_back(p);
    }
    return out;
  }

 private:
  int32_t nextId_ = 1;
  std::map<int32_t, bool> live_;
};

}  // namespace tc::platform
