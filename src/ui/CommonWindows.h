#pragma once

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

// The app-update window: a required update cannot be dismissed; the store button opens the
// configured store page.
class NewVersionWindow : public Window {
 public:
  BoolEvent allowCancel;

  void OpenStore();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

// Actions that buttons of prepared objects bind to.
class UserActions : public platform::Component {
 public:
  void RestartApplication();
  // Opens the chapter the player last played (the tutorial before any).
  void LoadLastPlayedStoryScene();
};

}  // namespace tc
