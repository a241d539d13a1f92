#include "ui/CommonWindows.h"

#include "app/ShellEvents.h"
#include "gameplay/level/GameConfig.h"
#include "platform/http/UrlOpener.h"
#include "runtime/LogUtils.h"

namespace tc {

void ErrorWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateErrorMessge", updateErrorMessge)
      .Field("messages", messages)
      .Field("updateErrorCode", updateErrorCode);
}

void ErrorWindow::Start() {
  for (const ErrorMessage& m : messages) {
    if (m.code != code_) continue;
    if (!m.textId.empty()) updateErrorMessge.Invoke(m.textId);
    break;
  }
  updateErrorCode.Invoke({FormatArg(ToString(code_))});
}

void NewVersionWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("allowCancel", allowCancel);
}

void NewVersionWindow::Start() {
  allowCancel.Invoke(!GameConfigController::Current().GetConfig().isUpdateRequired);
}

void NewVersionWindow::OpenStore() {
  const std::string& url = GameConfigController::Current().GetConfig().androidStoreUrl;
  // The address comes with the remote configuration: only a secure web page is opened.
  if (!platform::IsHttpsUrl(url)) {
    LogUtils::LogErrorFormat("NewVersionWindow.OpenStore: not an https address, not opened: {0}",
                             url);
    return;
  }
  platform::IUrlOpener::Current().Open(url);
}

void UserActions::RestartApplication() {
  EventManager::Broadcast(EvRestartApplication{false, WindowID::None});
}

void UserActions::LoadLastPlayedStoryScene() {
  EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
}

}  // namespace tc
