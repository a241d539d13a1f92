/*
 * Takes a page from hidden to shown to ended on unscaled frame time. Update opens it after
 * openAfterS seconds, calls onOpen, then counts the time on screen until closeAfterS ends it,
 * while the registered button methods may end it sooner. Once ended it stays so, and onEnd is not
 * called again.
 */
#include "platform/sdk/LocalServiceScreen.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/present/Widgets.h"

namespace tc::platform {

void LocalServiceScreen::Awake() { SetShown(false); }

void LocalServiceScreen::Show(const std::string& title, const std::string& message,
                              const std::string& action, const std::string& close) {
  Transform& root = GetTransform();
  SetTextAt(root, "Page/Panel/Title", title);
  SetTextAt(root, "Page/Panel/Message", message);
  SetTextAt(root, "Page/Panel/Action/Label", action);
  SetTextAt(root, "Page/Panel/Close/Label", close);
  if (Transform* t = root.Find("Page/Panel/Action")) t->GetGameObject().SetActive(!action.empty());
}

void LocalServiceScreen::SetShown(bool shown) {
  shown_ = shown;
  if (Transform* t = GetTransform().Find("Page")) t->GetGameObject().SetActive(shown);
}

void LocalServiceScreen::Update() {
  if (ended_) return;
  elapsedS_ += Time::unscaledDeltaTime;
  if (!shown_) {
    if (elapsedS_ < openAfterS) return;
    SetShown(true);
    // Calls a copy, so the running function stays alive even if the callback replaces onOpen or
    // destroys the page.
    const auto open = onOpen;
    if (open) open();
    return;
  }
  shownS_ += Time::unscaledDeltaTime;
  if (closeAfterS >= 0 && shownS_ >= closeAfterS) End(true);
}

void LocalServiceScreen::End(bool takeOffer) {
  // Taps before the page shows are dropped, and the first ending wins.
  if (ended_ || !shown_) return;
  ended_ = true;
  // The callback may destroy this page; copy it out first.
  const auto end = onEnd;
  if (end) end(takeOffer);
}

void RegisterLocalServiceScreen() {
  ComponentRegistry::Instance()
      .Register<LocalServiceScreen>("LocalServiceScreen")
      .Method<&LocalServiceScreen::TakeOffer>("TakeOffer")
      .Method<&LocalServiceScreen::Close>("Close");
}

}  // namespace tc::platform
