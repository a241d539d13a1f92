/*
 * Shows a download size and keeps two callbacks, one for each answer, until the window is
 * destroyed. An empty callback makes its button do nothing, and answering does not clear the
 * callbacks, so a second press calls again.
 */
#include "ui/ContentLoadingConfirmationWindow.h"

#include <string>
#include <utility>

namespace tc {

void ContentLoadingConfirmationWindow::Init(int32_t bundleSize,
                                            std::function<void()> successCallback,
                                            std::function<void()> failureCallback) {
  // The size goes out as plain decimal digits without a unit: 25 becomes "25".
  updateDesc.Invoke({FormatArg(std::to_string(bundleSize))});
  successCallback_ = std::move(successCallback);
  failureCallback_ = std::move(failureCallback);
}

void ContentLoadingConfirmationWindow::OnContinue() {
  if (successCallback_) successCallback_();
}

void ContentLoadingConfirmationWindow::OnFailrue() {
  if (failureCallback_) failureCallback_();
}

void ContentLoadingConfirmationWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateDesc", updateDesc);
}

void ContentLoadingConfirmationWindow::OnDestroy() {
  successCallback_ = nullptr;
  failureCallback_ = nullptr;
  Window::OnDestroy();
}

}  // namespace tc
