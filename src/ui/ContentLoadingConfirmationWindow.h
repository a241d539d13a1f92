#pragma once

#include <cstdint>
#include <functional>

#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"

namespace tc {

// Asks the player to confirm a download of the given size. Its buttons only call back: the
// opener decides what happens next, closing included.
class ContentLoadingConfirmationWindow : public Window {
 public:
  ObjectsArrayEvent updateDesc;  // {bundle size}

  void Init(int32_t bundleSize, std::function<void()> successCallback,
            std::function<void()> failureCallback);
  void OnContinue();
  void OnFailrue();

  void Serialize(platform::Archive& a) override;

 protected:
  // The callbacks end with the window.
  void OnDestroy() override;

 private:
  std::function<void()> successCallback_;
  std::function<void()> failureCallback_;
};

}  // namespace tc
