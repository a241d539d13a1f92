/*
 * Runs an ad's clock frame by frame and lets the person end it once. For a 30 s ad with skipAfterS
 * 5, skip is offered from 5 s until just before 30 s, and close from 30 s on. Skip and Close test
 * the same conditions as the button visibility, so a call at another moment does nothing.
 */
#include "platform/ads/LocalAdScreen.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"

namespace tc::platform {

bool LocalAdScreen::SkipShown() const {
  return !ended_ && elapsedS_ >= skipAfterS && elapsedS_ < lengthS;
}

bool LocalAdScreen::CloseShown() const { return !ended_ && elapsedS_ >= lengthS; }

void LocalAdScreen::Skip() {
  if (SkipShown()) End(false);
}

void LocalAdScreen::Close() {
  if (CloseShown()) End(true);
}

void LocalAdScreen::Update() {
  if (ended_) return;
  // Unscaled time keeps the countdown running when game time is slowed or stopped.
  elapsedS_ += Time::unscaledDeltaTime;
  Refresh();
}

void LocalAdScreen::Refresh() {
  Transform& root = GetTransform();
  if (Transform* t = root.Find("Page/Countdown")) {
    if (Text* text = t->GetGameObject().GetComponent<Text>()) {
      // Rounding up shows 5 for 4.2 s left, and 0 only once the length is reached, when Close
      // appears.
      const int left = static_cast<int>(std::ceil(std::max(0.0, lengthS - elapsedS_)));
      text->SetText(left == 0          ? std::string(rewarded ? "Reward earned" : "Ad over")
                    : rewarded ? "Reward in " + std::to_string(left) + " s"
                               : "Ad ends in " + std::to_string(left) + " s");
    }
  }
  if (Transform* t = root.Find("Page/Skip")) t->GetGameObject().SetActive(SkipShown());
  if (Transform* t = root.Find("Page/Close")) t->GetGameObject().SetActive(CloseShown());
}

void LocalAdScreen::End(bool watched) {
  // Set before the callback, so a second tap finds both buttons' conditions false.
  ended_ = true;
  // The callback may destroy this page; copy it out first.
  const auto end = onEnd;
  if (end) end(watched);
}

void RegisterLocalAdComponents() {
  ComponentRegistry::Instance()
      .Register<LocalAdScreen>("LocalAdScreen")
      .Method<&LocalAdScreen::Skip>("Skip")
      .Method<&LocalAdScreen::Close>("Close");
}

}  // namespace tc::platform
