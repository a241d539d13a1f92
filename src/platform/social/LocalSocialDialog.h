#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace tc::platform {

// The local network's own page for its request and share dialogs: what is sent, to whom, with
// send and cancel. In the game window a person answers it; headless the network answers by
// its file while it is shown.
class LocalSocialDialog : public Component {
 public:
  static constexpr const char* kTemplate = "social/Dialog";

  // Set by the network when it shows the page: true when the person sends.
  std::function<void(bool send)> onAnswer;

  // `lines` are the recipients' names, or the shared address.
  void Show(const std::string& title, const std::string& message, const std::vector<std::string>& lines);

  // Button actions.
  void Send() { Answer(true); }
  void Cancel() { Answer(false); }

 private:
  void Answer(bool send);
  bool answered_ = false;
};

void RegisterLocalSocialComponents();

}  // namespace tc::platform
