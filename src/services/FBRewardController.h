#pragma once

#include "platform/engine/Component.h"
#include "services/FacebookEvents.h"

namespace tc {

struct EvStartGame;

// Grants the connect reward once per saved record; the device remembers that it saw one.
class FBRewardController : public platform::Component {
 public:
  static constexpr const char* FB_REWARD_PLAYER_PREFS_NAME = "WAS_REWARD_GRANTED_FOR_THIS_DEVICE";

  static bool WasRewardGrantedForThisDevice();
  static void SetWasRewardGrantedForThisDevice(bool granted);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnGrant(const EvGrantRewardForFacebookConnect& e);
  void OnSyncState(SyncConnectFacebookRewardState& r);
  void OnStartGame(const EvStartGame&);
};

}  // namespace tc
