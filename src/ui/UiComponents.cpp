/*
 * Enters the user interface's types into the registries under the string names by which data
 * refers to them. Components come first, each with the methods data may bind to; then the animator
 * state behaviours, and last the contexts that windows can be given as JSON. Windows go through
 * RegisterWindow, which adds the shared close methods, while several families of views register
 * themselves through functions called from here.
 */
#include "ui/UiComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Animator.h"
#include "runtime/TimerUtils.h"
#include "ui/ButtonHandler.h"
#include "ui/CommonWindows.h"
#include "ui/ContentLoadingConfirmationWindow.h"
#include "ui/FormattedText.h"
#include "ui/ScreenFit.h"
#include "ui/SimpleProgressBar.h"
#include "ui/UIVisibilityController.h"
#include "ui/WindowContexts.h"
#include "ui/WindowsManager.h"
#include "ui/WindowsToggleGroup.h"
#include "ui/windows/GameHUD.h"
#include "ui/windows/ChallengeTrailsViews.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/LevelNotices.h"
#include "ui/windows/LevelWindows.h"
#include "ui/windows/PowerUpButtons.h"
#include "ui/windows/ShopWindow.h"
#include "ui/windows/UserActions.h"

namespace tc {

namespace {


// The text pair an Info window shows.
struct InfoMessage {
  std::string title;
  std::string message;
  // These field names are the keys expected in the context's JSON.
  void Serialize(platform::Archive& a) { a.Field("title", title).Field("message", message); }
};

}  // namespace

// The strings, not the C++ names, are what data is matched against: a class or method can be
// renamed freely as long as its string stays as spelled here.
void RegisterUiComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  // The base class is registered as well, so a window template needs no class of its own when
  // opening and closing is all it does.
  RegisterWindow<Window>("Window");
  RegisterWindow<ErrorWindow>("ErrorWindow");
  // RegisterWindow returns the component's type entry, so further methods add to the shared ones:
  // this window offers four close methods and three of its own, seven in all.
  RegisterWindow<ConfirmationWindow>("ConfirmationWindow")
      .Method<&ConfirmationWindow::Exit>("Exit")
      .Method<&ConfirmationWindow::Confirm>("Confirm")
      .Method<&ConfirmationWindow::Decline>("Decline");
  RegisterWindow<InfoMessageWindow>("InfoMessageWindow");
  RegisterWindow<NewVersionWindow>("NewVersionWindow").Method<&NewVersionWindow::OpenStore>("OpenStore");
  RegisterWindow<SettingsWindow>("SettingsWindow");
  RegisterWindow<ExitLevelConfirmation>("ExitLevelConfirmation")
      .Method<&ExitLevelConfirmation::ConfirmExit>("ConfirmExit");
  RegisterWindow<ContentLoadingConfirmationWindow>("ContentLoadingConfirmationWindow")
      .Method<&ContentLoadingConfirmationWindow::OnContinue>("OnContinue")
      .Method<&ContentLoadingConfirmationWindow::OnFailrue>("OnFailrue");
  registry.Register<PlayerInputChecker>("PlayerInputChecker");
  registry.Register<WindowsManager>("WindowsManager");
  registry.Register<WindowsFader>("WindowsFader");
  // Bound by name, the end of a show or hide can be reported from data as well as by the
  // controller itself.
  registry.Register<UIVisibilityController>("UIVisibilityController")
      .Method<&UIVisibilityController::OnAnimationComplete>("OnAnimationComplete");
  registry.Register<ScreenFader>("ScreenFader");
  registry.Register<WindowsToggleGroup>("WindowsToggleGroup")
      .Method<&WindowsToggleGroup::OpenWindow>("OpenWindow")
      .Method<&WindowsToggleGroup::CloseCurrent>("CloseCurrent");
  registry.Register<ToggleHelper>("ToggleHelper");
  registry.Register<ButtonHandler>("ButtonHandler");
  // The casts pick one overload where a method has several; without them the address would be
  // ambiguous and the code would not compile. Both forms of NaviageToUrl, without an argument and
  // with a string, share one name, while OpenLastLoadedStoryScene answers to two names.
  registry.Register<UserActions>("UserActions")
      .Method<static_cast<void (UserActions::*)()>(&UserActions::ExitLevel)>("ExitLevel")
      .Method<static_cast<void (UserActions::*)()>(&UserActions::ExitLevelWithConfirmation)>(
          "ExitLevelWithConfirmation")
      .Method<static_cast<void (UserActions::*)()>(&UserActions::NaviageToUrl)>("NaviageToUrl")
      .Method<static_cast<void (UserActions::*)(const std::string&)>(&UserActions::NaviageToUrl)>(
          "NaviageToUrl")
      .Method<static_cast<void (UserActions::*)()>(&UserActions::OpenWindow)>("OpenWindow")
      .Method<static_cast<void (UserActions::*)()>(&UserActions::CloseWindow)>("CloseWindow")
      .Method<&UserActions::CloseAllWindows>("CloseAllWindows")
      .Method<&UserActions::ReturnToCase>("ReturnToCase")
      .Method<&UserActions::QuitFromApplication>("QuitFromApplication")
      .Method<&UserActions::CopyUserIdToClipboard>("CopyUserIdToClipboard")
      .Method<&UserActions::ChangeGRDPSettings>("ChangeGRDPSettings")
      .Method<&UserActions::RestartApplication>("RestartApplication")
      .Method<&UserActions::OpenLastLoadedStoryScene>("OpenLastLoadedStoryScene")
      .Method<&UserActions::OpenLastLoadedStoryScene>("LoadLastPlayedStoryScene");
  registry.Register<FormattedText>("FormattedText")
      .Method<&FormattedText::UpdateArgs>("UpdateArgs")
      .Method<&FormattedText::UpdateValue>("UpdateValue")
      .Method<&FormattedText::UpdateNumber>("UpdateNumber")
      .Method<&FormattedText::UpdateText>("UpdateText");
  registry.Register<SimpleProgressBar>("SimpleProgressBar")
      .Method<&SimpleProgressBar::SetProgress>("SetProgress");
  registry.Register<GameHUD>("GameHUD");
  // Each of these functions registers its own family, so a caller of RegisterUiComponents need not
  // know them.
  RegisterLevelWindows();
  RegisterLevelRewardWindows();
  RegisterLevelNotices();
  RegisterChallengeTrailsViews();
  RegisterPowerUpButtons();
  RegisterShop();
  RegisterScreenFit();
  // State behaviours sit on animator states instead of objects, hence the separate registry. These
  // two carry a window's life cycle: the first reports it opened, the second closes and destroys
  // it.
  platform::StateBehaviourRegistry::Register<WindowOpenState>("WindowOpenState");
  platform::StateBehaviourRegistry::Register<CloseWindowOnComplete>("CloseWindowOnComplete");

  // Each entry ties a window class to the type of context it takes, with the names of both.
  WindowContexts::Register<ErrorWindow, ErrorCode>("ErrorWindow", "ErrorCode");
  WindowContexts::Register<NewVersionWindow, AppUpdateInfo>("NewVersionWindow", "AppUpdateInfo");
  WindowContexts::Register<ExitLevelConfirmation, LevelFailReason>("ExitLevelConfirmation",
                                                                  "LevelFailReason");
  // This window needs a reader of its own because its Init takes two texts, not a single context
  // value. The reader returns false only with the reason in error.
  WindowContexts::Register(
      "InfoMessageWindow", "InfoMessage",
      [](Window& window, const platform::Json& json, std::string& error) {
        auto* info = dynamic_cast<InfoMessageWindow*>(&window);
        // A window of another class is not treated as an error: it is left untouched and the
        // reader reports success.
        if (!info) return true;
        InfoMessage m;
        try {
          // Reading throws on bad input. The catch turns that into an error text, and since Init
          // comes later, a failed read leaves the window unchanged.
          platform::ReadValue(json, m, platform::ReadSite{"--context"});
        } catch (const std::exception& e) {
          error = e.what();
          return false;
        }
        // The texts are keys, looked up as the life-gift controller does.
        info->Init(TimerUtils::Text(m.title, m.title), TimerUtils::Text(m.message, m.message));
        return true;
      });
}

}  // namespace tc
