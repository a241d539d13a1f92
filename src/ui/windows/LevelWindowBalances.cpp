// Apart from the level windows: the profile's requests and the level object's header both
// declare the reward-received request.
#include "gameplay/profile/ProfileEvents.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

int32_t ConsumableCount(ConsumableType type) {
  SyncConsumable r(type);
  return EventManager::SyncBroadcast(r).count;
}

bool UnlimitedLivesOn() {
  SyncUnlimitedLivesSavedState r;
  return EventManager::SyncBroadcast(r).enabled;
}

}  // namespace tc

#include "ui/windows/LevelRewardWindows.h"

namespace tc {

void RecordRewardForLevel(const LevelId& id, LevelRewardType type) {
  EventManager::Broadcast(EvRewardForLevelReceived{id, type});
}

}  // namespace tc
