#pragma once

#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"
#include "gameplay/profile/ProfileEvents.h"

namespace tc {

// Shows whether the connect reward is still to be had on this device, and how much it gives.
class FBRewardView : public platform::Component {
 public:
  BoolEvent isRewardForConnectAvailable;
  ObjectsArrayEvent updateRewardCount;

  void UpdateView();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { UpdateView(); }

 private:
  void OnRewardReceived(const EvFacebookRewardRecieved&) { UpdateView(); }
};

}  // namespace tc
