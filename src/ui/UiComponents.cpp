#include "ui/UiComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "ui/CommonWindows.h"
#include "ui/ContentLoadingConfirmationWindow.h"
#include "ui/FormattedText.h"
#include "ui/UIVisibilityController.h"
#include "ui/WindowsManager.h"

namespace tc {

void RegisterUiComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Window>("Window").Method<&Window::Close>("Close");
  registry.Register<ErrorWindow>("ErrorWindow").Method<&ErrorWindow::Close>("Close");
  registry.Register<NewVersionWindow>("NewVersionWindow")
      .Method<&NewVersionWindow::Close>("Close")
      .Method<&NewVersionWindow::OpenStore>("OpenStore");
  registry.Register<ContentLoadingConfirmationWindow>("ContentLoadingConfirmationWindow")
      .Method<&ContentLoadingConfirmationWindow::Close>("Close")
      .Method<&ContentLoadingConfirmationWindow::OnContinue>("OnContinue")
      .Method<&ContentLoadingConfirmationWindow::OnFailrue>("OnFailrue");
  registry.Register<WindowsManager>("WindowsManager");
  registry.Register<UIVisibilityController>("UIVisibilityController")
      .Method<&UIVisibilityController::OnAnimationComplete>("OnAnimationComplete");
  registry.Register<UserActions>("UserActions")
      .Method<&UserActions::RestartApplication>("RestartApplication")
      .Method<&UserActions::LoadLastPlayedStoryScene>("LoadLastPlayedStoryScene");
  registry.Register<FormattedText>("FormattedText")
      .Method<&FormattedText::UpdateArgs>("UpdateArgs")
      .Method<&FormattedText::UpdateValue>("UpdateValue")
      .Method<&FormattedText::UpdateNumber>("UpdateNumber")
      .Method<&FormattedText::UpdateText>("UpdateText");
}

}  // namespace tc
