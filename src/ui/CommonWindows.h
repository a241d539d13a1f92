#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/ErrorCode.h"
#include "ui/Window.h"

namespace tc {

// The text key shown for one error code.
struct ErrorMessage {
  ErrorCode code = ErrorCode::None;
  std::string textId;

  void Serialize(platform::Archive& a) { a.Field("code", code).Field("textId", textId); }
};

// The fatal-error window: shows the text configured for its code and the code's name.
class ErrorWindow : public Window, public IWindowContext<ErrorCode> {
 public:
  StringEvent updateErrorMessge;
  std::vector<ErrorMessage> messages;
  ObjectsArrayEvent updateErrorCode;

  void Init(const ErrorCode& code) override { code_ = code; }
  ErrorCode Code() const { return code_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  ErrorCode code_ = ErrorCode::None;
};

// A yes/no question; the opener sets `action`, the buttons call Exit and close the window
// through their own bindings. The action ends with the window.
class ConfirmationWindow : public Window {
 public:
  std::function<void(bool)> action;

  void Exit(bool confirmed);
  void Confirm() { Exit(true); }
  void Decline() { Exit(false); }

 protected:
  void OnDestroy() override;
};

// A title and a message given by the opener.
class InfoMessageWindow : public Window {
 public:
  StringEvent updateMessage;
  StringEvent updateTitle;

  void Init(const std::string& title, const std::string& message);

  void Serialize(platform::Archive& a) override;
};

// What the update window needs of the configuration in force, handed over by its opener.
struct AppUpdateInfo {
  bool isUpdateRequired = false;
  std::string androidStoreUrl;

  void Serialize(platform::Archive& a) {
    a.Field("isUpdateRequired", isUpdateRequired).Field("androidStoreUrl", androidStoreUrl);
  }
};

// The app-update window: a required update cannot be dismissed; the store button opens the
// configured store page.
class NewVersionWindow : public Window, public IWindowContext<AppUpdateInfo> {
 public:
  BoolEvent allowCancel;

  void Init(const AppUpdateInfo& info) override { info_ = info; }
  void OpenStore();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  AppUpdateInfo info_;
};

// The settings window: its controls are bound in its template to other components.
class SettingsWindow : public Window {};

}  // namespace tc
