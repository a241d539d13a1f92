/*
 * Turns button presses into requests to the rest of the game. Most methods build an event and hand
 * it to EventManager, while links, the clipboard, quitting and privacy settings go straight to the
 * platform layer. Leaving a level can take two steps: the confirmation window is opened and given
 * the reason, and the level ends only when its ConfirmExit sends the completion event.
 */
#include "ui/windows/UserActions.h"

#include "app/ShellEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/http/UrlOpener.h"
#include "runtime/LogUtils.h"

namespace tc {

void ExitLevelConfirmation::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("failReason", failReason);
}

void ExitLevelConfirmation::ConfirmExit() {
  EventManager::Broadcast(EvStartLevelCompletion{false, failReason});
}

void UserActions::Serialize(platform::Archive& a) {
  a.Field("windowId", windowId).Field("failReason", failReason).Field("url", url);
}

void UserActions::ExitLevel(LevelFailReason reason) {
  EventManager::Broadcast(EvStartLevelCompletion{false, reason});
}

// The opened window comes back in the request that SyncBroadcast returns, so the reason is set on
// it within this same call. If the window or its component is not found, a warning is logged and
// the level goes on.
void UserActions::ExitLevelWithConfirmation(LevelFailReason reason) {
  SyncOpenWindow request;
  request.id = WindowID::ExitLevelConfirmation;
  Window* window = EventManager::SyncBroadcast(request).window;
  if (!window) {
    LogTemplate::WarningFormat("Window not found {0}", WindowID::ExitLevelConfirmation);
    return;
  }
  auto* confirmation = window->GetComponent<ExitLevelConfirmation>();
  if (!confirmation) {
    LogTemplate::Warning("ExitLevelConfirmation not found");
    return;
  }
  confirmation->failReason = reason;
}

// rfind with position 0 matches only at the very start, so "mailto:" further inside a url does not
// let it through.
void UserActions::NaviageToUrl(const std::string& url) {
  // Urls come from data: only secure web pages and mail links are handed to the system.
  if (!platform::IsHttpsUrl(url) && url.rfind("mailto:", 0) != 0) {
    LogUtils::LogErrorFormat("UserActions.NaviageToUrl: not opened: {0}", url);
    return;
  }
  platform::IUrlOpener::Current().Open(url);
}

void UserActions::RestartApplication() {
  EventManager::Broadcast(EvRestartApplication{false, WindowID::None});
}

void UserActions::OpenLastLoadedStoryScene() {
  EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
}

void UserActions::OpenWindow(WindowID id) {
  SyncOpenWindow request;
  request.id = id;
  EventManager::SyncBroadcast(request);
}

void UserActions::CloseWindow(WindowID id) {
  SyncCloseWindow request;
  request.id = id;
  EventManager::SyncBroadcast(request);
}

void UserActions::CloseAllWindows() { EventManager::Broadcast(EvCloseAllWindows{}); }

void UserActions::ReturnToCase() { EventManager::Broadcast(EvReturnToCase{}); }

// Does nothing when no engine is current.
void UserActions::QuitFromApplication() {
  if (platform::Engine* engine = platform::Engine::CurrentOrNull()) engine->Quit();
}

void UserActions::CopyUserIdToClipboard() {
  platform::IClipboard::Current().SetText(platform::Nimbrel::Instance().GetNimbrelUserId());
}

void UserActions::ChangeGRDPSettings() { platform::Nimbrel::Instance().ShowPrivacyPolicySettings(); }

}  // namespace tc
