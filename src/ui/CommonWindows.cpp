/*
 * Windows for errors, yes/no questions, messages and app updates, which pass their data to the
 * view through events bound in the template. ErrorWindow and NewVersionWindow store their context
 * in Init and publish it in Start, so Init has to come first; InfoMessageWindow publishes straight
 * from Init.
 */
#include "ui/CommonWindows.h"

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
  Window::Start();
  // The first entry with the code wins, even if its text key is empty; then, as with no match, the
  // message event is not invoked. The code's name is sent in every case.
  for (const ErrorMessage& m : messages) {
    if (m.code != code_) continue;
    if (!m.textId.empty()) updateErrorMessge.Invoke(m.textId);
    break;
  }
  updateErrorCode.Invoke({FormatArg(ToString(code_))});
}

void ConfirmationWindow::Exit(bool confirmed) {
  if (action) action(confirmed);
}

void ConfirmationWindow::OnDestroy() {
  // Dropping the action also releases whatever the opener captured in it.
  action = nullptr;
  Window::OnDestroy();
}

void InfoMessageWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateMessage", updateMessage).Field("updateTitle", updateTitle);
}

void InfoMessageWindow::Init(const std::string& title, const std::string& message) {
  updateTitle.Invoke(title);
  updateMessage.Invoke(message);
}

void NewVersionWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("allowCancel", allowCancel);
}

void NewVersionWindow::Start() {
  Window::Start();
  allowCancel.Invoke(!info_.isUpdateRequired);
}

void NewVersionWindow::OpenStore() {
  const std::string& url = info_.androidStoreUrl;
  // The address comes with the remote configuration: only a secure web page is opened.
  if (!platform::IsHttpsUrl(url)) {
    LogUtils::LogErrorFormat("NewVersionWindow.OpenStore: not an https address, not opened: {0}",
                             url);
    return;
  }
  platform::IUrlOpener::Current().Open(url);
}

}  // namespace tc
