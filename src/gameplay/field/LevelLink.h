#pragma once

#include <cstdint>
#include <functional>

#include "events/EventManager.h"
#include "gameplay/field/SpecialTileConfigs.h"

namespace tc {

class Field;

// What the field reads of the game configuration.
struct FieldGameConfig {
  // Seconds auto-play buys when the level timer runs out.
  int32_t refillTimerSecondsCount = 30;
  // The special tiles' records.
  FlowerTileConfig flowerTileConfig;
  LockedTileConfig lockedTileConfig;
  RabbitTileConfig rabbitTileConfig;
  FreezingTileConfig freezingTileConfig;
  TimeBonusTileConfig timeBonusTileConfig;
};

// What the field needs of level play but cannot name from here: the notification that a
// level has completed (it carries level play's own records) and the configuration in force.
// Level play installs both when it registers its components; until then a field never hears
// a level end and reads the defaults.
class LevelLink {
 public:
  // Ev is level play's end-of-level notification; failed(ev) tells whether it was lost.
  template <NotificationPayload Ev, bool (*Failed)(const Ev&)>
  static void ListenForLevelEnd();

  static void SetConfigReader(std::function<FieldGameConfig()> reader) {
    ConfigReader() = std::move(reader);
  }
  static FieldGameConfig Config() {
    const auto& reader = ConfigReader();
    return reader ? reader() : FieldGameConfig{};
  }

  // Used by the field for its running level.
  static void SubscribeLevelEnd(Field& field) {
    if (Hooks().subscribe) Hooks().subscribe(field);
  }
  static void UnsubscribeLevelEnd(Field& field) {
    if (Hooks().unsubscribe) Hooks().unsubscribe(field);
  }
  // Forgets what was installed (tests).
  static void Reset() {
    Hooks() = {};
    ConfigReader() = nullptr;
  }

 private:
  struct LevelEndHooks {
    void (*subscribe)(Field&) = nullptr;
    void (*unsubscribe)(Field&) = nullptr;
  };
  static LevelEndHooks& Hooks() {
    static LevelEndHooks hooks;
    return hooks;
  }
  static std::function<FieldGameConfig()>& ConfigReader() {
    static std::function<FieldGameConfig()> reader;
    return reader;
  }
  static inline const char levelEndKey = 0;
};

}  // namespace tc

#include "gameplay/field/Field.h"

namespace tc {

template <NotificationPayload Ev, bool (*Failed)(const Ev&)>
void LevelLink::ListenForLevelEnd() {
  Hooks().subscribe = [](Field& field) {
    EventManager::Subscribe<Ev>(
        &field, &levelEndKey, [&field](const Ev& ev) { field.OnLevelCompleted(Failed(ev)); },
        field.Life());
  };
  Hooks().unsubscribe = [](Field& field) { EventManager::Unsubscribe<Ev>(&field, &levelEndKey); };
}

}  // namespace tc
