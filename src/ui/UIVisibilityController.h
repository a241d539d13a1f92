#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "runtime/IAnimated.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/UIGroup.h"

namespace tc {

namespace platform {
class Canvas;
}

// Shows and hides its object's layer with the groups it belongs to. A change fades over
// fadeDurationMs of frame time (0: at once); the settled state, not the one being faded to,
// answers SyncUIVisibilityState, and the end of a fade is announced with
// EvUIVisilibityStateChanged, also when a contrary wish brought it back where it started. A
// canvas group on the same object takes the opacity as its alpha and blocks taps while the
// layer shows at all; a canvas there takes the sorting layer and order a toggle or an override
// names, and its own again otherwise. Each listed bar part is the child named after it
// ("StarsBar", ...), shown unless the wish hides it.
class UIVisibilityController : public platform::Component, public IAnimated {
 public:
  std::vector<UIGroup> groups;
  std::vector<UIOption> options;
  bool visibleAtStart = false;
  int32_t fadeDurationMs = 0;
  // The layer's opacity, 0 hidden to 1 shown, every time it changes; drawing binds to it.
  FloatEvent onVisibilityChanged;

  bool Hidden() const { return hidden_; }
  bool ScheduledHidden() const { return scheduledHidden_; }
  float Visibility() const { return visibility_; }
  bool BaseVisibleState() const { return baseVisibleState_; }
  // Whether a bar part shows (true for a part it does not list).
  bool OptionShown(UIOption option) const;

  // The end of a show or hide.
  void OnAnimationComplete() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool InGroup(UIGroup group) const;
  void OnToggleUI(const EvToggleUI& ev);
  void OnSetOverrideUI(const EvSetOverrideUI& ev);
  void OnResetOverrideUI(const EvResetOverrideUI& ev);
  void OnSyncUIVisibilityState(SyncUIVisibilityState& request);
  void Change(bool visible, bool skipAnimation, const std::string& layerName, int32_t order,
              const std::optional<std::vector<UIOption>>& hideOptions);
  void SetVisibility(float value);

  bool baseVisibleState_ = false;
  bool hidden_ = true;
  bool scheduledHidden_ = true;
  float visibility_ = 0.f;
  bool announced_ = false;
  bool animating_ = false;
  std::string ownLayerName_;
  int32_t ownOrder_ = 0;
  bool ownCaptured_ = false;
  std::vector<UIOption> hiddenOptions_;
};

// The screen fader's canvas: switched off while the screen is captured into a texture, so the
// capture does not hold the fader.
class ScreenFader : public platform::Component {
 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnToggleGraphicsForRenderToTexture(const EvToggleGraphicsForRenderToTexture& ev);
  platform::WeakRef<platform::Canvas> canvas_;
};

}  // namespace tc
