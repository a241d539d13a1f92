#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/UIGroup.h"

namespace tc {

// Shows and hides its object's layer with the groups it belongs to. A change fades over
// fadeDurationMs of frame time (0: at once); the settled state, not the one being faded to,
// answers SyncUIVisibilityState, and the end of a fade is announced with
// EvUIVisilibityStateChanged. A canvas group on the same object takes the opacity as its alpha
// and blocks taps while the layer shows at all; a canvas there takes the sorting layer and
// order a toggle names.
class UIVisibilityController : public platform::Component {
 public:
  std::vector<UIGroup> groups;
  bool visibleAtStart = false;
  int32_t fadeDurationMs = 0;
  // The layer's opacity, 0 hidden to 1 shown, every time it changes; drawing binds to it.
  FloatEvent onVisibilityChanged;

  bool Hidden() const { return hidden_; }
  bool ScheduledHidden() const { return scheduledHidden_; }
  float Visibility() const { return visibility_; }
  bool BaseVisibleState() const { return baseVisibleState_; }

  // The end of a show or hide.
  void OnAnimationComplete();

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool InGroup(UIGroup group) const;
  void OnToggleUI(const EvToggleUI& ev);
  void OnSyncUIVisibilityState(SyncUIVisibilityState& request);
  void Change(bool visible, bool skipAnimation);
  void SetVisibility(float value);

  bool baseVisibleState_ = false;
  bool hidden_ = true;
  bool scheduledHidden_ = true;
  float visibility_ = 0.f;
  bool announced_ = false;
};

}  // namespace tc
