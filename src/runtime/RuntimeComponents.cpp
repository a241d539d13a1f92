/*
 * Fills the component registry with the names under which components and their callable methods
 * can be looked up. The platform's own sets go in first, then the runtime's classes one by one,
 * with the animator behaviours added by their own function. Each Register call returns something
 * that Method can be chained on, so a method belongs to the class registered at the head of its
 * statement.
 */
#include "runtime/RuntimeComponents.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/EngineComponents.h"
#include "platform/present/PresentComponents.h"
#include "runtime/AnimationExtensions.h"
#include "runtime/AnimatorBehaviours.h"
#include "runtime/Console.h"
#include "runtime/ConsoleView.h"
#include "runtime/CurveAnimation.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/DisposableWraper.h"
#include "runtime/FPSCounter.h"
#include "runtime/FxAutoDestroyer.h"
#include "runtime/ObjectExtensions.h"
#include "runtime/PauseHandler.h"
#include "runtime/Singleton.h"
#include "runtime/SkeletonAnimationExtension.h"
#include "runtime/TemplateSlot.h"
#include "runtime/TimeManager.h"
#include "runtime/ToolsHUD.h"

namespace tc {

void RegisterRuntimeComponents() {
  platform::RegisterEngineComponents();
  platform::RegisterAudioComponents();
  platform::RegisterPresentComponents();
  // Bound by reference, so the entries land in the shared instance.
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Singleton>("Singleton");
  registry.Register<FxAutoDestroyer>("FxAutoDestroyer");
  registry.Register<TemplateSlot>("TemplateSlot").Method<&TemplateSlot::Toggle>("Toggle");
  // The string is separate from the C++ identifier: renaming the class in code need not change it,
  // but changing the string breaks any data that uses the old one. The spelling must stay in step
  // with that data.
  registry.Register<DisposableWraper>("DisposableWraper")
      .Method<&DisposableWraper::Dispose>("Dispose");
  registry.Register<ObjectExtensions>("ObjectExtensions")
      .Method<&ObjectExtensions::SetInactive>("SetInactive")
      .Method<&ObjectExtensions::Hide>("Hide");
  registry.Register<CurveAnimation>("CurveAnimation")
      .Method<&CurveAnimation::StartAnimation>("StartAnimation");
  registry.Register<Console>("Console");
  registry.Register<ConsoleView>("ConsoleView")
      .Method<&ConsoleView::ClearLogs>("ClearLogs")
      .Method<&ConsoleView::CopyLog>("CopyLog")
      .Method<&ConsoleView::EnterCommand>("EnterCommand");
  registry.Register<ConsoleFilterButton>("ConsoleFilterButton")
      .Method<&ConsoleFilterButton::Toggle>("Toggle");
  registry.Register<FPSCounter>("FPSCounter");
  registry.Register<TimeManager>("TimeManager");
  // Registering CheckPause lets a caller that knows only its name ask for a fresh check, besides
  // the handler's own calls.
  registry.Register<PauseHandler>("PauseHandler").Method<&PauseHandler::CheckPause>("CheckPause");
  registry.Register<AnimatorPauseHandler>("AnimatorPauseHandler");
  RegisterAnimatorBehaviours();
  registry.Register<InstancesCounterView>("InstancesCounterView");
  registry.Register<KeyShortcut>("KeyShortcut").Method<&KeyShortcut::ToggleTarget>("ToggleTarget");
  registry.Register<ToolsHUD>("ToolsHUD")
      .Method<&ToolsHUD::ToggleFpsCounter>("ToggleFpsCounter")
      .Method<&ToolsHUD::ToggleSkillCounter>("ToggleSkillCounter");
  registry.Register<SkeletonAnimationExtension>("SkeletonAnimationExtension")
      .Method<&SkeletonAnimationExtension::UpdateSkin>("UpdateSkin");
  registry.Register<AnimationExtensions>("AnimationExtensions")
      .Method<&AnimationExtensions::SetProgress>("SetProgress");
  using SetBool = void (AnimatorExtensions::*)(bool);
  using SetFloat = void (AnimatorExtensions::*)(float);
  // SetValue is overloaded, so its bare address is ambiguous as a template argument; each cast
  // picks one overload. Both go under the same name, one taking a bool and the other a float.
  registry.Register<AnimatorExtensions>("AnimatorExtensions")
      .Method<static_cast<SetBool>(&AnimatorExtensions::SetValue)>("SetValue")
      .Method<static_cast<SetFloat>(&AnimatorExtensions::SetValue)>("SetValue");
}

}  // namespace tc
