#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"

namespace tc {

// Shows a prepared object as a child while toggled on, and drops it when toggled off.
class TemplateSlot : public platform::Component {
 public:
  platform::TemplateRef templateRef;  // "template" in data

  // On: instantiates the template under this object unless a live instance exists.
  // Off: destroys the live instance, if any.
  void Toggle(bool active);
  platform::GameObject* Instance() const { return instance_.Get(); }

  void Serialize(platform::Archive& a) override { a.Field("template", templateRef); }

 private:
  platform::WeakRef<platform::GameObject> instance_;
};

}  // namespace tc
