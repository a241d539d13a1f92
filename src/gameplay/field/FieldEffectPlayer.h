#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Timer.h"

namespace tc {

// Plays one effect on an object of the field (a tile, the timer) and reports its end once. The effect runs on the choreography
// clocks, so pausing them holds it; it lasts until the next step of the choreography logic
// clock. The player removes itself, and the effect, before it reports.
class FieldEffectPlayer : public platform::Component {
 public:
  // The prepared effect a setting names, or null for none: an empty setting or a file the
  // data does not have (effects are optional looks).
  static std::shared_ptr<const platform::Template> Load(const platform::TemplateRef& ref);

  void Init(const std::shared_ptr<const platform::Template>& effectTemplate,
            platform::Transform& parent, platform::Vector3 offset,
            std::function<void()> onCompleted);

  platform::GameObject* CurrentEffect() const { return effectOrNull_.Get(); }

 protected:
  void OnDestroy() override;

 private:
  void Finish();

  platform::WeakRef<platform::GameObject> effectOrNull_;
  std::optional<Timer> timerOrNull_;
  std::function<void()> onCompleted_;
  bool initialized_ = false;
};

}  // namespace tc
