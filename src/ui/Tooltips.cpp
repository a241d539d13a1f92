/*
 * Keeps tooltips from staying open together by passing an event between animator states. Leaving
 * the inactive state broadcasts EvHideOthersTooltip, and each active state subscribed at that
 * moment sets the "Hide" trigger on its own animator. Views only set "Show"; the animator's states
 * do the rest. The label spawner is separate and creates a label from a template, then hands it a
 * text id.
 */
#include "ui/Tooltips.h"

#include "events/EventManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

namespace tc {

namespace {
// Its address serves as the subscription key and its value is not read, so subscribing and
// unsubscribing must both pass this same variable.
const char kHideKey = 0;
}  // namespace

TooltipActiveState::~TooltipActiveState() { Unsubscribe(); }

void TooltipActiveState::OnStateEnter(platform::Animator& anim, const platform::AnimatorStateInfo&,
                                      int) {
  animator = &anim;
  // Drops an earlier subscription first, so entering again without an exit does not leave two
  // handlers.
  Unsubscribe();
  // Tied to the animator's life: a tooltip destroyed while shown hears nothing more.
  EventManager::Subscribe<EvHideOthersTooltip>(
      this, &kHideKey, [this](const EvHideOthersTooltip& e) { OnHideOthersTooltip(e); }, anim.Life());
  subscribed_ = true;
}

void TooltipActiveState::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  Unsubscribe();
}

void TooltipActiveState::OnHideOthersTooltip(const EvHideOthersTooltip&) {
  if (auto* a = animator.Get()) a->SetTrigger("Hide");
}

void TooltipActiveState::Unsubscribe() {
  // Makes the call harmless when nothing is subscribed, which lets enter, exit and the destructor
  // all use it freely.
  if (!subscribed_) return;
  EventManager::Unsubscribe<EvHideOthersTooltip>(this, &kHideKey);
  subscribed_ = false;
}

void TooltipInactiveState::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  EventManager::Broadcast(EvHideOthersTooltip{});
}

void TooltipView::Serialize(platform::Archive& a) { a.Field("canShow", canShow); }

void TooltipView::Show() {
  if (!canShow) return;
  if (auto* anim = GetComponent<platform::Animator>()) anim->SetTrigger("Show");
}

void TooltipLabel::Serialize(platform::Archive& a) { a.Field("updateStringId", updateStringId); }

void TooltipLabelSpawner::Serialize(platform::Archive& a) {
  a.Field("labelTemplate", labelTemplate).Field("textId", textId);
}

TooltipLabel* TooltipLabelSpawner::SpawnLabel() {
  platform::GameObject* object = platform::Instantiate(labelTemplate.Get(), nullptr);
  if (!object) return nullptr;
  auto* label = object->GetComponent<TooltipLabel>();
  if (!label) {
    platform::Log::Warning("The tooltip label template has no TooltipLabel");
    return nullptr;
  }
  // The text id goes out through the label's own event, so whatever is bound there receives it.
  label->updateStringId.Invoke(textId);
  return label;
}

void RegisterTooltips() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<TooltipView>("TooltipView")
      .Method<&TooltipView::SetCanShow>("SetCanShow")
      .Method<&TooltipView::Show>("Show");
  registry.Register<TooltipLabel>("TooltipLabel");
  registry.Register<BoolInverter>("BoolInverter").Method<&BoolInverter::Invert>("Invert");
  registry.Register<TooltipLabelSpawner>("TooltipLabelSpawner")
      .Method<&TooltipLabelSpawner::Spawn>("Spawn");
  platform::StateBehaviourRegistry::Register<TooltipActiveState>("TooltipActiveState");
  platform::StateBehaviourRegistry::Register<TooltipInactiveState>("TooltipInactiveState");
}

}  // namespace tc
