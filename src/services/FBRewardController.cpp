/*
 * Pays the configured reward for connecting Facebook in two steps that arrive as bus events. The
 * first changes the record and holds the shown balance back; the second releases the shown amount.
 * Whether the reward was already paid is asked of the bus, while a flag in the device preferences
 * answers the screens and is brought up to date from the record when a game starts.
 */
#include "services/FBRewardController.h"

#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"

namespace tc {

bool FBRewardController::WasRewardGrantedForThisDevice() {
  return platform::IPreferences::Current().GetInt(FB_REWARD_PLAYER_PREFS_NAME, 0) > 0;
}

void FBRewardController::SetWasRewardGrantedForThisDevice(bool granted) {
  platform::IPreferences::Current().SetInt(FB_REWARD_PLAYER_PREFS_NAME, granted ? 1 : 0);
  platform::IPreferences::Current().Save();
}

void FBRewardController::Awake() {
  EventManager::Subscribe<&FBRewardController::OnGrant>(this);
  EventManager::Subscribe<&FBRewardController::OnSyncState>(this);
  EventManager::Subscribe<&FBRewardController::OnStartGame>(this);
}

void FBRewardController::OnDestroy() {
  EventManager::Unsubscribe<&FBRewardController::OnGrant>(this);
  EventManager::Unsubscribe<&FBRewardController::OnSyncState>(this);
  EventManager::Unsubscribe<&FBRewardController::OnStartGame>(this);
}

void FBRewardController::OnGrant(const EvGrantRewardForFacebookConnect& e) {
  const auto& reward = GameConfigController::Current().GetConfig().facebookReward;
  switch (e.type) {
    case TransactionType::RealWithLocalDelta: {
      SyncFacebookRewardRecieved received;
      // The record decides here, not the device flag, so a repeated request ends before anything
      // is added.
      if (EventManager::SyncBroadcast(received).rewardRecieved) return;
      // Once per account: the record is brought in line from these ids after a kill.
      const std::string base = TransactionIds::FacebookConnect();
      for (size_t i = 0; i < reward.size(); ++i) {
        const ItemUnit& item = reward[i];
        // The second number offsets the first on screen: 100 coins go in as +100 and -100, and the
        // Local step later adds the 100 back to the display. The index gives each list entry its
        // own transaction id.
        EventManager::Broadcast(EvAddConsumable{
            item.count, -item.count, item.type,
            TransactionInfo(PlayerDataUpdateReason::EventReward, PlayerDataUpdateLocation::Facebook,
                            TransactionIds::Item(base, i))});
      }
      // Set before the event below, because a view refreshing on that event reads this flag
      // through OnSyncState.
      SetWasRewardGrantedForThisDevice(true);
      EventManager::Broadcast(EvFacebookRewardRecieved{});
      break;
    }
    case TransactionType::Local:
      for (const ItemUnit& item : reward) {
        EventManager::Broadcast(EvUpdateLocalDelta{item.type, item.count, {}});
      }
      break;
    default:
      platform::Log::Error("FBRewardController. Unsupported transaction type " + ToString(e.type));
  }
}

void FBRewardController::OnSyncState(SyncConnectFacebookRewardState& r) {
  r.received = WasRewardGrantedForThisDevice();
}

void FBRewardController::OnStartGame(const EvStartGame&) {
  SyncFacebookRewardRecieved received;
  // Only ever raises the flag: a record without the reward leaves the device's earlier answer as
  // it was.
  if (EventManager::SyncBroadcast(received).rewardRecieved) SetWasRewardGrantedForThisDevice(true);
}

}  // namespace tc
