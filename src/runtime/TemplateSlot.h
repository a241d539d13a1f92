#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"

namespace tc {

// Shows a prepared object as a child while toggled on, and drops it when toggled off.
class TemplateSlot : public platform::Component {
 public:
  platform::TemplateRef templateRef;  // "template" in data
  // Shows the prepared object from the start, without a toggle.
  bool showAtStart = false;

  // On: instantiates the template under this object unless a live instance exists.
  // Off: destroys the live instance, if any.
  void Toggle(bool active);
  platform::GameObject* Instance() const { return instance_.Get(); }

  void Serialize(platform::Archive& a) override {
    a.Field("template", templateRef).Field("showAtStart", showAtStart);
  }

 protected:
  void Start() override {
    if (showAtStart) Toggle(true);
  }

 private:
  platform::WeakRef<platform::GameObject> instance_;
};

}  // namespace tc
