#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace tc::platform {

// The local ads' own full-screen page: the ad's countdown, and the skip and close buttons a
// person taps in the game window. Headless nobody taps; the stand-in ends the ad by its file.
class LocalAdScreen : public Component {
 public:
  static constexpr const char* kTemplate = "ads/AdScreen";

  // Set by the stand-in when it shows the page.
  double lengthS = 0;
  double skipAfterS = 0;
  bool rewarded = false;
  // How the person ended it: true when the whole ad was seen.
  std::function<void(bool watchedToTheEnd)> onEnd;

  double ElapsedS() const { return elapsedS_; }
  bool SkipShown() const;
  bool CloseShown() const;

  // Button actions.
  void Skip();
  void Close();

 protected:
  void Update() override;

 private:
  void Refresh();
  void End(bool watched);

  double elapsedS_ = 0;
  bool ended_ = false;
};

void RegisterLocalAdComponents();

}  // namespace tc::platform
