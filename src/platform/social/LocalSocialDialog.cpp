/*
 * Fills the page's three texts and hands the first button press to the callback set by its owner,
 * true for send and false for cancel.
 */
#include "platform/social/LocalSocialDialog.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"

namespace tc::platform {

void LocalSocialDialog::Show(const std::string& title, const std::string& message,
                             const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& line : lines) list += (list.empty() ? "" : "\n") + line;
  SetTextAt(GetTransform(), "Sheet/Title", title);
  SetTextAt(GetTransform(), "Sheet/Message", message);
  SetTextAt(GetTransform(), "Sheet/Recipients", list);
}

void LocalSocialDialog::Answer(bool send) {
  // A second press on either button finds the flag set and does nothing, so one page gives at most
  // one answer.
  if (answered_) return;
  answered_ = true;
  // The answer destroys this page; copy it out first.
  const auto answer = onAnswer;
  if (answer) answer(send);
}

void RegisterLocalSocialComponents() {
  ComponentRegistry::Instance()
      .Register<LocalSocialDialog>("LocalSocialDialog")
      .Method<&LocalSocialDialog::Send>("Send")
      .Method<&LocalSocialDialog::Cancel>("Cancel");
}

}  // namespace tc::platform
