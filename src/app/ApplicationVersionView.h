#pragma once

#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// A label in a corner of the main menu with the application's version.
class ApplicationVersionView : public platform::Component {
 public:
  ObjectsArrayEvent updateVersion;

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

}  // namespace tc
