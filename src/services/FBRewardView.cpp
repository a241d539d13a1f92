/*
 * Shows the connect reward's availability and size, asking for the state again on every refresh,
 * which happens at start and whenever the reward is received while the view is enabled.
 */
#include "services/FBRewardView.h"

#include "gameplay/level/GameConfig.h"
#include "platform/engine/Archive.h"
#include "services/FacebookEvents.h"

namespace tc {

void FBRewardView::Serialize(platform::Archive& a) {
  a.Field("isRewardForConnectAvailable", isRewardForConnectAvailable)
      .Field("updateRewardCount", updateRewardCount);
}

void FBRewardView::OnEnable() { EventManager::Subscribe<&FBRewardView::OnRewardReceived>(this); }

void FBRewardView::OnDisable() { EventManager::Unsubscribe<&FBRewardView::OnRewardReceived>(this); }

void FBRewardView::UpdateView() {
  SyncConnectFacebookRewardState state;
  isRewardForConnectAvailable.Invoke(!EventManager::SyncBroadcast(state).received);
  const auto& reward = GameConfigController::Current().GetConfig().facebookReward;
  // Only the first item's count is shown; an empty reward leaves the text unchanged.
  if (!reward.empty()) updateRewardCount.Invoke({FormatArg(reward.front().count)});
}

}  // namespace tc
