#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// A tooltip starts to show: every shown tooltip hides.
struct EvHideOthersTooltip {};

// On a tooltip animator's shown state: while in it, another tooltip showing sets "Hide".
class TooltipActiveState : public platform::StateMachineBehaviour {
 public:
  platform::WeakRef<platform::Animator> animator;

  ~TooltipActiveState() override;
  void OnStateEnter(platform::Animator& anim, const platform::AnimatorStateInfo& info,
                    int layer) override;
  void OnStateExit(platform::Animator& anim, const platform::AnimatorStateInfo& info,
                   int layer) override;

 private:
  void OnHideOthersTooltip(const EvHideOthersTooltip&);
  void Unsubscribe();
  bool subscribed_ = false;
};

// On a tooltip animator's hidden state: leaving it (the tooltip starts to show) hides the others.
class TooltipInactiveState : public platform::StateMachineBehaviour {
 public:
  void OnStateExit(platform::Animator& anim, const platform::AnimatorStateInfo& info,
                   int layer) override;
};

// The bubble of a control's tooltip: a tap shows it ("Show" on its animator) while the control
// says it may.
class TooltipView : public platform::Component {
 public:
  bool canShow = false;
  void SetCanShow(bool on) { canShow = on; }
  void Show();
  void Serialize(platform::Archive& a) override;
};

// A free-standing label that shows one text key.
class TooltipLabel : public platform::Component {
 public:
  StringEvent updateStringId;
  void Serialize(platform::Archive& a) override;
};

class TooltipLabelSpawner : public platform::Component {
 public:
  platform::TemplateRef labelTemplate;
  std::string textId;

  // Bound to a control; makes a label without a parent.
  void Spawn() { SpawnLabel(); }
  TooltipLabel* SpawnLabel();
  void Serialize(platform::Archive& a) override;
};

// Hands a bool on negated: a view shown while its input is false (a lock while not unlocked).
class BoolInverter : public platform::Component {
 public:
  BoolEvent onInverted;
  void Invert(bool value) { onInverted.Invoke(!value); }
  void Serialize(platform::Archive& a) override { a.Field("onInverted", onInverted); }
};

void RegisterTooltips();

}  // namespace tc
