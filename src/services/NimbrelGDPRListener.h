#pragma once

#include "app/ShellEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"

namespace tc {

// Turns the privacy-consent state into two bindable events: accepted (at start when it
// already is, and on every report that it is) and declined (only on a later report, never at
// start).
class NimbrelGDPRListener : public platform::Component {
 public:
  platform::ActionEvent onPrivacyAccepted;
  platform::ActionEvent onPrivacyDeclined;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnPrivacyCheckUpdate(const EvPrivacyCheckUpdate& e);
};

}  // namespace tc
