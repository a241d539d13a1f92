/*
 * Keeps the app's notifications in a list that is saved whole after changes, and works out from
 * the device clock which of them are due. Open loads the list and remembers the path, Schedule and
 * the Cancel calls edit it, and Poll moves due entries on to the desktop callback or log and to
 * the banner queue. Save does nothing while no path is set, which is also how the in-memory mode
 * works. Settings hold the on/off switch and the delay, and both are looked up at each call, so a
 * new configuration applies at once.
 */
#include "platform/notify/LocalNotifications.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/Archive.h"
#include "platform/engine/AtomicFile.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/KeptFiles.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

// The file's whole content: the next id, the channels and the notifications.
struct NotificationsFile {
  int32_t nextId = 1;
  // Channels are held as raw JSON because NotificationChannel has no Serialize of its own;
  // ChannelJson and ChannelFrom convert them.
  std::vector<Json> channels;
  std::vector<StoredNotification> notifications;

  // Open and Save both go through this one function, so the names read are the names written.
  void Serialize(Archive& a) {
    a.Field("nextId", nextId).Field("channels", channels).Field("notifications", notifications);
  }
};

Json ChannelJson(const NotificationChannel& c) {
  return Json{{"id", c.id},
              {"name", c.name},
              {"description", c.description},
              {"importance", static_cast<int32_t>(c.importance)}};
}

// A missing field gets its default; 3 is NotificationImportance::Default. Open passes only JSON
// objects in here.
NotificationChannel ChannelFrom(const Json& j) {
  NotificationChannel c;
  c.id = j.value("id", std::string());
  c.name = j.value("name", std::string());
  c.description = j.value("description", std::string());
  c.importance = static_cast<NotificationImportance>(j.value("importance", 3));
  return c;
}

}  // namespace

void LocalNotificationSettings::Serialize(Archive& a) {
  a.Field("enabled", enabled).Field("deliveryLatencyMs", deliveryLatencyMs);
  a.Field("bannerSeconds", bannerSeconds);
  // The range checks apply to data being read; writing returns here.
  if (!a.IsReading()) return;
  if (deliveryLatencyMs < 0) a.Fail("deliveryLatencyMs", "a delay cannot be negative");
  // Written as a negated range so that a NaN, which fails every comparison, is rejected too.
  if (!(bannerSeconds > 0 && bannerSeconds <= 60)) {
    a.Fail("bannerSeconds", "expected more than 0 and at most 60 seconds");
  }
}

LocalNotificationSettings LocalNotificationSettings::Parse(std::string_view text,
                                                           std::string_view source) {
  LocalNotificationSettings s;
  FromJson(ParseJson(text, source), s, source);
  return s;
}

void StoredNotification::Serialize(Archive& a) {
  // The delivered flag is saved with the rest, so a notification delivered in one run is not
  // delivered again in the next.
  a.Field("id", id).Field("channel", channel).Field("title", title).Field("text", text);
  a.Field("fireTime", fireTime).Field("autoCancel", autoCancel).Field("delivered", delivered);
}

LocalNotifications::LocalNotifications(LocalNotificationSettings settings)
    : settings_(std::move(settings)) {}

bool LocalNotifications::Open(const std::filesystem::path& file, std::string* error) {
  // Everything is reset before reading. If Open then fails, the path stays empty and Save cannot
  // write over the unreadable file.
  file_.clear();
  channels_.clear();
  notifications_.clear();
  nextId_ = 1;
  if (file.empty()) return true;
  std::ifstream in(file, std::ios::binary);
  // A missing file is no error: the list starts empty and the first Save creates the file.
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    NotificationsFile stored;
    bool readable = true;
    try {
      FromJson(ParseJson(text.str(), file.string()), stored, file.string());
    } catch (const std::exception& e) {
      readable = false;
      // Closed before the file is set aside, since some systems refuse to move a file that is
      // open.
      in.close();
      // The device's list is started again; the old one is kept for whoever wants to look.
      const auto aside = SetAsideUnreadable(file, error);
      if (!aside) return false;
      Log::Warning(std::string("LocalNotifications: ") + e.what() + "; kept as " + aside->string() +
                   ", starting with no notifications");
    }
    if (readable) {
      for (const Json& c : stored.channels) {
        if (c.is_object()) channels_.push_back(ChannelFrom(c));
      }
      notifications_ = std::move(stored.notifications);
      // With a stored counter of 4 and a stored notification of id 9, the loop below raises the
      // next id to 10.
      nextId_ = stored.nextId;
      // Ids never go back, even when the counter was edited down.
      for (const auto& n : notifications_) nextId_ = std::max(nextId_, n.id + 1);
    }
  }
  file_ = file;
  return true;
}

// The answer comes from the clock and not from the delivered flag, so a due notification reads
// Delivered even before Poll has handled it.
NotificationStatus LocalNotifications::StatusOf(const StoredNotification& n) const {
  if (!settings_.enabled) return NotificationStatus::Unavailable;
  return Due(n, IDeviceClock::Current().LocalNowMs()) ? NotificationStatus::Delivered
                                                     : NotificationStatus::Scheduled;
}

bool LocalNotifications::Due(const StoredNotification& n, int64_t now) const {
  // With a fire time of 10000 and a latency of 500, a notification is not due at 10499 and is due
  // at 10500.
  return now >= n.fireTime + settings_.deliveryLatencyMs;
}

void LocalNotifications::Poll() {
  // Nothing is marked delivered while notifications are off, so overdue ones go out at the first
  // Poll after they are switched on again.
  if (!settings_.enabled) return;
  const int64_t now = IDeviceClock::Current().LocalNowMs();
  bool changed = false;
  for (auto& n : notifications_) {
    if (n.delivered || !Due(n, now)) continue;
    n.delivered = true;
    changed = true;
    if (background_) {
      if (desktop_) {
        desktop_(n);
      } else {
        Log::Info("Notification delivered: " + n.title + " - " + n.text);
      }
    }
    // The banner gets its own copy, in the background too, so the game can show it on return.
    // Cancelling therefore has to clear both lists.
    banner_.push_back(n);
  }
  // One save covers the whole pass, and a Poll that delivered nothing leaves the disk alone.
  if (changed) Save();
}

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  const auto it = std::find_if(channels_.begin(), channels_.end(),
                               [&](const NotificationChannel& c) { return c.id == channel.id; });
  // Registering an id again replaces its entry, so an app that registers its channels at each
  // start adds no duplicates.
  if (it != channels_.end()) {
    *it = channel;
  } else {
    channels_.push_back(channel);
  }
  Save();
}

int32_t LocalNotifications::Schedule(const DeviceNotification& notification,
                                     const std::string& channelId) {
  // An id is used up even while notifications are off, and Save stores the advanced counter.
  const int32_t id = nextId_++;
  if (std::none_of(channels_.begin(), channels_.end(),
                   [&](const NotificationChannel& c) { return c.id == channelId; })) {
    // The device posts it on its default channel.
    Log::Warning("Notifications: no channel \"" + channelId + "\" was registered");
  }
  StoredNotification n;
  n.id = id;
  n.channel = channelId;
  n.title = notification.title;
  n.text = notification.text;
  n.fireTime = notification.fireTimeMs;
  n.autoCancel = notification.autoCancel;
  notifications_.push_back(std::move(n));
  Save();
  return id;
}

void LocalNotifications::Cancel(int32_t id) {
  const auto before = notifications_.size();
  std::erase_if(notifications_, [&](const StoredNotification& n) { return n.id == id; });
  std::erase_if(banner_, [&](const StoredNotification& n) { return n.id == id; });
  // The banner queue is not part of the file, so only a change to the list needs a save.
  if (notifications_.size() != before) Save();
}

void LocalNotifications::CancelAll() {
  // The id counter is left as it is, so ids of cancelled notifications are not given out again.
  notifications_.clear();
  banner_.clear();
  Save();
}

void LocalNotifications::CancelAllDisplayed() {
  const int64_t now = IDeviceClock::Current().LocalNowMs();
  // A due notification that Poll has not reached yet counts as displayed and goes too; later ones
  // stay scheduled.
  std::erase_if(notifications_, [&](const StoredNotification& n) { return n.delivered || Due(n, now); });
  banner_.clear();
  Save();
}

NotificationStatus LocalNotifications::Status(int32_t id) {
  const auto it = std::find_if(notifications_.begin(), notifications_.end(),
                               [&](const StoredNotification& n) { return n.id == id; });
  // An id not in the list answers Unknown even when notifications are off; StatusOf decides for
  // the rest.
  return it == notifications_.end() ? NotificationStatus::Unknown : StatusOf(*it);
}

void LocalNotifications::Save() {
  if (file_.empty()) return;
  NotificationsFile out;
  out.nextId = nextId_;
  for (const auto& c : channels_) out.channels.push_back(ChannelJson(c));
  out.notifications = notifications_;
  // A failed write is only logged. The lists in memory stay ahead of the file, and the next
  // successful Save writes them in full.
  if (!WriteFileAtomically(file_, ToJson(out).dump(2) + "\n")) {
    Log::Error("Notifications: could not save " + file_.string() + "; the previous file is unchanged");
  }
}

}  // namespace tc::platform
