/*
 * Feeds a debug panel and its helper widgets through the event bus. Values are asked for with
 * SyncBroadcast, which hands a request struct to whoever answers, and are passed on to the scene
 * through string events or a label. The window reads its values in Start and afterwards refreshes
 * only the time scale. Bus subscriptions last from OnEnable to OnDisable, so changes made in
 * between go unheard. The registration function at the end gives the classes and their button
 * handlers the names they are known by.
 */
#include "ui/windows/CheatsWindow.h"

#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/SkillEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/BuildFlags.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"
#include "runtime/ToolsHUD.h"
#include "services/AdShow.h"
#include "ui/UiComponents.h"

namespace tc {

void CheatsButton::Start() {
  if (!platform::BuildFlags::IsDebugBuild()) GetGameObject().SetActive(false);
}

void CheatsButton::OpenCheats() {
  SyncOpenWindow open;
  open.id = WindowID::CheatsWindow;
  EventManager::SyncBroadcast(open);
}

void CheatsWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("applicationLoadingTime", applicationLoadingTime).Field("timeScale", timeScale);
  a.Field("updateUserId", updateUserId);
}

void CheatsWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&CheatsWindow::OnCheatsChanged>(this);
}

void CheatsWindow::OnDisable() {
  Window::OnDisable();
  EventManager::Unsubscribe<&CheatsWindow::OnCheatsChanged>(this);
}

void CheatsWindow::Start() {
  Window::Start();
  // Looked up once and held weakly: the counter toggles do nothing when no HUD was found here or
  // when it has since been destroyed.
  toolsHUDOrNull_ = platform::FindObjectOfType<ToolsHUD>();
  // If nobody answers, the panel shows the value the request was constructed with.
  SyncApplicationLoadingTime loading;
  EventManager::SyncBroadcast(loading);
  applicationLoadingTime.Invoke(Format("{0:F2}", loading.value));
  RaiseTimeScale();
  updateUserId.Invoke(platform::Nimbrel::Instance().GetNimbrelUserId());
}

void CheatsWindow::RaiseTimeScale() { timeScale.Invoke(Format("{0}", platform::Time::timeScale)); }

// The event is only a signal. The time scale is read afresh from the platform, so a change that
// left it alone just repeats the same text.
void CheatsWindow::OnCheatsChanged(const EvCheatsChanged&) { RaiseTimeScale(); }

void CheatsWindow::ToggleFpsCounter() {
  if (ToolsHUD* hud = toolsHUDOrNull_.Get()) hud->ToggleFpsCounter();
}

void CheatsWindow::ToggleSkillCounter() {
  if (ToolsHUD* hud = toolsHUDOrNull_.Get()) hud->ToggleSkillCounter();
}

// The ad facade answers over the bus: the windows' library links below the services'.
void CheatsWindow::ShowInterstitial() { EventManager::Broadcast(EvShowAdOnDemand{AdType::Interstitial}); }

void CheatsWindow::ShowRewarded() { EventManager::Broadcast(EvShowAdOnDemand{AdType::RewardVideo}); }

void ButtonSkillInfo::OnEnable() { EventManager::Subscribe<&ButtonSkillInfo::OnUserSkillChanged>(this); }

void ButtonSkillInfo::OnDisable() {
  EventManager::Unsubscribe<&ButtonSkillInfo::OnUserSkillChanged>(this);
}

void ButtonSkillInfo::Start() {
  SyncUserSkill skill;
  EventManager::SyncBroadcast(skill);
  // Only a null pointer gives "N/A"; a stored skill of zero still shows as a number.
  SetText(skill.userSkillOrNull ? std::to_string(skill.userSkillOrNull->skill) : "N/A");
}

// The event carries the new skill, so no second request is needed.
void ButtonSkillInfo::OnUserSkillChanged(const EvUserSkillChanged& ev) {
  SetText(std::to_string(ev.userSkill));
}

void ButtonSkillInfo::SetText(const std::string& text) {
  if (auto* label = textField.Get<platform::Text>(*this)) label->SetText(text);
}

void RegisterCheatsWindowComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  // A handler is reachable by name only if it is listed here, so a new button action needs its own
  // Method entry.
  registry.Register<CheatsButton>("CheatsButton").Method<&CheatsButton::OpenCheats>("OpenCheats");
  RegisterWindow<CheatsWindow>("CheatsWindow")
      .Method<&CheatsWindow::ToggleFpsCounter>("ToggleFpsCounter")
      .Method<&CheatsWindow::ToggleSkillCounter>("ToggleSkillCounter")
      .Method<&CheatsWindow::ShowInterstitial>("ShowInterstitial")
      .Method<&CheatsWindow::ShowRewarded>("ShowRewarded");
  registry.Register<ButtonSkillInfo>("ButtonSkillInfo");
}

}  // namespace tc
