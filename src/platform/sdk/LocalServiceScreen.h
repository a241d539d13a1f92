#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace tc::platform {

// The publishing stand-in's own page over the game: a splash screen's promotion or the daily
// bonus. It stays hidden until the service opens it, then ends by a tap or by its timer, so a
// run nobody watches never waits on it.
class LocalServiceScreen : public Component {
 public:
  static constexpr const char* kTemplate = "services/ServiceScreen";

  // Set by the service when it draws the page.
  double openAfterS = 0;
  // How long the page stays up before it ends by itself with its offer taken; below 0: until
  // a tap.
  double closeAfterS = 0.5;
  std::function<void()> onOpen;
  // True when the page's offer was taken (its action button, or its timer), false when closed.
  std::function<void(bool takeOffer)> onEnd;

  // The page's texts; an empty action hides the action button.
  void Show(const std::string& title, const std::string& message, const std::string& action,
            const std::string& close);

  bool Shown() const { return shown_ && !ended_; }
  double ShownS() const { return shownS_; }

  // Button actions.
  void TakeOffer() { End(true); }
  void Close() { End(false); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void SetShown(bool shown);
  void End(bool takeOffer);

  double elapsedS_ = 0;
  double shownS_ = 0;
  bool shown_ = false;
  bool ended_ = false;
};

void RegisterLocalServiceScreen();

}  // namespace tc::platform
