#include "platform/social/LocalSocialDialog.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"

namespace tc::platform {

void LocalSocialDialog::Show(const std::string& title, const std::string& message,
                             const std::vector<std::string>& lines) {
  const auto set = [this](std::string_view path, const std::string& value) {
    Transform* t = GetTransform().Find(path);
    Text* text = t ? t->GetGameObject().GetComponent<Text>() : nullptr;
    if (text) text->SetText(value);
  };
  std::string list;
  for (const std::string& line : lines) list += (list.empty() ? "" : "\n") + line;
  set("Sheet/Title", title);
  set("Sheet/Message", message);
  set("Sheet/Recipients", list);
}

void LocalSocialDialog::Answer(bool send) {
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
