#pragma once

#include <string>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/Component.h"
#include "ui/Window.h"

namespace tc {

// Asks to leave the level with a reason; ConfirmExit sends it.
class ExitLevelConfirmation : public Window, public IWindowContext<LevelFailReason> {
 public:
  LevelFailReason failReason = LevelFailReason::None;

  void Init(const LevelFailReason& reason) override { failReason = reason; }
  void ConfirmExit();

  void Serialize(platform::Archive& a) override;
};

// Actions that buttons of prepared objects bind to. A button's binding carries no value: the
// forms without an argument take the component's settings (one UserActions per button that
// needs its own); the forms with one serve events that carry the value.
class UserActions : public platform::Component {
 public:
  WindowID windowId = WindowID::None;
  LevelFailReason failReason = LevelFailReason::Quit;
  std::string url;

  void ExitLevel() { ExitLevel(failReason); }
  void ExitLevelWithConfirmation() { ExitLevelWithConfirmation(failReason); }
  void NaviageToUrl() { NaviageToUrl(url); }
  void OpenWindow() { OpenWindow(windowId); }
  void CloseWindow() { CloseWindow(windowId); }

  void ExitLevel(LevelFailReason reason);
  void ExitLevelWithConfirmation(LevelFailReason reason);
  void NaviageToUrl(const std::string& url);
  void RestartApplication();
  // Opens the chapter the player last played (the tutorial before any).
  void OpenLastLoadedStoryScene();
  void OpenWindow(WindowID id);
  void CloseWindow(WindowID id);
  void CloseAllWindows();
  void ReturnToCase();
  void QuitFromApplication();
  // The publishing service's user id, for the player to paste into a support mail.
  void CopyUserIdToClipboard();
  void ChangeGRDPSettings();

  void Serialize(platform::Archive& a) override;
};

}  // namespace tc
